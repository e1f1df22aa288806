// The notification-area icon on a real X display with a real tray host (run by
// run-with-tray-host.sh): the icon docks, a right click opens its menu, "Hide Karvola" hides the
// window and a double click on the icon shows it again. The mouse is driven by xdotool, so every
// click travels through the X server as a user's would.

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

namespace {

// Runs xdotool with these arguments; true when it succeeded.
bool Xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool ClickAt(const QPoint& point, int button, int count = 1)
{
    return Xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
                    QStringLiteral("--delay"), QStringLiteral("80"), QString::number(button)});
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

    // The tray host takes the icon.
    const QSystemTrayIcon* icon = frame.TrayIcon().Icon();
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QSystemTrayIcon::isSystemTrayAvailable() && !icon->geometry().isEmpty(); }, 15000))
        << "the icon never docked";
    EXPECT_EQ(frame.TrayIcon().Protocol(), TrayProtocol::X11);
    const QPoint iconCentre = icon->geometry().center();

    // A right click opens the menu with its items.
    ASSERT_TRUE(ClickAt(iconCentre, 3));
    QMenu* menu = frame.TrayIcon().Menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000)) << "no menu on the right click";
    EXPECT_EQ(ItemTexts(menu),
              (QStringList{"Hide Karvola", "Load web site:", "Open Database", "Change Database Password", "-",
                           "Copy Username To Clipboard", "Copy Password To Clipboard", "Empty Clipboard", "-",
                           "Options", "-", "Exit"}));
    ASSERT_NE(frame.TrayIcon().WebSiteMenu(), nullptr);
    EXPECT_EQ(ItemTexts(frame.TrayIcon().WebSiteMenu()), (QStringList{"Loose", "Bank", "Mail"}));

    // Choosing "Hide Karvola" hides the window.
    QAction* hide = menu->actions().constFirst();
    ASSERT_TRUE(ClickAt(menu->mapToGlobal(menu->actionGeometry(hide).center()), 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.isVisible(); }, 5000)) << "the window stayed up";
    EXPECT_FALSE(menu->isVisible());

    // A double click on the icon shows it again, once.
    ASSERT_TRUE(ClickAt(iconCentre, 1, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.isVisible(); }, 5000)) << "the double click did not show it";
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.m_strVaultPassword, "secret");
}

}  // namespace
