#include "app/MyEdit.h"

#include "app/Fonts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QProxyStyle>
#include <QStyleOptionFrame>

namespace {

// Qt draws a line edit's text this far inside its contents rectangle.
constexpr int kLineEditTextMargin = 2;

// The theme's own field background in every state, with its text colour, so that a read-only
// or disabled field looks like the others and follows a dark desktop theme. Under a light theme
// that is white with black text (disabled text a readable grey).
void ApplyFieldColours(QWidget& field)
{
    const QPalette theme = QGuiApplication::palette();
    const QColor base = theme.color(QPalette::Active, QPalette::Base);
    const QColor text = theme.color(QPalette::Active, QPalette::Text);
    const bool light = base.lightness() >= 128;
    // Halfway between text and background: readable, and plainly not editable.
    const QColor disabledText = light ? QColor(109, 109, 109)
                                      : QColor((text.red() + base.red()) / 2, (text.green() + base.green()) / 2,
                                               (text.blue() + base.blue()) / 2);
    QPalette colours = field.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, light ? QColor(Qt::white) : base);
        colours.setColor(group, QPalette::Text,
                         group == QPalette::Disabled ? disabledText
                         : light                     ? QColor(Qt::black)
                                                     : text);
    }
    field.setPalette(colours);
}

QFont FieldFont(const QString& face, int points, bool bold)
{
    return FaceFont(face, points, bold);
}

// The style of one field whose masked text shows a chosen character.
class MaskCharacterStyle : public QProxyStyle {
public:
    MaskCharacterStyle() : QProxyStyle(QApplication::style()->name()) {}

    void SetCharacter(QChar character) { m_character = character; }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter && !m_character.isNull())
            return m_character.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar m_character;
};

}  // namespace

CMyEdit::CMyEdit(QWidget* parent) : QLineEdit(parent)
{
    ApplyFieldColours(*this);
    setFont(FieldFont(QString::fromLatin1(kTimesNewRoman), 12, false));
}

CMyEdit::~CMyEdit() = default;

void CMyEdit::ApplyStyle(unsigned style)
{
    SetPasswordChar((style & StylePassword) ? QChar(u'*') : QChar());
    setReadOnly((style & StyleReadOnly) != 0);
}

void CMyEdit::SetFontFace(const QString& face, int points, bool bold)
{
    setFont(FieldFont(face, points, bold));
    update();
}

void CMyEdit::SetPasswordChar(QChar character)
{
    m_chPassword = character;
    if (character.isNull()) {
        setEchoMode(QLineEdit::Normal);
        return;
    }
    auto* maskStyle = static_cast<MaskCharacterStyle*>(m_pMaskStyle);
    if (!maskStyle) {
        maskStyle = new MaskCharacterStyle;
        maskStyle->setParent(this);
        m_pMaskStyle = maskStyle;
    }
    maskStyle->SetCharacter(character);
    // The field reads its mask character from its style when the style changes.
    if (style() != maskStyle) {
        setStyle(maskStyle);
    } else {
        QEvent styleChange(QEvent::StyleChange);
        QCoreApplication::sendEvent(this, &styleChange);
    }
    setEchoMode(QLineEdit::Password);
}

bool CMyEdit::event(QEvent* event)
{
    // A change of the desktop theme while the program runs.
    if (event->type() == QEvent::ApplicationPaletteChange)
        ApplyFieldColours(*this);
    return QLineEdit::event(event);
}

QChar CMyEdit::GetPasswordChar() const
{
    return echoMode() == QLineEdit::Normal ? QChar() : m_chPassword;
}

QRect CMyEdit::FormattingRect() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    contents = contents.marginsRemoved(textMargins());
    return contents.adjusted(kLineEditTextMargin, 0, -kLineEditTextMargin, 0);
}

CMyMultiLineEdit::CMyMultiLineEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    ApplyFieldColours(*this);
    setFont(FieldFont(QString::fromLatin1(kTimesNewRoman), 12, false));
    // Lines scroll sideways rather than wrap, and the owner sizes the field to its text.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

void CMyMultiLineEdit::SetFontFace(const QString& face, int points, bool bold)
{
    setFont(FieldFont(face, points, bold));
    update();
}

bool CMyMultiLineEdit::event(QEvent* event)
{
    // A change of the desktop theme while the program runs.
    if (event->type() == QEvent::ApplicationPaletteChange)
        ApplyFieldColours(*this);
    return QPlainTextEdit::event(event);
}
