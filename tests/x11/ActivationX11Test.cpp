// A second copy of Karvola started while the first shows its first-start dialog, under a real
// window manager (openbox, run by run-with-tray-host.sh --window-manager): the dialog the first
// copy waits on comes forward and takes the keyboard, over another program's window.

#include <QProcess>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWaitMs = 20000;

// The title of the window that has the keyboard, as the window manager says.
QString ActiveWindowTitle()
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
    if (!xdotool.waitForFinished(5000) || xdotool.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(xdotool.readAllStandardOutput()).trimmed();
}

// Whether a window of this title is mapped.
bool WindowShown(const QString& title)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
    return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
}

// Karvola as the user starts it, with this test's home and settings store (no vault yet).
std::unique_ptr<QProcess> StartKarvola()
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(qEnvironmentVariable("KARVOLA_APP"), {});
    EXPECT_TRUE(process->waitForStarted(kWaitMs)) << process->errorString().toStdString();
    return process;
}

TEST(ActivationOnX11, SecondCopyBringsTheFirstStartDialogForward)
{
    if (qEnvironmentVariableIsEmpty("KARVOLA_APP"))
        GTEST_SKIP() << "KARVOLA_APP names no program";
    const QString dialog = QStringLiteral("Karvola - Create New Database");
    std::unique_ptr<QProcess> first = StartKarvola();
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowShown(dialog); }, kWaitMs)) << "no first-start dialog";

    // Another program's window takes the keyboard, over the dialog.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another program"));
    other.setGeometry(0, 0, 1024, 768);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Another program$"),
                       QStringLiteral("windowactivate"), QStringLiteral("--sync")});
    ASSERT_TRUE(QTest::qWaitFor([] { return ActiveWindowTitle() == QLatin1String("Another program"); }, kWaitMs));

    std::unique_ptr<QProcess> second = StartKarvola();
    ASSERT_TRUE(second->waitForFinished(kWaitMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ActiveWindowTitle() == dialog; }, kWaitMs))
        << "the window in front is " << ActiveWindowTitle().toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);

    first->terminate();
    if (!first->waitForFinished(kWaitMs))
        first->kill();
}

}  // namespace
