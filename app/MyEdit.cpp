#include "app/MyEdit.h"

#include "app/Fonts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QProxyStyle>
#include <QStyleOptionFrame>

namespace {

// Qt draws a line edit's text this far inside its contents rectangle.
constexpr int kLineEditTextMargin = 2;

// White in every state, with dark text, so that a read-only or disabled field looks like
// the others and stays readable under a dark desktop theme.
void ApplyFieldColours(QWidget& field)
{
    QPalette colours = field.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, Qt::white);
        colours.setColor(group, QPalette::Text,
                         group == QPalette::Disabled ? QColor(109, 109, 109) : QColor(Qt::black));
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
