/*
 * Tests the message boxes through ShowMessage, MakeMessageBox and MessageAnswerFor, with a
 * UiScript answering in place of the user. ExpectMessage queues an answer that also checks the
 * text, AnswerNextMessage queues one that accepts any text, and every shown message is recorded
 * with its buttons and answer. A message with nothing queued, a wrong text, an answer the box
 * cannot give and an unused queued answer each become a problem. The last test routes the platform
 * layer's narrow-string messages into the same path.
 */
#include "platform/PlatformMessages.h"
#include "ui/ControlIds.h"
#include "ui/MessageBox.h"
#include "ui/UiScript.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Flattens the problem list into one string for a failure message.
std::string Joined(const QStringList& problems)
{
    return problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

TEST(MessageBoxTest, ScriptRecordsEachMessageAndGivesTheQueuedAnswers)
{
    UiScript script;
    // The first expectation names no answer, and its OK box returns IDOK. The third message is
    // answered by AnswerNextMessage whatever its text.
    script.ExpectMessage(QStringLiteral("Error, database file does not exist."));
    script.ExpectMessage(QStringLiteral("Delete this entry?"), IDYES);
    script.AnswerNextMessage(IDNO);

    EXPECT_EQ(ShowMessage(nullptr, QStringLiteral("Error, database file does not exist.")), IDOK);
    EXPECT_EQ(ShowMessage(nullptr, QStringLiteral("Delete this entry?"), MessageButtons::YesNo), IDYES);
    EXPECT_EQ(ShowMessage(nullptr, QStringLiteral("Anything"), MessageButtons::YesNo), IDNO);

    ASSERT_EQ(script.Messages().size(), 3u);
    EXPECT_EQ(script.Messages()[1].text, QStringLiteral("Delete this entry?"));
    EXPECT_EQ(script.Messages()[1].buttons, MessageButtons::YesNo);
    EXPECT_EQ(script.Messages()[1].answer, IDYES);
    EXPECT_EQ(script.MessageTexts(), (QStringList{QStringLiteral("Error, database file does not exist."),
                                                  QStringLiteral("Delete this entry?"), QStringLiteral("Anything")}));
    EXPECT_TRUE(script.Problems().isEmpty()) << Joined(script.Problems());
}

// An unplanned message never blocks: it gets the answer that changes nothing, and the test
// learns about it.
TEST(MessageBoxTest, UnexpectedMessageIsAProblemAndGetsTheSafeAnswer)
{
    // The safe answer is the one that changes nothing: Cancel where the box has it, otherwise No,
    // otherwise OK.
    const struct {
        MessageButtons buttons;
        int safeAnswer;
    } cases[] = {
        {MessageButtons::Ok, IDOK},
        {MessageButtons::OkCancel, IDCANCEL},
        {MessageButtons::YesNo, IDNO},
        {MessageButtons::YesNoCancel, IDCANCEL},
    };
    for (const auto& c : cases) {
        // A fresh script for each case keeps each case's single problem and single message apart.
        UiScript script;
        EXPECT_EQ(ShowMessage(nullptr, QStringLiteral("Surprise"), c.buttons), c.safeAnswer);
        ASSERT_EQ(script.Problems().size(), 1);
        EXPECT_TRUE(script.Problems()[0].contains(QStringLiteral("Surprise")));
        ASSERT_EQ(script.Messages().size(), 1u);
        EXPECT_EQ(script.Messages()[0].answer, c.safeAnswer);
    }
}

TEST(MessageBoxTest, WrongTextOrImpossibleAnswerIsAProblem)
{
    UiScript script;
    script.ExpectMessage(QStringLiteral("Error, passwords cannot be empty"));
    script.ExpectMessage(QStringLiteral("Really?"), IDYES);

    // A different text still takes the queued answer, so the run goes on as planned.
    EXPECT_EQ(ShowMessage(nullptr, QStringLiteral("Error, passwords cannot be empty.")), IDOK);
    // IDYES is no button of an OK box.
    EXPECT_EQ(ShowMessage(nullptr, QStringLiteral("Really?")), IDOK);

    // Both problems are recorded in order: the first quotes the text that was actually shown, and
    // the second carries the refused answer as a number.
    const QStringList problems = script.Problems();
    ASSERT_EQ(problems.size(), 2) << Joined(problems);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("\"Error, passwords cannot be empty.\" was shown")));
    EXPECT_TRUE(problems[1].contains(QStringLiteral("answer 6")));
}

TEST(MessageBoxTest, AnswersNobodyUsedAreProblems)
{
    UiScript script;
    script.ExpectMessage(QStringLiteral("Never shown"));
    script.AnswerNextMessage(IDYES);
    const QStringList problems = script.Problems();
    // Each unused entry counts as one problem, whether or not it checks a text.
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("Never shown")));
}

TEST(MessageBoxTest, ScriptsNestAndTheInnerOneAnswers)
{
    UiScript outer;
    {
        // Constructing a script makes it the current one until it is destroyed, when the outer
        // script becomes current again. Messages reach only the current script.
        UiScript inner;
        EXPECT_EQ(UiScript::Current(), &inner);
        inner.AnswerNextMessage(IDOK);
        ShowMessage(nullptr, QStringLiteral("inner"));
        EXPECT_EQ(inner.Messages().size(), 1u);
    }
    EXPECT_EQ(UiScript::Current(), &outer);
    EXPECT_TRUE(outer.Messages().empty());
}

TEST(MessageBoxTest, BoxHasNoIconTheApplicationTitleAndThePlainText)
{
    const QString text = QStringLiteral("Error, failed to save database... <b>C:\\My & passwords.kvf</b>");
    // The title comes from SetApplicationTitle in the test main. The plain text format keeps the
    // markup and the ampersand from being interpreted.
    const auto box = MakeMessageBox(nullptr, text, MessageButtons::Ok);
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Karvola"));
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Ok));
}

TEST(MessageBoxTest, YesNoBoxHasExactlyYesAndNoWithYesAsDefault)
{
    // Yes is the default button of a Yes/No box, just as OK is of an OK box.
    const auto box = MakeMessageBox(nullptr, QStringLiteral("Delete?"), MessageButtons::YesNo);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Yes));
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
}

TEST(MessageBoxTest, ButtonsMapToAnswerIds)
{
    // MessageAnswerFor turns the clicked QMessageBox button into an answer id. Closing without a
    // button, or a button outside the box's set, both fall back to the safe answer listed in the
    // earlier table.
    const struct {
        int standardButton;
        MessageButtons buttons;
        int answer;
    } cases[] = {
        {QMessageBox::Ok, MessageButtons::Ok, IDOK},
        {QMessageBox::Yes, MessageButtons::YesNo, IDYES},
        {QMessageBox::No, MessageButtons::YesNo, IDNO},
        {QMessageBox::Cancel, MessageButtons::YesNoCancel, IDCANCEL},
        {QMessageBox::Cancel, MessageButtons::OkCancel, IDCANCEL},
        // Closed without a button: the answer that changes nothing.
        {QMessageBox::NoButton, MessageButtons::YesNo, IDNO},
        {QMessageBox::NoButton, MessageButtons::Ok, IDOK},
        {QMessageBox::NoButton, MessageButtons::YesNoCancel, IDCANCEL},
        // A button the box does not have never becomes an answer.
        {QMessageBox::Yes, MessageButtons::Ok, IDOK},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageAnswerFor(c.standardButton, c.buttons), c.answer)
            << "button " << c.standardButton << " buttons " << static_cast<int>(c.buttons);
    }
}

TEST(MessageBoxTest, PlatformMessagesBecomeMessageBoxes)
{
    // The platform message is a narrow string, and it must arrive as exactly the text the script
    // expects, é included.
    UiScript script;
    script.ExpectMessage(QStringLiteral(u"Error, could not write the start-up entry for Caf\u00e9"));
    RoutePlatformMessagesToMessageBoxes();
    ShowPlatformMessage("Error, could not write the start-up entry for Caf\xE9");
    // The sink is cleared here, while the script still exists, so the routing is not left in place
    // for later tests.
    SetMessageSink(nullptr);
    EXPECT_EQ(script.Messages().size(), 1u);
    EXPECT_TRUE(script.Problems().isEmpty()) << Joined(script.Problems());
}
