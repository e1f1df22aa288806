#pragma once

#include "core/RecordList.h"
#include "ui/NotificationArea.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CommandRouter;
class QAction;
class QMenu;

// The mouse messages the notification-area icon reports to its owner, as the lParam of the
// owner's callback message.
inline constexpr int WM_LBUTTONDOWN = 0x0201;
inline constexpr int WM_LBUTTONDBLCLK = 0x0203;
inline constexpr int WM_RBUTTONDOWN = 0x0204;
inline constexpr int WM_MBUTTONDOWN = 0x0207;

// The index in records of the entry listed count-th (from 0) on the "Load web site:" menu:
// entries with both a description and a web address, in the order of the list.
std::optional<std::size_t> ListedWebSiteEntry(const std::vector<std::string>& records, std::size_t count);

// The program's icon in the notification area and its menus: menu 200 with the everyday
// commands and, under "Load web site:", one item per entry that has a web site, grouped by
// category. Items carry command ids and run through the owner's command router after the menu
// has closed; an item whose command nobody carries is disabled.
class CTrayIcon {
public:
    static constexpr int kFirstEntryId = 32900;
    static constexpr int kTooltipMax = 63;

    CTrayIcon();
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Where the commands of the items go.
    void SetCommandRouter(CommandRouter* router) { m_pRouter = router; }
    // Run each time the menu is about to show (also when a D-Bus host shows it).
    void SetBeforeMenuShows(std::function<void()> hook) { m_beforeMenuShows = std::move(hook); }

    // Puts the icon into the notification area; mouse messages are posted to owner as
    // callbackMessage with the mouse message as lParam. A non-zero id becomes the icon id.
    // True when a notification area took the icon.
    bool Add(QObject* owner, int callbackMessage, const QIcon& icon, const QString& tooltip, int id);
    // Shows the icon again, for a notification area that appeared after it was added; makes
    // it when it had to wait for one.
    void Dock();
    // Replaces the notification-area menu by the menu with this id (without web-site items).
    void LoadMenu(int menuId);
    // Rebuilds the menus with one web-site item per listed entry of records. Only the empty
    // "Load web site:" popup is made here: its items and category popups are made when it is
    // about to show, and each category's items when that popup is about to show (also when a
    // D-Bus host asks for them), so a rebuild costs next to nothing for any vault. records is
    // read then: it must live until the next BuildMenu or LoadMenu (the frame passes its own
    // record list). So must webSites, the listed entries of records as the record list found
    // them; without it they are read from the records here.
    void BuildMenu(int menuId, const std::vector<std::string>& records,
                   const std::vector<ListedWebSite>* webSites = nullptr);
    // Shows the menu at this point of the screen, centred on it horizontally.
    void ShowMenuAt(const QPoint& cursor);
    // Gives the first item its text ("Show Karvola" or "Hide Karvola").
    void SetShowHideText(const QString& text);

    // Translates what the icon reported into the mouse message it stands for and posts it to
    // the owner. Nothing is posted for what the owner has no use for: a D-Bus host's menu
    // request, or a second activation within the double-click time (one double click must
    // not show and then hide the window).
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    // The mouse message an activation stands for, 0 for none.
    int MouseMessageFor(QSystemTrayIcon::ActivationReason reason);

    // The command id a menu item of the icon carries, 0 for none (a separator, a popup).
    static int CommandOf(const QAction* action);

    int IconId() const { return m_nIconId; }
    QObject* Owner() const { return m_pOwner; }
    TrayProtocol Protocol() const { return m_protocol; }
    void SetProtocol(TrayProtocol protocol);
    QSystemTrayIcon* Icon() const { return m_pIcon.get(); }
    // The notification-area menu, its "Load web site:" popup and the category popups; null
    // or empty when there are none.
    QMenu* Menu() const { return m_pMenu.get(); }
    QMenu* WebSiteMenu() const { return m_pWebSites.get(); }
    std::size_t CategoryMenuCount() const { return m_categoryMenus.size(); }

private:
    // Menus go with deleteLater: a menu may be rebuilt by a command that one of its own
    // items started.
    struct LaterDeleter {
        void operator()(QMenu* menu) const;
    };
    using MenuPtr = std::unique_ptr<QMenu, LaterDeleter>;

    // One item of the "Load web site:" popup: an entry without a category, or a category
    // with its entries (record index and command id, in the order of the list).
    struct ListedItem {
        QString category;  // empty for an entry without one
        std::vector<std::pair<std::size_t, int>> entries;
        QMenu* popup = nullptr;  // the category's popup once made
        bool filled = false;     // its items are made
    };

    MenuPtr NewMenu(const QString& title = QString());
    void AddCommand(QMenu* menu, int id, const QString& text);
    void AddEntryCommand(QMenu* menu, std::size_t record, int id);
    void FillWebSites();
    void FillCategory(ListedItem& item);
    void UpdateEnabled(QMenu* menu) const;
    void DeleteMenus();
    void AttachMenuToIcon();
    void CreateIcon();

    int m_nIconId = 1;
    QPointer<QObject> m_pOwner;
    int m_nCallbackMessage = 0;
    TrayProtocol m_protocol;
    MenuPtr m_pMenu;
    MenuPtr m_pWebSites;
    std::vector<MenuPtr> m_categoryMenus;
    // The records the web-site items stand for, read when the popups are about to show.
    const std::vector<std::string>* m_pRecords = nullptr;
    const std::vector<ListedWebSite>* m_pWebSiteList = nullptr;  // the listed entries of m_pRecords
    std::vector<ListedWebSite> m_readWebSites;                   // read here for records given without them
    bool m_bWebSitesStale = false;
    std::size_t m_nListedFrom = 0;  // the size of the records the popup was filled from
    std::vector<ListedItem> m_listed;

    QIcon m_iconImage;
    QString m_strTooltip;
    std::unique_ptr<QSystemTrayIcon> m_pIcon;
    CommandRouter* m_pRouter = nullptr;
    std::function<void()> m_beforeMenuShows;
    QElapsedTimer m_lastActivation;
};
