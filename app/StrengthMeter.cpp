/*
 * Shows a password's rating as a coloured bar with a text line beside it. Watch ties the meter to
 * a password box and re-rates on every change; Update turns the text into UTF-8, rates it against
 * the optional weak-word list, wipes the copy and hands the result to Show. PlaceBelow makes room
 * for a meter in a laid-out dialog, and AcceptVaultPassword asks the user before a weak vault
 * password is taken.
 */
#include "app/StrengthMeter.h"

#include "core/SecureWipe.h"
#include "ui/ControlIds.h"
#include "ui/MessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>

namespace {

// The bar is full from this many bits on.
constexpr int kFullBarBits = 128;

// A value outside the four cases falls past the switch to the Poor colour.
const char* BandColour(StrengthBand band)
{
    switch (band) {
    case StrengthBand::Poor:
        return "#c62828";
    case StrengthBand::Weak:
        return "#ef6c00";
    case StrengthBand::Good:
        return "#9e9d24";
    case StrengthBand::Excellent:
        return "#2e7d32";
    }
    return "#c62828";
}

// The text of a box as UTF-8, for rating; the caller wipes it.
std::string Utf8Of(const QString& text)
{
    // The temporary byte array is wiped before it goes; the returned string is a separate copy the
    // caller must wipe.
    QByteArray bytes = text.toUtf8();
    std::string utf8(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    SecureWipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return utf8;
}

}  // namespace

CStrengthMeter::CStrengthMeter(QWidget* parent) : QWidget(parent)
{
    m_pBar = new QProgressBar(this);
    m_pBar->setRange(0, kFullBarBits);
    m_pBar->setTextVisible(false);
    // The bar is kept thin: half a text line's height plus two pixels.
    m_pBar->setMaximumHeight(fontMetrics().height() / 2 + 2);
    m_pText = new QLabel(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The text keeps room for its longest form, so the bar never jumps as the text changes.
    m_pText->setMinimumWidth(
        m_pText->fontMetrics().horizontalAdvance(QStringLiteral("Strength: Excellent (999 bits)")));
    row->addWidget(m_pBar, 1);
    row->addWidget(m_pText, 0);
    setAccessibleName(QStringLiteral("Password strength"));
    m_pBar->setAccessibleName(QStringLiteral("Password strength"));
    // The meter only reports; the keyboard goes from box to box past it.
    setFocusPolicy(Qt::NoFocus);
    // Starts in the empty state, so the text reads "Strength: no password" before Watch is called.
    Show({}, true);
}

void CStrengthMeter::Watch(QLineEdit* password, std::function<std::vector<std::string>()> weakWords)
{
    m_pPassword = password;
    m_weakWords = std::move(weakWords);
    // Each call adds one more connection; Update always reads the box given last.
    connect(password, &QLineEdit::textChanged, this, [this] { Update(); });
    Update();
}

void CStrengthMeter::Update()
{
    if (!m_pPassword)
        return;
    // Emptiness is read before rating and wiping, so an empty box shows "no password" instead of a
    // rating.
    std::string password = Utf8Of(m_pPassword->text());
    const bool empty = password.empty();
    // Without a weak-word source the list is empty.
    const PasswordStrength strength =
        RatePassword(password, m_weakWords ? m_weakWords() : std::vector<std::string>{}, VaultTextEncoding::Utf8);
    SecureWipe(password);
    Show(strength, empty);
}

QString CStrengthMeter::Text() const
{
    return m_pText->text();
}

void CStrengthMeter::Show(const PasswordStrength& strength, bool empty)
{
    m_strength = strength;
    const QString text = empty ? QStringLiteral("Strength: no password")
                               : QStringLiteral("Strength: ") + QString::fromStdString(StrengthText(strength));
    m_pText->setText(text);
    // ShownBits' value is capped at kFullBarBits, so 150 shown bits still set the bar to 128,
    // full.
    m_pBar->setValue(std::min(ShownBits(strength.bits), kFullBarBits));
    m_pBar->setStyleSheet(
        QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(QLatin1String(BandColour(strength.band))));
    m_pBar->setAccessibleDescription(text);
    setAccessibleDescription(text);
}

void CStrengthMeter::PlaceBelow(CStrengthMeter* meter, QWidget* box, const QWidget* reach)
{
    QWidget* dialog = box->parentWidget();
    // The gap is a sixth of the box's height, at least 2: a 21-pixel box gives 3.
    const int gap = std::max(2, box->height() / 6);
    const int height = meter->sizeHint().height();
    const int below = box->geometry().bottom();
    // Only direct children whose top lies below the box's bottom edge move down by the meter's
    // height plus the gap; controls beside the box stay where they are.
    for (QWidget* control : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (control != meter && control->y() > below)
            control->move(control->x(), control->y() + height + gap);
    }
    // The meter spans from the box's left edge to reach's right edge, or the box's own when reach
    // is null; the +1 is there because right() is inclusive.
    const int width = (reach ? reach->geometry().right() : box->geometry().right()) - box->x() + 1;
    meter->setGeometry(box->x(), below + gap, width, height);
    // A dialog of fixed height stays fixed but grows by the added room; any other dialog is simply
    // resized taller.
    if (dialog->minimumHeight() == dialog->maximumHeight())
        dialog->setFixedHeight(dialog->height() + height + gap);
    else
        dialog->resize(dialog->width(), dialog->height() + height + gap);
}

bool AcceptVaultPassword(QWidget* parent, const std::string& password, const std::string& vaultPath)
{
    const PasswordStrength strength = RateVaultPassword(password, VaultTextEncoding::Utf8, vaultPath);
    // Only a rating that needs confirmation asks; any answer but Yes refuses the password.
    if (!NeedsWeakPasswordConfirmation(strength))
        return true;
    return ShowMessage(parent,
                       QStringLiteral("This password is weak: %1. Use it anyway?")
                           .arg(QString::fromStdString(StrengthText(strength))),
                       MessageButtons::YesNo) == IDYES;
}
