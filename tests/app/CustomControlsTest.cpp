// The custom controls as the detail view and the popup use them: how a button paints itself
// in each state, the white fields, where a field's icon sits, and what its icon does.

#include "AppTestSupport.h"

#include "app/AppMessages.h"
#include "app/Clipboard.h"
#include "app/Fonts.h"
#include "app/KarvolaView.h"
#include "app/MyButton.h"
#include "app/MyEdit.h"
#include "app/MyIconEdit.h"
#include "app/ResourceImages.h"
#include "ui/UiScript.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using apptest::AppTest;
using apptest::ExpectNoProblems;
using apptest::Pump;

// Blue is the strongest channel of this face colour, so the shading checks follow the blue value.
const QColor kFaceBlue(0, 84, 200);

QImage Render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    // The magenta fill shows through wherever the widget paints nothing.
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// Colours compared at the 8 bits per channel an image holds.
QColor At(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

QColor Role(const QWidget& widget, QPalette::ColorRole role)
{
    // The role colour is brought to 8 bits per channel through rgb(), so it compares equal with a
    // pixel read by At.
    return QColor(widget.palette().color(role).rgb());
}

bool IsDark(const QColor& colour)
{
    // A grey level below 100 out of 255 counts as dark text.
    return qGray(colour.rgb()) < 100;
}

// The opaque pixels of the picture appear unchanged at the button's top-left corner.
void ExpectPictureAtTopLeft(const QImage& rendered, int bitmapId)
{
    // The picture is converted to the rendered image's format, so raw pixel values can be compared
    // directly.
    const QImage picture = QImage(BitmapPath(bitmapId)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(picture.isNull()) << "bitmap " << bitmapId;
    int opaque = 0;
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Pixels that are not fully opaque are skipped, because they blend with what lies
            // under them.
            if (qAlpha(picture.pixel(x, y)) != 255)
                continue;
            ++opaque;
            if (rendered.pixel(x, y) != picture.pixel(x, y))
                ++differing;
        }
    }
    // More than twenty opaque pixels are required, so a nearly empty picture cannot pass with
    // nothing to compare.
    EXPECT_GT(opaque, 20) << "bitmap " << bitmapId;
    EXPECT_EQ(differing, 0) << "bitmap " << bitmapId;
}

// Pixels of about this colour inside the rectangle.
int CountNear(const QImage& image, const QRect& area, const QColor& colour)
{
    // Pixels within 40 per channel count as near. Bounds run through bottom() and right(), which
    // QRect makes inclusive.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) < 40 && qAbs(pixel.green() - colour.green()) < 40 &&
                qAbs(pixel.blue() - colour.blue()) < 40)
                ++count;
        }
    }
    return count;
}

class CustomControlsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // A known clipboard text lets the icon tests see that nothing was copied.
        QGuiApplication::clipboard()->setText(QStringLiteral("what was there before"));
    }

    static QString ClipboardText() { return QGuiApplication::clipboard()->text(); }
};

// --- CMyButton ---

TEST_F(CustomControlsTest, ButtonWithBothPicturesDrawsThePictureOfItsState)
{
    struct Case {
        bool pressed;
        int expectedBitmap;
    };
    // 211 is the normal picture and 213 the pressed one; each state must draw only its own
    // picture.
    for (const Case c : {Case{false, 211}, Case{true, 213}}) {
        SCOPED_TRACE(c.pressed ? "pressed" : "up");
        CMyButton button;
        button.Create(QStringLiteral("Show password"), QRect(0, 0, 20, 20), nullptr, CKarvolaView::kShowPasswordId);
        ASSERT_TRUE(button.SetNormalBitmap(211));
        ASSERT_TRUE(button.SetPressedBitmap(213));
        button.setDown(c.pressed);
        ExpectPictureAtTopLeft(Render(button), c.expectedBitmap);
    }
}

TEST_F(CustomControlsTest, ButtonWithOnlyANormalPictureShowsASunkenFaceWithTextWhenPressed)
{
    CMyButton button;
    button.Create(QStringLiteral("Show"), QRect(0, 0, 80, 24), nullptr, CKarvolaView::kShowPasswordId);
    ASSERT_TRUE(button.SetNormalBitmap(211));
    // Only a normal picture is set here.
    EXPECT_FALSE(button.HasPressedBitmap());

    ExpectPictureAtTopLeft(Render(button), 211);

    button.setDown(true);
    const QImage pressed = Render(button);
    // Sunken: dark shadow top-left, highlight bottom-right, the system face inside.
    EXPECT_EQ(At(pressed, 0, 0), Role(button, QPalette::Shadow));
    EXPECT_EQ(At(pressed, 0, 12), Role(button, QPalette::Shadow));
    EXPECT_EQ(At(pressed, 79, 23), Role(button, QPalette::Light));
    EXPECT_EQ(At(pressed, 40, 23), Role(button, QPalette::Light));
    EXPECT_EQ(At(pressed, 3, 3), Role(button, QPalette::Button));
    EXPECT_EQ(At(pressed, 10, 10), Role(button, QPalette::Button)) << "the picture is not drawn";
    // The text, in the default black, in the middle.
    EXPECT_GT(CountNear(pressed, QRect(20, 4, 40, 16), Qt::black), 5);
}

TEST_F(CustomControlsTest, MissingPictureLeavesTheButtonPaintingItsRaisedFace)
{
    CMyButton button;
    button.Create(QString(), QRect(0, 0, 30, 20), nullptr, CMyIconEdit::kIconId);
    // Unknown bitmap ids make both setters return false and leave the button without any picture.
    EXPECT_FALSE(button.SetNormalBitmap(9999));
    EXPECT_FALSE(button.SetPressedBitmap(9998));
    EXPECT_FALSE(button.HasNormalBitmap());
    EXPECT_FALSE(button.HasPressedBitmap());

    const QImage up = Render(button);
    // A raised face is light at the top left and in shadow at the bottom right.
    EXPECT_EQ(At(up, 0, 0), Role(button, QPalette::Light));
    EXPECT_EQ(At(up, 29, 19), Role(button, QPalette::Shadow));
    EXPECT_EQ(At(up, 15, 10), Role(button, QPalette::Button));
}

TEST_F(CustomControlsTest, ColouredFaceHasABlackRimAndShadesItsLowerThirdDownToBlack)
{
    // 80 x 30: the face inside the rim is rows 1..28, its lower third starts at row 20.
    struct Case {
        const char* name;
        bool shading;
        bool pressed;
    };
    const Case cases[] = {
        {"shaded, up", true, false},
        {"shaded, pressed", true, true},
        {"flat, up", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMyButton button;
        button.Create(QString(), QRect(0, 0, 80, 30), nullptr, 1);
        button.SetColour(kFaceBlue);
        button.SetShading(c.shading);
        button.setDown(c.pressed);
        const QImage image = Render(button);

        // The outermost ring of pixels is black in every case, pressed or not, shaded or not.
        for (const QPoint rim : {QPoint(0, 0), QPoint(40, 0), QPoint(79, 0), QPoint(0, 15), QPoint(79, 15),
                                 QPoint(0, 29), QPoint(40, 29), QPoint(79, 29)})
            EXPECT_EQ(At(image, rim.x(), rim.y()), QColor(Qt::black)) << rim.x() << "," << rim.y();

        // The 3D frame sits just inside the rim.
        const QColor topLeft = Role(button, c.pressed ? QPalette::Shadow : QPalette::Light);
        // Pressing swaps the two frame colours.
        const QColor bottomRight = Role(button, c.pressed ? QPalette::Light : QPalette::Shadow);
        EXPECT_EQ(At(image, 1, 1), topLeft);
        EXPECT_EQ(At(image, 40, 1), topLeft);
        EXPECT_EQ(At(image, 78, 15), bottomRight);
        EXPECT_EQ(At(image, 40, 28), bottomRight);

        // Above the lower third: the face colour.
        for (int y : {3, 10, 18})
            EXPECT_EQ(At(image, 40, y), kFaceBlue) << "row " << y;

        if (c.shading) {
            // Each row of the lower third darker than the one above, ending near black.
            int previous = At(image, 40, 19).blue();
            EXPECT_EQ(previous, kFaceBlue.blue());
            for (int y = 21; y <= 27; ++y) {
                const int blue = At(image, 40, y).blue();
                EXPECT_LT(blue, previous) << "row " << y;
                previous = blue;
            }
            // The shading must end below a third of the face's blue, under 67 out of 200.
            EXPECT_LT(previous, kFaceBlue.blue() / 3);
            // Across the whole width.
            EXPECT_EQ(At(image, 3, 26), At(image, 76, 26));
        } else {
            // Without shading, the lower third keeps the face colour.
            EXPECT_EQ(At(image, 40, 27), kFaceBlue);
        }
    }
}

TEST_F(CustomControlsTest, ButtonTextIsCentredInItsTextColour)
{
    CMyButton button;
    button.Create(QStringLiteral("Done"), QRect(0, 0, 100, 30), nullptr, 1);
    button.SetColour(kFaceBlue);
    button.SetShading(false);
    button.SetTextColour(Qt::white);
    const QImage image = Render(button);

    // The white text must appear in the middle band, columns 30 to 69 and rows 5 to 24.
    EXPECT_GT(CountNear(image, QRect(30, 5, 40, 20), Qt::white), 5);
    // Centred: nothing of the text near the left and right ends.
    EXPECT_EQ(CountNear(image, QRect(3, 3, 15, 24), Qt::white), 0);
    EXPECT_EQ(CountNear(image, QRect(82, 3, 15, 24), Qt::white), 0);
}

TEST_F(CustomControlsTest, CreatedButtonTakesItsOwnFontAndAPlacedOneKeepsItsDialogsFont)
{
    QWidget dialog;
    // The dialog's font is set so the test can tell a font Create sets from one inherited from the
    // dialog.
    QFont dialogFont(QStringLiteral("Liberation Sans"));
    dialogFont.setPointSize(8);
    dialog.setFont(dialogFont);

    CMyButton created;
    created.Create(QStringLiteral("Copy"), QRect(0, 0, 50, 20), &dialog, CMyIconEdit::kIconId);
    EXPECT_EQ(created.GetDlgCtrlID(), CMyIconEdit::kIconId);
    // Create gives the button Times New Roman at 10 points, not bold, whatever font the parent
    // has.
    EXPECT_EQ(created.font().family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(created.font().pointSize(), 10);
    EXPECT_FALSE(created.font().bold());
    EXPECT_FALSE(created.isVisibleTo(&dialog)) << "the owner shows it";

    // The dialog owns this button and deletes it along with itself.
    auto* placed = new CMyButton(&dialog);
    EXPECT_EQ(placed->font(), dialogFont);
}

// --- CMyEdit ---

TEST_F(CustomControlsTest, FieldsKeepOneBackgroundInEveryStateAndFollowTheTheme)
{
    struct Case {
        const char* name;
        bool readOnly;
        bool enabled;
    };
    const Case cases[] = {
        {"editable", false, true},
        {"read-only", true, true},
        {"disabled", false, false},
    };
    // Under a light theme: white with dark text. Under a dark one: the theme's background with
    // its light text.
    const QPalette lightTheme = QApplication::palette();
    // The dark theme sets the base, window and button colours to one dark grey and the text to a
    // light grey, in all three colour groups.
    QPalette darkTheme = lightTheme;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button})
            darkTheme.setColor(group, role, QColor(30, 30, 30));
        darkTheme.setColor(group, QPalette::Text, QColor(230, 230, 230));
    }
    for (const bool dark : {false, true}) {
        // The palette is set for the whole application, so it is restored at the end for the tests
        // that follow.
        QApplication::setPalette(dark ? darkTheme : lightTheme);
        QWidget window;
        const QColor background = dark ? QColor(30, 30, 30) : QColor(Qt::white);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(dark ? "dark " : "light ") + c.name);
            // New fields are made for each case, owned by the window and deleted with it.
            auto* single = new CMyEdit(&window);
            auto* multi = new CMyMultiLineEdit(&window);
            single->resize(120, 24);
            multi->resize(120, 60);
            single->setReadOnly(c.readOnly);
            multi->setReadOnly(c.readOnly);
            single->setEnabled(c.enabled);
            multi->setEnabled(c.enabled);

            EXPECT_EQ(At(Render(*single), 60, 12), background);
            EXPECT_EQ(At(Render(*multi), 60, 30), background);
            // The text stands out from its background.
            for (const QWidget* field : {static_cast<QWidget*>(single), static_cast<QWidget*>(multi)}) {
                const int text = qGray(field->palette().color(QPalette::Text).rgb());
                // The text's grey level must differ from the background's by more than 90.
                EXPECT_GT(std::abs(text - qGray(background.rgb())), 90);
            }
        }
    }
    QApplication::setPalette(lightTheme);
}

TEST_F(CustomControlsTest, FieldsUseTimesNewRomanOrItsStandIn)
{
    CMyEdit single;
    CMyMultiLineEdit multi;
    for (QWidget* field : std::vector<QWidget*>{&single, &multi}) {
        EXPECT_EQ(field->font().family(), QStringLiteral("Times New Roman"));
        EXPECT_EQ(field->font().pointSize(), 12);
        EXPECT_FALSE(field->font().bold());
        // What the display really uses: the face itself or the serif with the same metrics.
        const QString shown = QFontInfo(field->font()).family();
        EXPECT_TRUE(shown == QStringLiteral("Times New Roman") || shown == QStringLiteral("Liberation Serif"))
            << shown.toStdString();
    }

    // SetFontFace changes the size and weight.
    single.SetFontFace(QStringLiteral("Times New Roman"), 10, true);
    EXPECT_EQ(single.font().pointSize(), 10);
    EXPECT_TRUE(single.font().bold());
    multi.SetFontFace(QStringLiteral("Times New Roman"), 12, false);
    EXPECT_FALSE(multi.font().bold());
}

TEST_F(CustomControlsTest, PasswordCharacterMasksTheShownTextOnly)
{
    CMyEdit field;
    field.setText(QStringLiteral("s3cr\u00e9t"));
    EXPECT_TRUE(field.GetPasswordChar().isNull());

    field.SetPasswordChar(QLatin1Char('*'));
    // Six characters give six stars, while text() still returns the real text.
    EXPECT_EQ(field.displayText(), QStringLiteral("******"));
    EXPECT_EQ(field.text(), QStringLiteral("s3cr\u00e9t"));
    EXPECT_EQ(field.GetPasswordChar(), QLatin1Char('*'));

    // A null character switches masking off.
    field.SetPasswordChar(QChar());
    EXPECT_EQ(field.displayText(), QStringLiteral("s3cr\u00e9t"));
    EXPECT_TRUE(field.GetPasswordChar().isNull());

    CMyEdit created;
    // The password style gives '*' masking, and it combines with the read-only style.
    created.ApplyStyle(CMyEdit::StylePassword | CMyEdit::StyleReadOnly);
    created.setText(QStringLiteral("abc"));
    EXPECT_EQ(created.displayText(), QStringLiteral("***"));
    EXPECT_TRUE(created.isReadOnly());
}

// --- CMyIconEdit ---

class IconEditTest : public CustomControlsTest {
protected:
    void SetUp() override
    {
        CustomControlsTest::SetUp();
        m_window.resize(600, 100);
        // The field is 400 by 20 inside a 600 by 100 window, and both are shown so geometry and
        // painting are real.
        m_field.Create(CMyEdit::StylePlain, QRect(10, 10, 400, 20), &m_window);
        m_window.show();
        m_field.show();
    }

    // The rightmost column where the field draws dark text, left of the icon.
    int TextInkRight()
    {
        const QImage image = Render(m_field);
        // The scan starts three pixels left of the icon, or of the right edge when there is no
        // icon, and moves left, skipping a three-pixel border.
        const int limit = m_field.GetIcon() ? m_field.GetIcon()->x() - 3 : image.width() - 3;
        for (int x = limit - 1; x >= 3; --x) {
            for (int y = 3; y < image.height() - 3; ++y) {
                if (IsDark(image.pixelColor(x, y)))
                    return x;
            }
        }
        return -1;
    }

    // The copy icon is an 18 by 16 button made from two bitmap ids.
    void SetCopyIcon() { m_field.SetIcon(210, 209, 18, 16, CMyIconEdit::ActionCopyText); }

    QWidget m_window;
    CMyIconEdit m_field;
};

TEST_F(IconEditTest, CreatedFieldIsAHiddenChildWithId1HoldingTheField)
{
    QWidget parent;
    CMyIconEdit field;
    field.Create(CMyEdit::StylePassword, QRect(150, 80, 200, 20), &parent);
    EXPECT_EQ(field.parentWidget(), &parent);
    EXPECT_EQ(field.geometry(), QRect(150, 80, 200, 20));
    // Both the wrapper and its inner edit get control id 1.
    EXPECT_EQ(field.GetDlgCtrlID(), 1);
    EXPECT_FALSE(field.isVisibleTo(&parent));
    EXPECT_EQ(field.windowTitle(), QStringLiteral("MyIconEdit"));
    EXPECT_EQ(field.GetEdit()->GetDlgCtrlID(), 1);
    // StylePassword gives the inner edit '*' as its mask.
    EXPECT_EQ(field.GetEdit()->GetPasswordChar(), QLatin1Char('*'));
    EXPECT_EQ(field.GetIcon(), nullptr);
}

TEST_F(IconEditTest, IconSitsTenPixelsAfterTheTextAndCutsTheFieldThere)
{
    for (const QString& text :
         {QStringLiteral("a"), QStringLiteral("someone@example.com"), QStringLiteral("WWW MMM")}) {
        SCOPED_TRACE(text.toStdString());
        m_field.SetText(text);
        SetCopyIcon();
        CMyButton* icon = m_field.GetIcon();
        ASSERT_NE(icon, nullptr);

        // The icon's left edge is textEnd plus 10, and the inner edit is cut to that width. For
        // example, a formatting-rect left of 2 and a text advance of 50 give an icon at x 62, an
        // edit 62 wide and a used width of 80.
        const int textEnd = m_field.GetEdit()->FormattingRect().left() +
                            QFontMetrics(m_field.GetEdit()->font()).horizontalAdvance(text);
        EXPECT_EQ(icon->geometry(), QRect(textEnd + 10, 0, 18, 16));
        EXPECT_EQ(icon->GetDlgCtrlID(), CMyIconEdit::kIconId);
        EXPECT_TRUE(icon->isVisibleTo(&m_field));
        EXPECT_TRUE(icon->HasPressedBitmap());
        EXPECT_TRUE(icon->HasNormalBitmap());
        EXPECT_EQ(m_field.GetEdit()->geometry(), QRect(0, 0, textEnd + 10, 20));
        EXPECT_EQ(m_field.GetUsedWidth(), textEnd + 10 + 18);

        // What the field draws ends about ten pixels before the icon.
        const int inkRight = TextInkRight();
        ASSERT_GE(inkRight, 0);
        // The ink may end 9 to 13 pixels before the icon, which allows for glyph side bearings
        // around the ten-pixel gap.
        EXPECT_GE(icon->x() - inkRight, 9);
        EXPECT_LE(icon->x() - inkRight, 13);

        // A new icon replaces the old one: one icon at a time.
        EXPECT_EQ(m_field.findChildren<CMyButton*>().size(), 1);
    }
}

TEST_F(IconEditTest, ChangingTheTextLeavesTheIconWhereItWas)
{
    m_field.SetText(QStringLiteral("short"));
    SetCopyIcon();
    const QRect before = m_field.GetIcon()->geometry();

    m_field.SetText(QStringLiteral("a much longer text than before"));
    // The icon is placed when SetIcon is called; later text changes do not move it.
    EXPECT_EQ(m_field.GetIcon()->geometry(), before);
    // The used width is the icon's left edge plus its 18-pixel width.
    EXPECT_EQ(m_field.GetUsedWidth(), before.left() + 18);
}

TEST_F(IconEditTest, UsedWidthAndFieldSizeFollowTheIcon)
{
    EXPECT_EQ(m_field.GetUsedWidth(), 0) << "never had an icon";
    EXPECT_EQ(m_field.GetEdit()->geometry(), QRect(0, 0, 400, 20));
    // SetTip without an icon is ignored.
    m_field.SetTip(QStringLiteral("Copy text to clipboard"));  // no icon: nothing happens

    m_field.SetText(QStringLiteral("http://example.com"));
    // An explicit rectangle overrides placement after the text, so the used width is 300 plus 16,
    // or 316.
    m_field.SetIcon(215, 214, 16, 16, CMyIconEdit::ActionLoadWebSite, QRect(300, 2, 16, 16));
    EXPECT_EQ(m_field.GetIcon()->geometry(), QRect(300, 2, 16, 16));
    EXPECT_EQ(m_field.GetUsedWidth(), 316);
    m_field.SetTip(QStringLiteral("Load web site"));
    EXPECT_EQ(m_field.GetIcon()->toolTip(), QStringLiteral("Load web site"));

    m_field.RemoveIcon();
    EXPECT_EQ(m_field.GetIcon(), nullptr);
    // Removing the icon gives the inner edit back the field's full width.
    EXPECT_EQ(m_field.GetEdit()->geometry(), QRect(0, 0, 400, 20));
    EXPECT_EQ(m_field.GetUsedWidth(), 300) << "the last icon's left edge";
    // The removed button disappears only after events are processed, so its deletion is deferred.
    Pump();
    EXPECT_TRUE(m_field.findChildren<CMyButton*>().isEmpty());

    // The owner resizes the field: without an icon the inner field follows.
    m_field.resize(250, 20);
    // With no icon, resizing the field resizes the inner edit to match.
    EXPECT_EQ(m_field.GetEdit()->geometry(), QRect(0, 0, 250, 20));
}

TEST_F(IconEditTest, CopyIconOfAnEmptyFieldDoesNothing)
{
    UiScript script;
    SetCopyIcon();
    // With empty text, clicking the copy icon leaves the clipboard alone and shows no message.
    QTest::mouseClick(m_field.GetIcon(), Qt::LeftButton);
    EXPECT_EQ(ClipboardText(), QStringLiteral("what was there before"));
    EXPECT_TRUE(script.Messages().empty());
    ExpectNoProblems(script);
}

TEST_F(IconEditTest, CopyIconPutsTheRealTextOfAMaskedFieldOnTheClipboardAsASecret)
{
    UiScript script;
    m_field.SetText(QStringLiteral("p\u00e4ss w\u20acrd"));
    m_field.SetPasswordChar(QLatin1Char('*'));
    SetCopyIcon();
    QTest::mouseClick(m_field.GetIcon(), Qt::LeftButton);

    // The real text is copied, not the stars shown in the field.
    EXPECT_EQ(ClipboardText(), QStringLiteral("p\u00e4ss w\u20acrd"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(QString::fromLatin1(kPasswordManagerHintFormat)), QByteArray("secret"));
    EXPECT_TRUE(script.Messages().empty());
    ExpectNoProblems(script);
}

// A main window that records the messages posted to it.
class MessageRecorder : public QWidget {
public:
    // Messages are stored in the order they arrive.
    std::vector<int> m_messages;

protected:
    bool event(QEvent* event) override
    {
        // A non-zero value from AppMessageOf is an application message; it is recorded and
        // consumed instead of being passed on.
        if (const int message = AppMessageOf(event)) {
            m_messages.push_back(message);
            return true;
        }
        return QWidget::event(event);
    }
};

TEST_F(IconEditTest, WebIconAsksTheMainWindowToLoadTheWebSite)
{
    MessageRecorder mainWindow;
    mainWindow.resize(500, 100);
    // The field's parent is this pane, so a message that reaches mainWindow has gone past the
    // field's direct parent to the top-level window.
    auto* pane = new QWidget(&mainWindow);
    pane->setGeometry(0, 0, 500, 100);
    CMyIconEdit field;
    field.Create(CMyEdit::StylePlain, QRect(150, 10, 300, 20), pane);
    field.SetText(QStringLiteral("http://example.com"));
    field.SetIcon(215, 214, 16, 16, CMyIconEdit::ActionLoadWebSite);
    field.show();
    mainWindow.show();

    UiScript script;
    QTest::mouseClick(field.GetIcon(), Qt::LeftButton);
    // The message is posted, so nothing arrives until events are pumped.
    EXPECT_TRUE(mainWindow.m_messages.empty()) << "posted, not sent";
    Pump();
    EXPECT_EQ(mainWindow.m_messages, std::vector<int>{WM_LOAD_WEB_SITE});
    // The web icon does not touch the clipboard.
    EXPECT_EQ(ClipboardText(), QStringLiteral("what was there before"));
    ExpectNoProblems(script);
}

}  // namespace
