#include "app/TrayIcon.h"

#include "app/AppMessages.h"
#include "app/Resources.h"
#include "core/VaultText.h"
#include "ui/Commands.h"
#include "ui/UiText.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// One item of a menu resource; id 0 is a separator.
struct MenuItem {
    int id;
    const char* text;
};

// Menu 200, the notification-area menu. The second item stands in for the "Load web site:"
// popup while no entry has a web site; nobody carries its command, so it shows disabled.
constexpr MenuItem kTrayMenu[] = {
    {ID_SHOW_HIDE, "Show Karvola"},
    {ID_TRAY_LOAD_WEB_SITE, "Load Web Site"},
    {ID_FILE_OPEN, "Open Database"},
    {ID_CHANGE_VAULT_PASSWORD, "Change Database Password"},
    {0, nullptr},
    {ID_EDIT_COPY, "Copy Username To Clipboard"},
    {ID_COPY_PASSWORD, "Copy Password To Clipboard"},
    {ID_EMPTY_CLIPBOARD, "Empty Password from Clipboard"},
    {0, nullptr},
    {ID_OPTIONS, "Options"},
    {0, nullptr},
    {ID_EXIT_NOW, "Exit"},
};

constexpr int kWebSitePlaceholder = 1;
const char* const kCommandProperty = "karvolaCommand";

// Vault text as a menu item shows it: every character as it is, '&' included.
QString MenuText(const std::string& bytes)
{
    return FromVault(bytes).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

std::optional<std::size_t> ListedWebSiteEntry(const std::vector<std::string>& records, std::size_t count)
{
    const std::vector<ListedWebSite> listed = ListWebSites(records);
    if (count >= listed.size())
        return std::nullopt;
    return listed[count].record;
}

void CTrayIcon::LaterDeleter::operator()(QMenu* menu) const
{
    if (menu)
        menu->deleteLater();
}

CTrayIcon::CTrayIcon() : m_protocol(DesktopTrayProtocol())
{
}

CTrayIcon::~CTrayIcon()
{
    if (m_pIcon)
        m_pIcon->hide();
    m_pIcon.reset();
    // The program is ending: the menus go now, not with an event loop that may not run again.
    delete m_pMenu.release();
    delete m_pWebSites.release();
    for (MenuPtr& menu : m_categoryMenus)
        delete menu.release();
    m_categoryMenus.clear();
}

int CTrayIcon::CommandOf(const QAction* action)
{
    return action ? action->property(kCommandProperty).toInt() : 0;
}

void CTrayIcon::SetProtocol(TrayProtocol protocol)
{
    m_protocol = protocol;
    AttachMenuToIcon();
}

bool CTrayIcon::Add(QObject* owner, int callbackMessage, const QIcon& icon, const QString& tooltip, int id)
{
    if (id != 0)
        m_nIconId = id;
    m_pOwner = owner;
    m_nCallbackMessage = callbackMessage;

    m_iconImage = icon;
    m_strTooltip = tooltip.left(kTooltipMax);
    const bool available = NotificationAreaAvailable();
    // Qt asks once per process whether a StatusNotifier host exists, when the first icon is
    // made, and keeps that answer. Where such a host is the only notification area, the icon
    // is made once one is there (Dock), or it would never show.
    if (available || !TrayNeedsStatusNotifierHost())
        CreateIcon();
    return available;
}

void CTrayIcon::CreateIcon()
{
    m_pIcon = std::make_unique<QSystemTrayIcon>(m_iconImage);
    m_pIcon->setToolTip(m_strTooltip);
    QObject::connect(m_pIcon.get(), &QSystemTrayIcon::activated, m_pIcon.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
    AttachMenuToIcon();
    // Shown also without a notification area: the icon docks when one appears.
    m_pIcon->show();
}

void CTrayIcon::Dock()
{
    if (!m_pOwner)
        return;
    if (!m_pIcon) {
        CreateIcon();
        return;
    }
    // Showing an icon that counts as shown does nothing: it is taken down and put up again.
    m_pIcon->hide();
    m_pIcon->show();
}

void CTrayIcon::AttachMenuToIcon()
{
    if (!m_pIcon)
        return;
    // A D-Bus host shows the menu itself; on the X11 tray the owner shows it on a right click.
    m_pIcon->setContextMenu(m_protocol == TrayProtocol::DBus ? m_pMenu.get() : nullptr);
}

CTrayIcon::MenuPtr CTrayIcon::NewMenu(const QString& title)
{
    MenuPtr menu(new QMenu(title));
    QMenu* raw = menu.get();
    QObject::connect(raw, &QMenu::aboutToShow, raw, [this, raw] { UpdateEnabled(raw); });
    return menu;
}

void CTrayIcon::AddCommand(QMenu* menu, int id, const QString& text)
{
    QAction* action = menu->addAction(text);
    action->setProperty(kCommandProperty, id);
    action->setEnabled(m_pRouter && m_pRouter->IsEnabled(id));
    QPointer<CommandRouter> router(m_pRouter);
    // As a command chosen from a menu, it runs once the menu has closed.
    QObject::connect(action, &QAction::triggered, action, [router, id] {
        if (router)
            QMetaObject::invokeMethod(
                router,
                [router, id] {
                    if (router)
                        router->Execute(id);
                },
                Qt::QueuedConnection);
    });
}

void CTrayIcon::UpdateEnabled(QMenu* menu) const
{
    for (QAction* action : menu->actions()) {
        if (const int id = CommandOf(action))
            action->setEnabled(m_pRouter && m_pRouter->IsEnabled(id));
    }
}

void CTrayIcon::DeleteMenus()
{
    m_pMenu.reset();
    m_pWebSites.reset();
    m_categoryMenus.clear();
    m_listed.clear();
    m_pRecords = nullptr;
    m_pWebSiteList = nullptr;
    m_readWebSites.clear();
    m_bWebSitesStale = false;
}

void CTrayIcon::LoadMenu(int menuId)
{
    DeleteMenus();
    if (menuId == IDR_TRAY_MENU) {
        m_pMenu = NewMenu(QStringLiteral("TrayMenu"));
        QMenu* menu = m_pMenu.get();
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this] {
            if (m_beforeMenuShows)
                m_beforeMenuShows();
        });
        for (const MenuItem& item : kTrayMenu) {
            if (item.id == 0)
                menu->addSeparator();
            else
                AddCommand(menu, item.id, QString::fromLatin1(item.text));
        }
    }
    AttachMenuToIcon();
}

void CTrayIcon::BuildMenu(int menuId, const std::vector<std::string>& records,
                          const std::vector<ListedWebSite>* webSites)
{
    LoadMenu(menuId);
    if (!m_pMenu)
        return;
    m_pRecords = &records;
    if (!webSites) {
        m_readWebSites = ListWebSites(records);
        webSites = &m_readWebSites;
    }
    m_pWebSiteList = webSites;
    // Whether the popup stands in the menu is known at once; what it holds is made when it is
    // about to show.
    if (webSites->empty())
        return;
    m_pWebSites = NewMenu(QStringLiteral("Load web site:"));
    QObject::connect(m_pWebSites.get(), &QMenu::aboutToShow, m_pWebSites.get(), [this] { FillWebSites(); });
    m_bWebSitesStale = true;
    const QList<QAction*> items = m_pMenu->actions();
    m_pMenu->insertAction(items.at(kWebSitePlaceholder), m_pWebSites->menuAction());
    m_pMenu->removeAction(items.at(kWebSitePlaceholder));
}

void CTrayIcon::FillWebSites()
{
    // The records changed in size since the popup was filled (an entry taken out while its
    // deletion is saved): it is filled again, so that no item points past the list.
    if (!m_pWebSites || !m_pRecords || (!m_bWebSitesStale && m_pRecords->size() == m_nListedFrom))
        return;
    m_bWebSitesStale = false;
    const std::vector<std::string>& records = *m_pRecords;
    m_nListedFrom = records.size();
    m_pWebSites->clear();
    m_categoryMenus.clear();

    // The listed entries grouped by their category's exact name (case counts), categories in
    // the order of their first listed entry.
    const std::vector<ListedWebSite>& webSites = *m_pWebSiteList;
    std::vector<ListedItem> listed;
    std::unordered_map<std::string_view, std::size_t> categories;
    int nextId = kFirstEntryId;
    for (const ListedWebSite& site : webSites) {
        if (site.record >= records.size())
            continue;
        const std::size_t i = site.record;
        const std::string_view header = std::string_view(records[i]).substr(site.headerStart, site.headerLength);
        if (header.empty()) {
            listed.push_back(ListedItem{QString(), {{i, nextId}}, nullptr, false});
        } else {
            const auto [slot, added] = categories.try_emplace(header, listed.size());
            if (added)
                listed.push_back(ListedItem{FromVault(header), {}, nullptr, false});
            listed[slot->second].entries.emplace_back(i, nextId);
        }
        ++nextId;
    }
    m_listed = std::move(listed);

    for (std::size_t index = 0; index < m_listed.size(); ++index) {
        ListedItem& item = m_listed[index];
        if (item.category.isEmpty()) {
            AddEntryCommand(m_pWebSites.get(), item.entries.front().first, item.entries.front().second);
            continue;
        }
        m_categoryMenus.push_back(NewMenu(QString(item.category).replace(QLatin1Char('&'), QStringLiteral("&&"))));
        QMenu* popup = m_categoryMenus.back().get();
        item.popup = popup;
        QObject::connect(popup, &QMenu::aboutToShow, popup, [this, index, popup] {
            // A popup of an earlier filling, not yet deleted, has nothing to fill.
            if (index < m_listed.size() && m_listed[index].popup == popup)
                FillCategory(m_listed[index]);
        });
        m_pWebSites->addMenu(popup);
    }
}

void CTrayIcon::FillCategory(ListedItem& item)
{
    if (item.filled || !m_pRecords)
        return;
    item.filled = true;
    for (const auto& [record, id] : item.entries)
        AddEntryCommand(item.popup, record, id);
}

void CTrayIcon::AddEntryCommand(QMenu* menu, std::size_t record, int id)
{
    if (record < m_pRecords->size())
        AddCommand(menu, id, MenuText(GetTagValue((*m_pRecords)[record], Tag::Description)));
}

void CTrayIcon::ShowMenuAt(const QPoint& cursor)
{
    if (!m_pMenu)
        return;
    const int width = m_pMenu->sizeHint().width();
    m_pMenu->popup(QPoint(cursor.x() - width / 2, cursor.y()));
}

void CTrayIcon::SetShowHideText(const QString& text)
{
    if (!m_pMenu || m_pMenu->actions().isEmpty())
        return;
    QAction* first = m_pMenu->actions().constFirst();
    if (CommandOf(first) == ID_SHOW_HIDE)
        first->setText(text);
}

int CTrayIcon::MouseMessageFor(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Context:
        // A D-Bus host shows the menu on its own.
        return m_protocol == TrayProtocol::X11 ? WM_RBUTTONDOWN : 0;
    case QSystemTrayIcon::MiddleClick:
        return WM_MBUTTONDOWN;
    case QSystemTrayIcon::Trigger:
        if (m_protocol == TrayProtocol::X11)
            return WM_LBUTTONDOWN;
        [[fallthrough]];
    case QSystemTrayIcon::DoubleClick: {
        // A D-Bus host reports one activation for a click; a double click may come as two,
        // which must not show and then hide the window again.
        const bool repeated =
            m_lastActivation.isValid() && m_lastActivation.elapsed() < QApplication::doubleClickInterval();
        m_lastActivation.start();
        return repeated && m_protocol == TrayProtocol::DBus ? 0 : WM_LBUTTONDBLCLK;
    }
    case QSystemTrayIcon::Unknown:
        break;
    }
    return 0;
}

void CTrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    const int message = MouseMessageFor(reason);
    if (message != 0 && m_pOwner)
        PostAppMessage(m_pOwner, m_nCallbackMessage, 0, message);
}
