// Putting text on the clipboard and taking it off: the vault's bytes arrive as the characters
// they stand for, marked as a secret for clipboard managers; a clipboard that cannot be used
// is reported with the caller's message and left alone.

#include "AppTestSupport.h"

#include "app/Clipboard.h"
#include "ui/UiScript.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <string>

namespace {

using apptest::AppTest;
using apptest::ExpectNoProblems;

// SetUp puts this text on the clipboard, so a test can see whether a call left the clipboard
// untouched.
const QString kBefore = QStringLiteral("what was there before");
const QString kCopyFailed = QStringLiteral("Error, failed to copy password to the clipboard.");
const QString kEmptyFailed = QStringLiteral("Error, failed to empty the clipboard.");

class ClipboardTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Clipboard()->setText(kBefore);
    }

    // This returns the application-wide clipboard, which every test in this fixture shares.
    static QClipboard* Clipboard() { return QGuiApplication::clipboard(); }
};

TEST_F(ClipboardTest, VaultBytesArriveAsTheirCharactersMarkedSecret)
{
    struct Case {
        const char* name;
        std::string bytes;
        QString expected;
    };
    // The vault's bytes are read as Windows-1252: a defined byte such as 0x80 becomes its
    // character, as in the second case, while an undefined byte like 0x81 keeps its own code as a
    // C1 control.
    const Case cases[] = {
        {"plain ASCII", "hunter2", QStringLiteral("hunter2")},
        {"Windows-1252 letters and the euro", "p\xE4ss \x80uro", QStringLiteral("p\u00e4ss \u20acuro")},
        {"an undefined byte keeps its C1 control", std::string("a\x81z"), QStringLiteral("a\u0081z")},
        {"empty text is put there too", "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiScript script;
        // A null parent is passed; success returns true and shows no message.
        EXPECT_TRUE(PutTextOnClipboard(nullptr, c.bytes, kCopyFailed));

        const QMimeData* data = Clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->hasText());
        EXPECT_EQ(data->text(), c.expected);
        // Plain text and the password-manager hint are both set, and the hint's value is the bytes
        // "secret".
        EXPECT_TRUE(data->formats().contains(QStringLiteral("text/plain")));
        EXPECT_TRUE(data->formats().contains(QStringLiteral("x-kde-passwordManagerHint")));
        EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
        EXPECT_TRUE(script.Messages().empty());
        ExpectNoProblems(script);
    }
}

TEST_F(ClipboardTest, EmptyingTakesOffWhateverTheClipboardHolds)
{
    // Emptying has to work both after our own copy and on text another program put there.
    for (const bool ours : {true, false}) {
        SCOPED_TRACE(ours ? "our secret" : "another program's text");
        if (ours)
            ASSERT_TRUE(PutTextOnClipboard(nullptr, "s3cret", kCopyFailed));
        else
            Clipboard()->setText(kBefore);

        UiScript script;
        EXPECT_TRUE(EmptyClipboard(nullptr, kEmptyFailed));
        const QMimeData* data = Clipboard()->mimeData();
        // After emptying, the clipboard may hold no mime data at all, so either a null pointer or
        // empty text is accepted.
        EXPECT_TRUE(!data || data->text().isEmpty());
        EXPECT_TRUE(Clipboard()->text().isEmpty());
        EXPECT_TRUE(script.Messages().empty());
        ExpectNoProblems(script);
    }
}

TEST_F(ClipboardTest, WithoutAClipboardTheCallersMessageIsShownAndNothingChanges)
{
    UiScript script;
    script.ExpectMessage(kCopyFailed);
    // A null clipboard makes the call fail, show the caller's message and return false.
    EXPECT_FALSE(PutFieldTextOnClipboard(nullptr, nullptr, QStringLiteral("s3cret"), kCopyFailed));
    script.ExpectMessage(kEmptyFailed);
    // This overload of EmptyClipboard also takes a null clipboard and fails the same way with its
    // own message.
    EXPECT_FALSE(EmptyClipboard(nullptr, nullptr, kEmptyFailed));

    // Both messages are shown in the order of the calls, and each offers only an Ok button.
    EXPECT_EQ(script.MessageTexts(), QStringList({kCopyFailed, kEmptyFailed}));
    EXPECT_EQ(script.Messages().front().buttons, MessageButtons::Ok);
    // The failed calls leave the text SetUp put there.
    EXPECT_EQ(Clipboard()->text(), kBefore);
    ExpectNoProblems(script);
}

}  // namespace
