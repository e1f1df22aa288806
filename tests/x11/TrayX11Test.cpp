// The notification-area icon on a real X display with a real tray host (run by
// run-with-tray-host.sh): the icon docks, a right click opens its menu, "Load web site:" fills
// when it opens, "Hide Karvola" hides the window and a double click on the icon shows it again.
// The mouse is driven by xdotool, so every click travels through the X server as a user's would;
// before each click the X server is asked which window the pointer is over, since a window Qt
// has placed may not yet be mapped there (the icon is shown on the root window first and then
// moved into the tray; a menu is mapped after Qt counts it visible).

#include "app/AppMessages.h"
#include "app/MainFrame.h"
#include "app/TrayIcon.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "core/SettingsTable.h"
#include "core/VaultFile.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// The X connection of Qt's xcb platform.
xcb_connection_t* XConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_window_t RootWindow(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The deepest window under the pointer, as the X server sees it.
xcb_window_t WindowUnderPointer(xcb_connection_t* connection)
{
    xcb_window_t window = RootWindow(connection);
    for (;;) {
        const ReplyPtr<xcb_query_pointer_reply_t> reply(
            xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr), &std::free);
        if (!reply)
            return XCB_NONE;
        if (reply->child == XCB_NONE)
            return window;
        window = reply->child;
    }
}

// Whether the tray host has taken the window in: it is no longer a child of the root window.
bool Embedded(xcb_connection_t* connection, xcb_window_t window)
{
    const ReplyPtr<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    return reply && reply->parent != RootWindow(connection);
}

// The window of the icon in the notification area.
xcb_window_t IconWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QSystemTrayIconSys"))
            return static_cast<xcb_window_t>(widget->winId());
    }
    return XCB_NONE;
}

// Runs xdotool with these arguments; true when it succeeded.
bool Xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool MoveTo(const QPoint& point)
{
    return Xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
}

// Moves the pointer to `point` and tells whether the X server has it over `window` there.
bool PointerOver(const QPoint& point, xcb_window_t window)
{
    return MoveTo(point) && WindowUnderPointer(XConnection()) == window;
}

// Clicks where the pointer is.
bool Click(int button, int count = 1)
{
    return Xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
                    QStringLiteral("--delay"), QStringLiteral("80"), QString::number(button)});
}

// Puts the pointer on an item of a shown menu, once the X server shows the menu there, and
// waits until the menu has made that item its active one (so a click there chooses it).
::testing::AssertionResult PointAtItem(QMenu* menu, QAction* item)
{
    const bool over = QTest::qWaitFor(
        [&] {
            return PointerOver(menu->mapToGlobal(menu->actionGeometry(item).center()),
                               static_cast<xcb_window_t>(menu->winId()));
        },
        5000);
    if (!over)
        return ::testing::AssertionFailure() << "the menu never showed under the pointer";
    if (!QTest::qWaitFor([&] { return menu->activeAction() == item; }, 5000))
        return ::testing::AssertionFailure() << "the item under the pointer never became active";
    return ::testing::AssertionSuccess();
}

QStringList ItemTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

std::string Site(const char* header, const char* description, const char* url)
{
    return std::string("<Entry><Header>") + header + "</Header><Description>" + description + "</Description><URL>" +
           url + "</URL></Entry>";
}

TEST(TrayOnX11, DocksShowsItsMenuHidesAndShowsTheWindow)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string vault = folder.filePath(QStringLiteral("sites.kvf")).toStdString();
    ASSERT_TRUE(SaveDatabase(vault, "secret",
                             "<Version>1.1</Version>" + Site("Bank", "Chase", "http://c") +
                                 Site("Mail", "Work", "http://w") + Site("", "Loose", "http://l")));
    // The vault stays open while hidden, so showing the window asks for nothing.
    WriteSettingDword(Setting::ClearPassOnMinimize, 0);

    // A loaded machine may run xdotool's second click late: the double click still counts.
    QApplication::setDoubleClickInterval(1500);

    CMainFrame frame;
    frame.InitialUpdateFrame();
    QCoreApplication::removePostedEvents(&frame, AppEventType(WM_STARTUP_STEP));
    frame.SetRecordSiteLoader([](std::size_t) {});
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    {
        UiScript script;
        script.OnDialog(CLoadDatabaseDlg::IDD, [&vault](CDialog& d) {
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QString::fromStdString(vault));
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("secret"));
            d.PressButton(IDOK);
        });
        ASSERT_TRUE(frame.OpenDatabase());
    }

    // The tray host takes the icon: it sits in the tray, under the pointer where Qt says it is.
    const QSystemTrayIcon* icon = frame.TrayIcon().Icon();
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(XConnection(), nullptr);
    QPoint iconCentre;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const xcb_window_t window = IconWindow();
            if (!QSystemTrayIcon::isSystemTrayAvailable() || window == XCB_NONE || !Embedded(XConnection(), window))
                return false;
            iconCentre = icon->geometry().center();
            return PointerOver(iconCentre, window);
        },
        15000))
        << "the icon never docked";
    EXPECT_EQ(frame.TrayIcon().Protocol(), TrayProtocol::X11);

    // A right click opens the menu with its items.
    ASSERT_TRUE(Click(3));
    QMenu* menu = frame.TrayIcon().Menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000)) << "no menu on the right click";
    EXPECT_EQ(ItemTexts(menu),
              (QStringList{"Hide Karvola", "Load web site:", "Open Database", "Change Database Password", "-",
                           "Copy Username To Clipboard", "Copy Password To Clipboard", "Empty Password from Clipboard",
                           "-", "Options", "-", "Exit"}));

    // "Load web site:" gets its items when the pointer opens it.
    QMenu* webSites = frame.TrayIcon().WebSiteMenu();
    ASSERT_NE(webSites, nullptr);
    ASSERT_TRUE(PointAtItem(menu, menu->actions().at(1)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return webSites->isVisible(); }, 5000)) << "the web sites never opened";
    EXPECT_EQ(ItemTexts(webSites), (QStringList{"Loose", "Bank", "Mail"}));

    // Choosing "Hide Karvola" hides the window.
    QAction* hide = menu->actions().constFirst();
    ASSERT_TRUE(PointAtItem(menu, hide));
    ASSERT_TRUE(Click(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.isVisible(); }, 5000)) << "the window stayed up";
    EXPECT_FALSE(menu->isVisible());

    // A double click on the icon shows it again, once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return PointerOver(iconCentre, IconWindow()); }, 5000));
    ASSERT_TRUE(Click(1, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.isVisible(); }, 5000)) << "the double click did not show it";
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.m_strVaultPassword, "secret");
}

}  // namespace
