// Copied secrets taken back off a real X clipboard (run-with-private-buses.sh gives the virtual
// display), read by xclip as another program reads them: after the set seconds, only while the
// clipboard or the selection still holds the secret, never with 0 seconds, and at once when the
// vault is forgotten or the program ends.

#include "app/Clipboard.h"
#include "app/MainFrame.h"
#include "core/SettingsTable.h"
#include "ui/UiScript.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kCopyFailed = QStringLiteral("Error, failed to copy password to the clipboard.");
const QString kSecret = QStringLiteral("s3cret p\u00e4ss");
const QString kOthers = QStringLiteral("another program's text");

const char* SelectionName(QClipboard::Mode mode)
{
    return mode == QClipboard::Selection ? "primary" : "clipboard";
}

// What another program reads from the clipboard or the selection; empty when nothing is there.
// The event loop runs meanwhile: while this process owns the clipboard, it is the one that answers.
QString ReadAsAnotherProgram(QClipboard::Mode mode)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QString::fromLatin1(SelectionName(mode))});
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 15000)) {
        xclip.kill();
        xclip.waitForFinished();
        ADD_FAILURE() << "xclip did not finish";
        return {};
    }
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0)
        return {};
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

// Another program (xclip) that puts text there and keeps it there while it runs.
std::unique_ptr<QProcess> AnotherProgramCopies(const QString& text, QClipboard::Mode mode)
{
    auto xclip = std::make_unique<QProcess>();
    xclip->start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-i"), QStringLiteral("-selection"),
                                           QString::fromLatin1(SelectionName(mode))});
    EXPECT_TRUE(xclip->waitForStarted());
    xclip->write(text.toUtf8());
    xclip->closeWriteChannel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadAsAnotherProgram(mode) == text; }, 15000)) << "xclip never owned it";
    return xclip;
}

class ClipboardX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        qputenv("KARVOLA_REGISTRY", m_folder.filePath(QStringLiteral("registry")).toLocal8Bit());
        WriteSettingDword(Setting::AskCloseOrHide, 0);
        WriteSettingDword(Setting::ClearClipOnClose, 0);
        m_frame = std::make_unique<CMainFrame>();
    }

    void TearDown() override { Stop(); }

    // Ends the frame and the other programs and empties both selections.
    void Stop()
    {
        m_frame.reset();
        Clipboard()->clear(QClipboard::Clipboard);
        Clipboard()->clear(QClipboard::Selection);
        for (auto& program : m_others) {
            program->kill();
            program->waitForFinished();
        }
        m_others.clear();
    }

    // Starts again from a new frame and empty selections, for the next case of a table.
    void Restart()
    {
        Stop();
        m_frame = std::make_unique<CMainFrame>();
    }

    static QClipboard* Clipboard() { return QGuiApplication::clipboard(); }
    static CClipboardClearer* Clearer() { return CClipboardClearer::Instance(); }

    void Copy(const QString& text)
    {
        UiScript script;
        ASSERT_TRUE(PutFieldTextOnClipboard(m_frame.get(), text, kCopyFailed));
        ASSERT_TRUE(script.Messages().empty());
        ASSERT_EQ(ReadAsAnotherProgram(QClipboard::Clipboard), text);
    }

    void OthersCopy(const QString& text, QClipboard::Mode mode)
    {
        m_others.push_back(AnotherProgramCopies(text, mode));
    }

    QTemporaryDir m_folder;
    std::unique_ptr<CMainFrame> m_frame;
    std::vector<std::unique_ptr<QProcess>> m_others;
};

TEST_F(ClipboardX11Test, TakenOffAfterTheSetSecondsOnlyWhereItIsStillThere)
{
    struct Case {
        const char* name;
        bool othersCopyToClipboard;
        bool secretInSelection;      // the user selected the shown secret too
        bool othersCopyToSelection;  // ... and another program's text replaced it there
        bool clipboardCleared;
    };
    const Case cases[] = {
        {"untouched", false, false, false, true},
        {"another program copied since", true, false, false, false},
        {"the selection holds the secret too", false, true, false, true},
        {"another program's selection is left", false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettingDword(Setting::ClearClipboardTimeSecs, 1);
        m_frame->SetMessageText(QStringLiteral("Ready"));
        QSignalSpy cleared(Clearer(), &CClipboardClearer::Cleared);
        if (c.secretInSelection)
            Clipboard()->setText(kSecret, QClipboard::Selection);
        Copy(kSecret);
        EXPECT_TRUE(Clearer()->Timer()->isActive());
        EXPECT_EQ(Clearer()->Timer()->interval(), 1000);
        if (c.othersCopyToClipboard)
            OthersCopy(kOthers, QClipboard::Clipboard);
        if (c.othersCopyToSelection)
            OthersCopy(kOthers, QClipboard::Selection);

        ASSERT_TRUE(QTest::qWaitFor([] { return !Clearer()->Timer()->isActive(); }, 10000));
        EXPECT_EQ(ReadAsAnotherProgram(QClipboard::Clipboard), c.othersCopyToClipboard ? kOthers : QString());
        if (c.secretInSelection) {
            EXPECT_EQ(ReadAsAnotherProgram(QClipboard::Selection), c.othersCopyToSelection ? kOthers : QString());
        }
        const bool anythingCleared = c.clipboardCleared || (c.secretInSelection && !c.othersCopyToSelection);
        EXPECT_EQ(cleared.count(), anythingCleared ? 1 : 0);
        EXPECT_EQ(m_frame->GetMessageText(),
                  anythingCleared ? QStringLiteral("Clipboard cleared") : QStringLiteral("Ready"));
        Restart();
    }
}

TEST_F(ClipboardX11Test, ZeroSecondsNeverClears)
{
    WriteSettingDword(Setting::ClearClipboardTimeSecs, 0);
    Copy(kSecret);
    EXPECT_FALSE(Clearer()->Timer()->isActive());
    EXPECT_FALSE(Clearer()->IsArmed());
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadAsAnotherProgram(QClipboard::Clipboard), kSecret);
}

TEST_F(ClipboardX11Test, ForgettingAndQuittingTakeItOffAtOnce)
{
    struct Case {
        const char* name;
        void (*act)(CMainFrame&);
        bool othersCopy;
        QString left;
    };
    const Case cases[] = {
        {"the vault is forgotten", [](CMainFrame& f) { f.ClearPasswords(); }, false, QString()},
        {"Exit from the icon's menu", [](CMainFrame& f) { f.OnExitNow(); }, false, QString()},
        {"closing the window", [](CMainFrame& f) { f.close(); }, false, QString()},
        {"Exit after another program copied", [](CMainFrame& f) { f.OnExitNow(); }, true, kOthers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Long enough that only forgetting or quitting can take it off.
        WriteSettingDword(Setting::ClearClipboardTimeSecs, 600);
        Copy(kSecret);
        if (c.othersCopy)
            OthersCopy(kOthers, QClipboard::Clipboard);
        UiScript script;
        c.act(*m_frame);
        EXPECT_TRUE(script.Messages().empty());
        EXPECT_FALSE(Clearer()->Timer()->isActive());
        EXPECT_EQ(ReadAsAnotherProgram(QClipboard::Clipboard), c.left);
        Restart();
    }
}

}  // namespace
