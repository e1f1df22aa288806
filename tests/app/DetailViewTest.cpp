// The detail pane with an entry shown: where its field controls go for logon and credit card
// entries, the labels beside them, the expiry text, the show buttons, what the frame's
// commands read from it, and that no password stays in a control once the record is gone.

#include "AppTestSupport.h"

#include "app/Fonts.h"
#include "app/KarvolaDoc.h"
#include "app/KarvolaView.h"
#include "app/LeftView.h"
#include "app/MyButton.h"
#include "app/MyEdit.h"
#include "app/MyIconEdit.h"
#include "core/Expiry.h"
#include "ui/UiText.h"

#include <QAction>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QtMath>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using apptest::AppTest;
using apptest::Pump;

// A record text from tag and value pairs.
std::string Record(std::initializer_list<std::pair<const char*, std::string>> fields)
{
    // Each pair becomes <tag>value</tag>, appended in the order given with nothing between them;
    // for example {{"UserID", "joe"}} gives <UserID>joe</UserID>. Values are copied as they are,
    // with no escaping, so a value holding markup would change the record's structure.
    std::string text;
    for (const auto& [tag, value] : fields)
        text += "<" + std::string(tag) + ">" + value + "</" + std::string(tag) + ">";
    return text;
}

// A right edge given as the first column outside, as the layout states rectangles.
QRect Edges(int left, int top, int right, int bottom)
{
    // QRect's right() and bottom() are the last pixels inside the rectangle, so one is taken off
    // each edge. Edges(150, 20, 990, 40) therefore gives a rectangle 840 wide and 20 high whose
    // right() is 989.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

int MeasuredWidth(const QString& text)
{
    // Most expected field widths below are built from this measurement. If the view measures its
    // values with a different font, those expectations drift apart from it.
    return QFontMetrics(FaceFont(QString::fromLatin1(kTimesNewRoman), 12, false, true)).horizontalAdvance(text);
}

// An expiry moment as the vault stores it: 100-nanosecond steps since 1601.
std::string FileTime(int year)
{
    // The result is only an approximate moment, since every year is counted as a mean year.
    // FileTime(1601) is "0", and FileTime(2001) is 400 * 31556952 * 10^7. The multiplication is
    // done in long long, so 2990 stays well inside its range.
    const long long secondsPerYear = 31556952;  // the mean Gregorian year
    return std::to_string((year - 1601) * secondsPerYear * 10'000'000LL);
}

class DetailViewTest : public AppTest {
protected:
    // The view is resized, shown and pumped before OnInitialUpdate, so the initial update sees the
    // viewport's real size rather than a default one.
    void SetUp() override
    {
        AppTest::SetUp();
        m_doc = std::make_unique<CKarvolaDoc>();
        m_view = std::make_unique<CKarvolaView>(m_doc.get());
        m_view->resize(1000, 600);
        m_view->show();
        Pump();
        m_view->OnInitialUpdate();
    }

    void TearDown() override
    {
        // The view was built with the document's raw pointer, so it is destroyed first.
        m_view.reset();
        m_doc.reset();
        AppTest::TearDown();
    }

    void Show(const std::string& record, bool isCategory = false)
    {
        // Pump lets the layout and any queued events settle before a test inspects the controls.
        m_view->SetRecord(record, isCategory);
        Pump();
    }

    // DocumentRect is a position in the unscrolled document, so it stays the same as the pane
    // scrolls. ControlsMoveWithTheScrollPosition relates it to the on-screen geometry.
    QRect Rect(const QWidget* control) const { return m_view->DocumentRect(control); }
    // isHidden reports the control's own flag, so the answer does not depend on whether its
    // parents are on screen.
    static bool Shown(const QWidget* control) { return !control->isHidden(); }

    // Every text the view's edit controls hold, hidden ones included.
    std::vector<QString> AllControlTexts() const
    {
        std::vector<QString> texts;
        // findChildren searches recursively, so edits nested inside icon edits and hidden controls
        // are collected too.
        for (const QLineEdit* edit : m_view->findChildren<QLineEdit*>())
            texts.push_back(edit->text());
        for (const QPlainTextEdit* edit : m_view->findChildren<QPlainTextEdit*>())
            texts.push_back(edit->toPlainText());
        return texts;
    }

    std::unique_ptr<CKarvolaDoc> m_doc;
    std::unique_ptr<CKarvolaView> m_view;
};

TEST_F(DetailViewTest, ControlsAreCreatedHiddenEditableWithTheirIdsAndButtons)
{
    ASSERT_NE(m_view->PasswordField(), nullptr);
    const int w = m_view->viewport()->width();
    // Rows are 20 pixels high and start at x = 150. Full-width fields end 10 pixels short of the
    // viewport's right edge; with a 990-pixel viewport, the description runs from 150 to 980.
    EXPECT_EQ(Rect(m_view->DescriptionField()), Edges(150, 20, w - 10, 40));
    EXPECT_EQ(Rect(m_view->ShowPasswordButton()), Edges(w - 30, 80, w - 10, 100));
    EXPECT_EQ(Rect(m_view->ExpiryField()), Edges(150, 140, w - 10, 160));
    EXPECT_TRUE(m_view->DescriptionField()->font().bold());
    // The description, notes and password fields share id 1, while each show button has its own
    // id.
    EXPECT_EQ(m_view->DescriptionField()->GetDlgCtrlID(), 1);
    EXPECT_EQ(m_view->NotesField()->GetDlgCtrlID(), 1);
    EXPECT_EQ(m_view->PasswordField()->GetDlgCtrlID(), 1);
    EXPECT_FALSE(m_view->DescriptionField()->isReadOnly());
    EXPECT_FALSE(m_view->PasswordField()->GetEdit()->isReadOnly());
    EXPECT_FALSE(m_view->NotesField()->isReadOnly());
    EXPECT_EQ(m_view->PasswordField()->GetEdit()->GetPasswordChar(), QChar(u'*'));
    // The notes box has to accept keyboard focus through Tab.
    EXPECT_TRUE(m_view->NotesField()->focusPolicy() & Qt::TabFocus);

    const struct {
        CMyButton* button;
        int id;
        const char* text;
    } buttons[] = {
        {m_view->ShowPasswordButton(), CKarvolaView::kShowPasswordId, "Show password"},
        {m_view->ShowPreviousPasswordButton(), CKarvolaView::kShowPreviousPasswordId, "Show previous password"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.text);
        EXPECT_EQ(b.button->GetDlgCtrlID(), b.id);
        EXPECT_EQ(b.button->text(), QString::fromLatin1(b.text));
        EXPECT_EQ(b.button->toolTip(), QStringLiteral("Show or hide password"));
        EXPECT_TRUE(b.button->HasNormalBitmap());
        EXPECT_TRUE(b.button->HasPressedBitmap());
        // Both show buttons start hidden, and no labels exist until a record is shown.
        EXPECT_FALSE(Shown(b.button));
    }
    EXPECT_FALSE(Shown(m_view->PasswordField()));
    EXPECT_FALSE(Shown(m_view->CreditCardField(0)));
    EXPECT_TRUE(m_view->EntryLabels().empty());
}

// A record text with an empty flag is treated like any other text by the layout under test. Only
// the values named here vary between the cases.
struct LogonCase {
    const char* name;
    std::string password;
    std::string previous;
    std::string url;
    std::string creditCardFlag;
};

// The case name is printed instead of the struct's contents, so gtest output does not spell out
// the password values.
void PrintTo(const LogonCase& c, std::ostream* out)
{
    *out << c.name;
}

class LogonLayoutTest : public DetailViewTest, public ::testing::WithParamInterface<LogonCase> {};

TEST_P(LogonLayoutTest, FieldsAreSizedFromTheMeasuredValues)
{
    const LogonCase& c = GetParam();
    Show(Record({{"Description", "Mail"},
                 {"CreditCard", c.creditCardFlag},
                 {"UserID", "joe"},
                 {"Password", c.password},
                 {"PasswordOld", c.previous},
                 {"URL", c.url},
                 {"CardNumber", "4111"}}));

    // The password field is 38 pixels wider than its value. For p = 40 it spans 150 to 228, and
    // the show button then sits 5 pixels after it, from 233 to 253.
    const int p = MeasuredWidth(FromVault(c.password));
    CMyIconEdit* password = m_view->PasswordField();
    EXPECT_EQ(Rect(password), Edges(150, 80, p + 188, 100));
    EXPECT_EQ(Rect(m_view->ShowPasswordButton()), Edges(p + 193, 80, p + 213, 100));
    EXPECT_EQ(password->GetText(), FromVault(c.password));
    EXPECT_EQ(password->GetEdit()->GetPasswordChar(), QChar(u'*'));
    ASSERT_NE(password->GetIcon(), nullptr);
    EXPECT_EQ(password->GetIconAction(), CMyIconEdit::ActionCopyText);
    EXPECT_EQ(password->GetIcon()->toolTip(), QStringLiteral("Copy text to clipboard"));
    ASSERT_NE(m_view->UserIdField()->GetIcon(), nullptr);
    EXPECT_EQ(m_view->UserIdField()->GetText(), QStringLiteral("joe"));

    CMyIconEdit* previous = m_view->PreviousPasswordField();
    // With no previous password, the field shows an unmasked notice with no icon and only 10
    // pixels of slack. Its show button stays hidden because there is nothing to reveal.
    if (c.previous.empty()) {
        const QString none = QStringLiteral("No previous password");
        const int q = MeasuredWidth(none);
        EXPECT_EQ(previous->GetText(), none);
        EXPECT_TRUE(previous->GetEdit()->GetPasswordChar().isNull());
        EXPECT_EQ(previous->GetIcon(), nullptr);
        EXPECT_EQ(Rect(previous), Edges(150, 110, q + 160, 130));
        EXPECT_FALSE(Shown(m_view->ShowPreviousPasswordButton()));
    } else {
        // The extra 28 pixels make a previous password's field 38 wider than its value, the same
        // as the current password's field. Its button follows the same 5-pixel gap.
        const int q = MeasuredWidth(FromVault(c.previous)) + 28;
        EXPECT_EQ(previous->GetText(), FromVault(c.previous));
        EXPECT_EQ(previous->GetEdit()->GetPasswordChar(), QChar(u'*'));
        EXPECT_NE(previous->GetIcon(), nullptr);
        EXPECT_EQ(Rect(previous), Edges(150, 110, q + 160, 130));
        EXPECT_EQ(Rect(m_view->ShowPreviousPasswordButton()), Edges(q + 165, 110, q + 185, 130));
        EXPECT_TRUE(Shown(m_view->ShowPreviousPasswordButton()));
    }

    CMyIconEdit* web = m_view->WebSiteField();
    if (c.url.empty()) {
        // An empty address gives a full-width field with no icon. A filled one gets a field 150
        // pixels wider than the text, with an icon that loads the site.
        EXPECT_EQ(Rect(web), Edges(150, 170, m_view->viewport()->width() - 10, 190));
        EXPECT_EQ(web->GetIcon(), nullptr);
        EXPECT_TRUE(web->GetText().isEmpty());
    } else {
        const int u = MeasuredWidth(FromVault(c.url));
        EXPECT_EQ(Rect(web), Edges(150, 170, u + 300, 190));
        EXPECT_EQ(web->GetText(), FromVault(c.url));
        ASSERT_NE(web->GetIcon(), nullptr);
        EXPECT_EQ(web->GetIconAction(), CMyIconEdit::ActionLoadWebSite);
        EXPECT_EQ(web->GetIcon()->toolTip(), QStringLiteral("Load web site"));
    }

    for (QWidget* field :
         {static_cast<QWidget*>(m_view->DescriptionField()), static_cast<QWidget*>(m_view->UserIdField()),
          static_cast<QWidget*>(password), static_cast<QWidget*>(previous),
          static_cast<QWidget*>(m_view->ExpiryField()), static_cast<QWidget*>(web),
          static_cast<QWidget*>(m_view->NotesField()), static_cast<QWidget*>(m_view->ShowPasswordButton())})
        EXPECT_TRUE(Shown(field));
    // The card fields stay hidden even though this record holds a CardNumber value. A CreditCard
    // flag of "", "FALSE" or "true" all give the logon layout.
    for (int i = 0; i < CKarvolaView::kCreditCardFieldCount; ++i)
        EXPECT_FALSE(Shown(m_view->CreditCardField(i))) << i;

    const std::vector<CKarvolaView::Label> labels = m_view->EntryLabels();
    // Seven labels are expected: label 0 is Description, label 2 Password in the 80 row, and label
    // 6 Notes.
    ASSERT_EQ(labels.size(), 7u);
    EXPECT_EQ(labels[0].text, QStringLiteral("Description:"));
    EXPECT_EQ(labels[2].text, QStringLiteral("Password:"));
    EXPECT_EQ(labels[2].row.top(), 80);
    EXPECT_EQ(labels[6].text, QStringLiteral("Notes:"));
}

// The last case passes raw non-ASCII bytes, so the measured widths and the expected text both go
// through FromVault, the same way the field's text does.
INSTANTIATE_TEST_SUITE_P(Entries, LogonLayoutTest,
                         ::testing::Values(LogonCase{"NoPreviousNoWebSite", "secret", "", "", ""},
                                           LogonCase{"PreviousAndWebSite", "a much longer password 123", "old one",
                                                     "https://mail.example.com/login", "FALSE"},
                                           LogonCase{"LowerCaseTrueIsLogon", "pw", "", "http://x.example", "true"},
                                           LogonCase{"Windows1252Bytes", "p\xE9\x80ss", "\xFC", "", ""}),
                         [](const ::testing::TestParamInfo<LogonCase>& testCase) {
                             // gtest uses this name as part of the test name, so each case name
                             // must use only letters, digits and underscores.
                             return std::string(testCase.param.name);
                         });

TEST_F(DetailViewTest, AnEntryWithoutAddressDropsTheWebIconOfTheOneBefore)
{
    // The long address first gives the web field an icon and a width taken from its text.
    Show(Record({{"Description", "Web"}, {"URL", "https://a-rather-long-address.example.com/path"}}));
    ASSERT_NE(m_view->WebSiteField()->GetIcon(), nullptr);
    Show(Record({{"Description", "Plain"}, {"Password", "pw"}}));
    // The second entry has no URL, so both the stale icon and the measured width have to be reset,
    // not only the text.
    EXPECT_EQ(m_view->WebSiteField()->GetIcon(), nullptr);
    EXPECT_TRUE(m_view->WebSiteField()->GetText().isEmpty());
    EXPECT_EQ(Rect(m_view->WebSiteField()), Edges(150, 170, m_view->viewport()->width() - 10, 190));
}

TEST_F(DetailViewTest, FullWidthFieldsFollowTheWidthTheViewGetsAfterItsInitialUpdate)
{
    // The frame builds the view before laying it out: fields sized then would be too narrow
    // to see once the window has its real size.
    for (const int width : {120, 900}) {
        // The view's frame and scroll bars take up the difference between the view's width and its
        // viewport's width. Adding that difference leaves exactly `width` pixels inside: with a
        // 1000-wide view over a 996-wide viewport, asking for 120 resizes the view to 124.
        m_view->resize(width + m_view->width() - m_view->viewport()->width(), 600);
        Pump();
        Show(Record({{"Description", "Shop"}, {"UserID", "jane"}}));
        // Full-width fields are expected to end 10 pixels short of the viewport's right edge, at
        // each width in turn.
        const int right = m_view->viewport()->width() - 10;
        for (const QWidget* field :
             {static_cast<const QWidget*>(m_view->DescriptionField()),
              static_cast<const QWidget*>(m_view->UserIdField()), static_cast<const QWidget*>(m_view->ExpiryField()),
              static_cast<const QWidget*>(m_view->WebSiteField())})
            EXPECT_EQ(Rect(field).right() + 1, right) << width;
    }
}

TEST_F(DetailViewTest, NotesFieldIsSizedFromItsTextAndSetsTheScrollSizes)
{
    const std::string notes =
        "first line\r\nsecond line that is a good deal longer than the first\r\n"
        "3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n14\r\n15\r\n16\r\n"
        "17\r\n18\r\n19\r\n20\r\n21\r\n22\r\n23\r\n24\r\n25\r\n26\r\n27\r\n28\r\n29";
    Show(Record({{"Description", "Notes"}, {"Password", "x"}, {"Notes", notes}}));

    const QFontMetrics metrics(FaceFont(QString::fromLatin1(kTimesNewRoman), 12, false, true));
    // The bounding area is 2^20 pixels on each side, so no line wraps. The size is then that of
    // the longest line and of all 29 lines together.
    const QSize size =
        metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, FromVault(notes)).size();
    // Inside the box's frame and its text's margins.
    const QPlainTextEdit* box = m_view->NotesField();
    const int allowance = 2 * box->frameWidth() + 2 * qCeil(box->document()->documentMargin());
    EXPECT_GT(allowance, 0);
    const QRect rect = Rect(m_view->NotesField());
    // The notes box is 150 pixels wider than its text. Its height is the text plus the frame
    // allowance, unless the viewport is taller, in which case the box reaches the viewport's
    // bottom.
    EXPECT_EQ(rect, Edges(150, 200, size.width() + 300,
                          std::max(size.height() + allowance + 200, m_view->viewport()->height())));
    // The record's CRLF line ends are shown as single newlines inside the box.
    EXPECT_EQ(m_view->NotesField()->toPlainText(),
              FromVault(notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The scrollable height ends exactly at the notes box's bottom edge.
    EXPECT_EQ(m_view->GetTotalSize().height(), rect.bottom() + 1);
    EXPECT_GE(m_view->GetTotalSize().width(), rect.right() + 1);
}

// On a view too low to reach the notes (a small window, or a large scale factor), the box still
// shows its frame around a line of text, also for an entry without notes.
TEST_F(DetailViewTest, NotesBoxKeepsRoomForItsTextOnALowView)
{
    // At 120 pixels high, the notes box starts at 200, below the visible area.
    m_view->resize(600, 120);
    Pump();
    for (const char* notes : {"", "one line"}) {
        SCOPED_TRACE(notes);
        Show(Record({{"Description", "Mail"}, {"Password", "pw"}, {"Notes", notes}}));
        const QPlainTextEdit* box = m_view->NotesField();
        const int line = QFontMetrics(box->font()).lineSpacing();
        // The box must hold one line of text plus both frame edges and both document margins. This
        // holds for an empty note as well.
        EXPECT_GE(Rect(box).height(), line + 2 * box->frameWidth() + 2 * qCeil(box->document()->documentMargin()));
        EXPECT_GE(box->viewport()->height(), line);
    }
}

// The notes field reaches down to the bottom of the view; once the window shrinks again, it
// follows, and no scroll bar is left for content that fits.
TEST_F(DetailViewTest, ShrinkingTheViewLeavesNoScrollBarForContentThatFits)
{
    m_view->resize(1000, 1200);
    Pump();
    Show(Record({{"Description", "Mail"}, {"Password", "pw"}, {"Notes", "short"}}));
    // At this height, the notes box is stretched down to the viewport's bottom.
    ASSERT_EQ(Rect(m_view->NotesField()).bottom() + 1, m_view->viewport()->height());
    // The password is shown before the resize to check that a relayout does not mask it again.
    QTest::mouseClick(m_view->ShowPasswordButton(), Qt::LeftButton);

    m_view->resize(1000, 400);
    Pump();
    EXPECT_EQ(Rect(m_view->NotesField()).bottom() + 1, m_view->viewport()->height());
    EXPECT_EQ(m_view->GetTotalSize().height(), m_view->viewport()->height());
    // A maximum of 0 means no vertical scrolling is left.
    EXPECT_EQ(m_view->verticalScrollBar()->maximum(), 0);
    // Only the layout follows the size: the shown password stays shown.
    EXPECT_TRUE(m_view->PasswordField()->GetEdit()->GetPasswordChar().isNull());

    // Below what the fields need, the scroll bar comes back.
    m_view->resize(1000, 150);
    Pump();
    // At 150 pixels high the fields no longer fit, so scrolling is needed again.
    EXPECT_GT(m_view->verticalScrollBar()->maximum(), 0);
}

TEST_F(DetailViewTest, ControlsMoveWithTheScrollPosition)
{
    std::string notes;
    // Eighty note lines make the document tall enough to scroll by at least 40 pixels.
    for (int line = 0; line < 80; ++line)
        notes += "line " + std::to_string(line) + "\r\n";
    Show(Record({{"Description", "Long"}, {"Password", "x"}, {"Notes", notes}}));
    ASSERT_GT(m_view->verticalScrollBar()->maximum(), 40);

    m_view->verticalScrollBar()->setValue(40);
    Pump();
    // On screen, each control sits at its document position moved up by the scroll value.
    EXPECT_EQ(m_view->PasswordField()->geometry(), Rect(m_view->PasswordField()).translated(0, -40));
    EXPECT_EQ(m_view->DescriptionField()->geometry(), Rect(m_view->DescriptionField()).translated(0, -40));
}

struct CreditCardCase {
    int viewWidth;
    // With a viewport under 810 pixels, a full-width row would end at w - 10 < 800. Instead it
    // keeps the 800 edge and runs past the visible area.
    bool narrow;  // rows keep a right edge of 800 however narrow the view
};

void PrintTo(const CreditCardCase& c, std::ostream* out)
{
    *out << "view width " << c.viewWidth;
}

class CreditCardLayoutTest : public DetailViewTest, public ::testing::WithParamInterface<CreditCardCase> {};

TEST_P(CreditCardLayoutTest, OnlyFilledFieldsGetRowsAndLabels)
{
    m_view->resize(GetParam().viewWidth, 600);
    Pump();
    Show(Record({{"Description", "Visa"},
                 {"CreditCard", "TRUE"},
                 {"Password", "logon password"},
                 {"CardNumber", "4111 1111 1111 1111"},
                 {"BillingPhone", "555 0100"}}));
    const int clientWidth = m_view->viewport()->width();
    // This guards the case table: it fails if the viewport width does not fall on the side of 810
    // that the case expects.
    ASSERT_EQ(clientWidth < 810, GetParam().narrow);

    const int right = GetParam().narrow ? 800 : clientWidth - 10;
    // Index 1 is the card number and index 15 is the phone, following the label order checked in
    // EveryCreditCardFieldHasItsLabelInOrder.
    CMyIconEdit* number = m_view->CreditCardField(1);
    CMyIconEdit* phone = m_view->CreditCardField(15);
    EXPECT_EQ(Rect(number), Edges(150, 50, right, 70));
    // Only filled fields take rows, 30 pixels apart from 50, so the phone sits at 80 rather than
    // at 50 + 30 * 15.
    EXPECT_EQ(Rect(phone), Edges(150, 80, right, 100));
    EXPECT_EQ(number->GetText(), QStringLiteral("4111 1111 1111 1111"));
    EXPECT_EQ(phone->GetText(), QStringLiteral("555 0100"));
    ASSERT_NE(phone->GetIcon(), nullptr);
    EXPECT_EQ(phone->GetIcon()->toolTip(), QStringLiteral("Copy text to clipboard"));
    for (int i = 0; i < CKarvolaView::kCreditCardFieldCount; ++i)
        EXPECT_EQ(Shown(m_view->CreditCardField(i)), i == 1 || i == 15) << i;

    EXPECT_TRUE(Shown(m_view->DescriptionField()));
    // The record holds a Password value, yet the logon fields and the notes box stay hidden in the
    // card layout.
    EXPECT_FALSE(Shown(m_view->PasswordField()));
    EXPECT_FALSE(Shown(m_view->ShowPasswordButton()));
    EXPECT_FALSE(Shown(m_view->NotesField()));

    const std::vector<CKarvolaView::Label> labels = m_view->EntryLabels();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].text, QStringLiteral("Description:"));
    EXPECT_EQ(labels[1].text, QStringLiteral("Card number:"));
    EXPECT_EQ(labels[1].row.top(), 50);
    EXPECT_EQ(labels[2].text, QStringLiteral("Phone:"));
    EXPECT_EQ(labels[2].row.top(), 80);

    // The number is masked as a password is, with its show button 5 pixels after its icon.
    EXPECT_FALSE(number->GetEdit()->GetPasswordChar().isNull());
    EXPECT_TRUE(Shown(m_view->ShowCardNumberButton()));
    EXPECT_FALSE(Shown(m_view->ShowVerificationNumberButton()));
    // The show button follows the number's used width plus a 5-pixel gap and is 20 wide. The
    // number row therefore needs its used width plus 25 pixels.
    EXPECT_EQ(m_view->DocumentRect(m_view->ShowCardNumberButton()).left(), 150 + number->GetUsedWidth() + 5);
    EXPECT_EQ(phone->GetEdit()->GetPasswordChar(), QChar());

    const int widest = std::max(number->GetUsedWidth() + 25, phone->GetUsedWidth());
    // Total height is the last row's bottom (100) plus 30. Total width is the wider of the two
    // rows' needs, counted from x = 150.
    EXPECT_EQ(m_view->GetTotalSize(), QSize(widest + 150, 130));
}

INSTANTIATE_TEST_SUITE_P(Widths, CreditCardLayoutTest,
                         ::testing::Values(CreditCardCase{600, true}, CreditCardCase{1200, false}),
                         [](const ::testing::TestParamInfo<CreditCardCase>& testCase) {
                             return "Width" + std::to_string(testCase.param.viewWidth);
                         });

TEST_F(DetailViewTest, EveryCreditCardFieldHasItsLabelInOrder)
{
    const char* expected[] = {"Card Type:",        "Card number:",    "Name on Card:", "Expire Date:",
                              "Verification Num:", "Bank Name:",      "Billing Name:", "Company:",
                              "Address Line 1:",   "Address Line 2:", "City:",         "State:",
                              "Postcode:",         "County:",         "Email:",        "Phone:"};
    std::string record = Record({{"Description", "Card"}, {"CreditCard", "TRUE"}});
    for (int i = 0; i < CKarvolaView::kCreditCardFieldCount; ++i) {
        // CreditCardTag gives the record tag for each field index. Every field gets the value
        // "v<i>".
        const std::string tag(CKarvolaView::CreditCardTag(i));
        record += "<" + tag + ">v" + std::to_string(i) + "</" + tag + ">";
    }
    Show(record);

    const std::vector<CKarvolaView::Label> labels = m_view->EntryLabels();
    ASSERT_EQ(labels.size(), 17u);
    for (int i = 0; i < CKarvolaView::kCreditCardFieldCount; ++i) {
        // Label 0 is Description, so card field i has label i + 1.
        EXPECT_EQ(labels[i + 1].text, QString::fromLatin1(expected[i]));
        EXPECT_EQ(labels[i + 1].row.top(), 50 + 30 * i);
        EXPECT_EQ(Rect(m_view->CreditCardField(i)).top(), 50 + 30 * i);
        EXPECT_EQ(m_view->CreditCardField(i)->GetText(), QStringLiteral("v%1").arg(i));
    }
    // With all 16 fields filled, the last row starts at 500 and ends at 520, and the total height
    // is 30 beyond that.
    EXPECT_EQ(m_view->GetTotalSize().height(), 50 + 30 * 16 + 20);
}

TEST_F(DetailViewTest, ExpiryFieldShowsNeverTheDateOrTheExpiredWarning)
{
    const struct {
        const char* name;
        std::string expires;
        bool bold;
        bool warning;
    } cases[] = {
        {"none", "", false, false},
        {"past", FileTime(2001), true, true},
        {"future", FileTime(2990), false, false},
        {"past after future", FileTime(1990), true, true},
        {"unreadable", "soon", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Show(Record({{"Description", "Mail"}, {"Password", "pw"}, {"Expires", c.expires}}));
        // FormatExpiry requires an expired flag to write into. The expectation is taken from the
        // table's warning column instead.
        bool expired = false;
        const std::string date = FormatExpiry(c.expires, expired);
        const QString expected = date.empty() ? QStringLiteral("Never")
                                 : c.warning  ? FromVault(date) + QStringLiteral(" Password Expired...")
                                              : FromVault(date);
        EXPECT_EQ(m_view->ExpiryField()->text(), expected);
        EXPECT_EQ(m_view->ExpiryField()->font().bold(), c.bold);
        EXPECT_EQ(m_view->ExpiryField()->text().endsWith(QStringLiteral(" Password Expired...")), c.warning);
    }
}

TEST_F(DetailViewTest, ShowButtonsRevealThePasswordUntilTheNextUpdate)
{
    const std::string record = Record({{"Description", "Mail"}, {"Password", "now"}, {"PasswordOld", "before"}});
    Show(record);
    const struct {
        CMyButton* button;
        CMyIconEdit* field;
    } pairs[] = {{m_view->ShowPasswordButton(), m_view->PasswordField()},
                 {m_view->ShowPreviousPasswordButton(), m_view->PreviousPasswordField()}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.button->text().toStdString());
        // Each click toggles the mask: the first shows the text, the second masks it again.
        QTest::mouseClick(pair.button, Qt::LeftButton);
        EXPECT_TRUE(pair.field->GetEdit()->GetPasswordChar().isNull());
        QTest::mouseClick(pair.button, Qt::LeftButton);
        EXPECT_EQ(pair.field->GetEdit()->GetPasswordChar(), QChar(u'*'));

        QTest::mouseClick(pair.button, Qt::LeftButton);
        EXPECT_TRUE(pair.field->GetEdit()->GetPasswordChar().isNull());
        // Showing a record masks the field again, even though its password was left shown.
        Show(record);
        EXPECT_EQ(pair.field->GetEdit()->GetPasswordChar(), QChar(u'*'));
    }
}

TEST_F(DetailViewTest, TypedTextIsLostAtTheNextUpdateAndNeverReachesTheRecord)
{
    const std::string record = Record({{"Description", "Mail"}, {"UserID", "joe"}, {"Password", "pw"}});
    Show(record);
    // Typing changes the controls only.
    QTest::keyClicks(m_view->DescriptionField(), QStringLiteral(" typed"));
    QTest::keyClicks(m_view->UserIdField()->GetEdit(), QStringLiteral("X"));
    m_view->NotesField()->setPlainText(QStringLiteral("typed notes"));
    ASSERT_EQ(m_view->DescriptionField()->text(), QStringLiteral("Mail typed"));

    // The document still holds exactly the record that was shown, so nothing typed has reached it.
    EXPECT_EQ(m_doc->m_strRecord, record);
    // Showing the record again reloads every control from the record and drops what was typed.
    Show(record);
    EXPECT_EQ(m_view->DescriptionField()->text(), QStringLiteral("Mail"));
    EXPECT_EQ(m_view->UserIdField()->GetText(), QStringLiteral("joe"));
    EXPECT_TRUE(m_view->NotesField()->toPlainText().isEmpty());
}

TEST_F(DetailViewTest, GettersAnswerOnlyForAnEntry)
{
    const struct {
        const char* name;
        std::string record;
        bool isCategory;
    } nothingShown[] = {
        {"empty", "", false},
        {"category", Record({{"Header", "Web sites"}}), true},
        {"root item", Record({{"Header", "Web sites"}, {"Description", "x"}}), true},
    };
    for (const auto& c : nothingShown) {
        SCOPED_TRACE(c.name);
        Show(c.record, c.isCategory);
        // The out-values are preset so the test can tell that a getter returning false leaves them
        // as they were.
        std::string text = "untouched";
        std::string url = "untouched";
        bool lockDown = true;
        EXPECT_FALSE(m_view->GetEntryText(text));
        EXPECT_FALSE(m_view->GetUserID(text));
        EXPECT_FALSE(m_view->GetPassword(text));
        EXPECT_FALSE(m_view->GetWebSite(url, lockDown));
        EXPECT_EQ(text, "untouched");
        EXPECT_EQ(url, "untouched");
        // lockDown starts true to check that a failed GetWebSite does not clear it.
        EXPECT_TRUE(lockDown);
        EXPECT_FALSE(Shown(m_view->PasswordField()));
        EXPECT_FALSE(Shown(m_view->DescriptionField()));
        EXPECT_TRUE(m_view->EntryLabels().empty());
    }

    const struct {
        const char* lockFlag;
        bool lockDown;
    } entries[] = {{"TRUE", true}, {"true", false}, {"", false}};
    for (const auto& e : entries) {
        SCOPED_TRACE(e.lockFlag);
        const std::string record = Record({{"Description", "Bank"},
                                           {"UserID", "me"},
                                           {"Password", ""},
                                           {"URL", "https://bank.example"},
                                           {"LockDownBrowser", e.lockFlag}});
        Show(record);
        std::string text = "x";
        std::string url;
        // lockDown starts at the opposite of the expected value, so the test shows that GetWebSite
        // really assigns it.
        bool lockDown = !e.lockDown;
        ASSERT_TRUE(m_view->GetEntryText(text));
        EXPECT_EQ(text, record);
        ASSERT_TRUE(m_view->GetUserID(text));
        EXPECT_EQ(text, "me");
        // An empty password is still an answer: the getter returns true and sets the text to
        // empty.
        ASSERT_TRUE(m_view->GetPassword(text));
        EXPECT_EQ(text, "");
        ASSERT_TRUE(m_view->GetWebSite(url, lockDown));
        EXPECT_EQ(url, "https://bank.example");
        EXPECT_EQ(lockDown, e.lockDown);
    }
}

TEST_F(DetailViewTest, NoControlKeepsAValueOnceTheRecordIsGone)
{
    const std::string logon = Record({{"Description", "Mail"},
                                      {"Password", "hunter2-now"},
                                      {"PasswordOld", "hunter2-before"},
                                      {"Notes", "pin hunter2-pin"}});
    const std::string card = Record(
        {{"Description", "Card"}, {"CreditCard", "TRUE"}, {"Password", "hunter2-card"}, {"CCVNumber", "hunter2-ccv"}});
    const struct {
        const char* name;
        std::string next;
        bool isCategory;
    } endings[] = {{"emptied", "", false}, {"category", Record({{"Header", "Web sites"}}), true}};
    for (const std::string& shown : {logon, card}) {
        for (const auto& ending : endings) {
            SCOPED_TRACE(ending.name);
            Show(shown);
            // The password is revealed before the record goes, so that the mask is checked to be
            // restored as well.
            QTest::mouseClick(m_view->ShowPasswordButton(), Qt::LeftButton);
            Show(ending.next, ending.isCategory);
            // Hidden controls are checked too. Every test value shares the "hunter2" marker, so
            // any leftover value is caught.
            for (const QString& text : AllControlTexts())
                EXPECT_FALSE(text.contains(QStringLiteral("hunter2"))) << text.toStdString();
            EXPECT_EQ(m_view->PasswordField()->GetEdit()->GetPasswordChar(), QChar(u'*'));
        }
    }

    // A credit card entry after a logon entry keeps none of the logon passwords either.
    Show(logon);
    // The card layout hides the logon fields, yet those hidden fields must not keep the earlier
    // logon values.
    Show(card);
    for (const QString& text : AllControlTexts()) {
        EXPECT_FALSE(text.contains(QStringLiteral("hunter2-now")));
        EXPECT_FALSE(text.contains(QStringLiteral("hunter2-before")));
    }
}

TEST_F(DetailViewTest, RightButtonOpensTheTreesItemMenu)
{
    CommandRouter router;
    m_view->SetCommandRouter(&router);
    Show(Record({{"Description", "Mail"}, {"Password", "pw"}}));

    QMenu* menu = m_view->ShowContextMenu(QPoint(100, 100));
    ASSERT_NE(menu, nullptr);
    std::unique_ptr<QMenu> tree(CLeftView::CreateItemContextMenu(&router, nullptr));
    const QList<QAction*> mine = menu->actions();
    const QList<QAction*> theirs = tree->actions();
    // The view's menu must match the tree's item menu action for action: the same text, data and
    // separator status, in the same order.
    ASSERT_EQ(mine.size(), theirs.size());
    ASSERT_FALSE(mine.isEmpty());
    for (qsizetype i = 0; i < mine.size(); ++i) {
        EXPECT_EQ(mine[i]->text(), theirs[i]->text());
        EXPECT_EQ(mine[i]->data(), theirs[i]->data());
        EXPECT_EQ(mine[i]->isSeparator(), theirs[i]->isSeparator());
    }
    // The menu is closed and events are pumped, so the count below starts from a settled state.
    menu->close();
    Pump();

    // A right click on the pane itself brings up a menu as well.
    const int before = static_cast<int>(m_view->window()->findChildren<QMenu*>().size());
    QTest::mouseClick(m_view->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(static_cast<int>(m_view->window()->findChildren<QMenu*>().size()), before + 1);
    // Every open menu is closed, so none stays open when the test ends.
    for (QMenu* open : m_view->window()->findChildren<QMenu*>())
        open->close();
    Pump();
}

}  // namespace
