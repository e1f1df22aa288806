// Starting minimised under a real window manager (openbox, run by run-with-tray-host.sh
// --window-manager) with no notification area: the window stays minimised, asking for nothing,
// until the user restores it; then it asks for the vault and stands where it was last placed.

#include "app/AppMessages.h"
#include "app/MainFrame.h"
#include "core/SettingsTable.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The ICCCM state the window manager gave the window ("Iconic", "Normal"), or empty.
QString WmState(WId window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_STATE")});
    if (!xprop.waitForFinished(5000))
        return {};
    const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    const qsizetype at = out.indexOf(QStringLiteral("window state: "));
    return at < 0 ? QString() : out.mid(at + 14).section(QLatin1Char('\n'), 0, 0).trimmed();
}

TEST(StartMinimisedOnX11, StaysMinimisedUntilRestoredThenTakesItsPlace)
{
    const QRect placed(120, 80, 700, 500);  // the outer rectangle an earlier run saved
    WriteSettingDword(Setting::MainWndX1, static_cast<std::uint32_t>(placed.left()));
    WriteSettingDword(Setting::MainWndY1, static_cast<std::uint32_t>(placed.top()));
    WriteSettingDword(Setting::MainWndX2, static_cast<std::uint32_t>(placed.left() + placed.width()));
    WriteSettingDword(Setting::MainWndY2, static_cast<std::uint32_t>(placed.top() + placed.height()));
    WriteSettingDword(Setting::MinimizeOnStart, 1);

    CMainFrame frame;
    frame.InitialUpdateFrame();
    QCoreApplication::removePostedEvents(&frame, AppEventType(WM_STARTUP_STEP));
    UiScript script;
    frame.StartHidden();

    const WId window = frame.winId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return WmState(window) == QLatin1String("Iconic"); }, 10000))
        << "the window manager never took the window minimised: " << WmState(window).toStdString();
    // It stays so: nothing restores it on its own, and no vault is asked for.
    QTest::qWait(1500);
    EXPECT_EQ(WmState(window).toStdString(), "Iconic");
    EXPECT_TRUE(frame.isMinimized());
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();

    // The user restores it: the vault is asked for, and the window stands where it was placed.
    bool asked = false;
    script.OnDialog(130, [&asked](CDialog& d) {
        asked = true;
        d.PressButton(IDCANCEL);
    });
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window)}),
              0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, 10000)) << "restoring the window asked for no vault";
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_EQ(WmState(window).toStdString(), "Normal");
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.frameGeometry() == placed; }, 5000))
        << "placed at " << frame.frameGeometry().x() << "," << frame.frameGeometry().y() << " "
        << frame.frameGeometry().width() << "x" << frame.frameGeometry().height();
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
}

}  // namespace
