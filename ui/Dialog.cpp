/*
 * Builds modal dialogs whose controls are registered and looked up by numeric id, with
 * Windows-style text, check and button helpers on top of QDialog. DoModal resets the end state,
 * then either hands the shown but non-modal dialog to the current UiScript's handler or runs
 * PrepareForShow (accessible names, OnInitDialog, initial focus) and exec. Every ending goes
 * through EndDialog, which records the code; accept and reject are routed to OnOK and OnCancel.
 * Misuse by id is reported to the script when one is installed, otherwise as a Qt warning.
 * DialogColumn stacks labels, controls and a button row in a vertical layout installed on the
 * dialog.
 */
#include "ui/Dialog.h"

#include "ui/DialogUnits.h"
#include "ui/UiScript.h"
#include "ui/UiText.h"
#include "ui/VaultFieldReader.h"
#include "ui/WaitCursor.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>

namespace {

// Marks a control that keeps Return to itself.
constexpr char kWantsReturnProperty[] = "karvolaWantsReturn";

}  // namespace

CDialog::CDialog(int templateId, QWidget* parent) : QDialog(parent), m_nTemplateId(templateId)
{
    // The font is set first because BaseUnits derives every dialog-unit size and position from
    // font().
    setFont(DialogFont());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

CDialog::~CDialog() = default;

int CDialog::DoModal()
{
    // Reset so that a dialog run again does not return the code of its previous run.
    m_bEnded = false;
    m_nEndCode = IDCANCEL;
    if (UiScript* script = UiScript::Current()) {
        return RunScripted(*script);
    }
    // Without a script this check may decline to run the dialog; it then returns IDCANCEL without
    // showing anything.
    if (UiScript::RefuseUnscriptedModal(QStringLiteral("dialog %1 (\"%2\")").arg(m_nTemplateId).arg(windowTitle()))) {
        return IDCANCEL;
    }
    PrepareForShow();
    // OnInitDialog may already have called EndDialog; the dialog is then never shown and that code
    // is returned.
    if (m_bEnded) {
        return m_nEndCode;
    }
    CArrowWhileAsking arrow;
    exec();
    // A dialog that leaves exec without EndDialog counts as cancelled.
    return m_bEnded ? m_nEndCode : IDCANCEL;
}

void CDialog::NameComboBoxEditors()
{
    // The box a user types into inside an editable combo box is no sibling of the combo box's
    // label: it takes the label's text as its name, so a screen reader names it too.
    const QList<QLabel*> labels = findChildren<QLabel*>();
    // Only combo boxes with an edit box that has no name yet are named, from the first label whose
    // buddy is the combo box.
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        QLineEdit* editor = combo->lineEdit();
        if (!editor || !editor->accessibleName().isEmpty())
            continue;
        for (const QLabel* label : labels) {
            if (label->buddy() == combo) {
                editor->setAccessibleName(WithoutMnemonic(label->text()));
                break;
            }
        }
    }
}

int CDialog::RunScripted(UiScript& script)
{
    // Without a handler for this template id the dialog is not even prepared and counts as
    // cancelled.
    const UiScript::DialogHandler handler = script.TakeDialogHandler(m_nTemplateId, windowTitle());
    if (!handler) {
        return IDCANCEL;
    }
    PrepareForShow();
    if (m_bEnded) {
        return m_nEndCode;
    }
    // Shown, but not modal: the handler works on a dialog that looks as the user sees it,
    // and nothing waits for input.
    show();
    handler(*this);
    // A handler that returns without ending the dialog is recorded as a problem; the dialog is
    // hidden and counts as cancelled.
    if (!m_bEnded) {
        script.AddProblem(
            QStringLiteral("dialog %1 (\"%2\") was left open by its handler").arg(m_nTemplateId).arg(windowTitle()));
        hide();
        return IDCANCEL;
    }
    return m_nEndCode;
}

void CDialog::PrepareForShow()
{
    NameComboBoxEditors();
    if (OnInitDialog()) {
        // The first control of the tab order that takes the focus gets it.
        for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
            if (isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        }
        // Runs only on this path; when OnInitDialog returned false, its own focus choice is left
        // alone.
        FocusDefaultButtonInsteadOfOthers();
    }
}

QPushButton* CDialog::PressableDefaultButton() const
{
    QPushButton* button = m_defaultButton.data();
    return button && button->isEnabled() && button->isVisibleTo(this) ? button : nullptr;
}

void CDialog::FocusDefaultButtonInsteadOfOthers()
{
    QPushButton* defaultButton = PressableDefaultButton();
    if (!defaultButton) {
        return;
    }
    QWidget* focus = focusWidget();
    const bool reachable = focus && focus->isEnabled() && focus->isVisibleTo(this);
    // Example: if the tab order starts with a push button other than the default, the focus moves
    // to the default button; focus on a line edit stays where it is.
    if (!reachable || (qobject_cast<QPushButton*>(focus) && focus != defaultButton)) {
        defaultButton->setFocus(Qt::OtherFocusReason);
    }
}

void CDialog::SetWantsReturn(int id)
{
    if (QWidget* control = GetDlgItem(id)) {
        // keyPressEvent looks for the property on the focused widget and its ancestors, so marking
        // a container also covers the controls inside it.
        control->setProperty(kWantsReturnProperty, true);
    } else {
        ReportProblem(QStringLiteral("no control %1 to keep Return").arg(id));
    }
}

void CDialog::EndDialog(int result)
{
    m_bEnded = true;
    m_nEndCode = result;
    // done also hides a dialog that is only shown, as under a script, where no event loop is
    // waiting.
    done(result);
}

bool CDialog::OnInitDialog()
{
    return true;
}

void CDialog::OnOK()
{
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::accept()
{
    // QDialog's Escape and close paths call reject, so the virtual handlers see every ending.
    OnOK();
}

void CDialog::reject()
{
    OnCancel();
}

void CDialog::keyPressEvent(QKeyEvent* event)
{
    // Keypad Enter arrives with KeypadModifier, so it counts as plain; Ctrl+Return or Shift+Return
    // go on to QDialog.
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // A box that wants Return keeps it, also a read-only one that does nothing with it.
        for (QWidget* w = focusWidget(); w && w != this; w = w->parentWidget()) {
            if (w->property(kWantsReturnProperty).toBool()) {
                event->accept();
                return;
            }
        }
        // The default push button (a focused push button is the default while it has the
        // focus); without one, Enter still means OK.
        const auto buttons = findChildren<QPushButton*>();
        // The first visible default button takes the key; a disabled one swallows it without
        // clicking, so Enter does not fall back to OnOK.
        for (QPushButton* button : buttons) {
            if (button->isDefault() && button->isVisible()) {
                if (button->isEnabled()) {
                    button->click();
                }
                return;
            }
        }
        OnOK();
        return;
    }
    // Other keys, Escape among them, keep QDialog's handling, which reaches OnCancel through
    // reject.
    QDialog::keyPressEvent(event);
}

void CDialog::ReportProblem(const QString& problem) const
{
    const QString text = QStringLiteral("dialog %1: %2").arg(m_nTemplateId).arg(problem);
    if (UiScript* script = UiScript::Current()) {
        script->AddProblem(text);
    } else {
        qWarning("%s", qUtf8Printable(text));
    }
}

void CDialog::RegisterControl(int id, QWidget* control)
{
    if (!control) {
        return;
    }
    // A parentless control is adopted; one that already has another parent keeps it.
    if (control->parent() == nullptr) {
        control->setParent(this);
    }
    // IDC_STATIC controls are not stored, so any number of labels can share it and GetDlgItem(-1)
    // finds none.
    if (id == IDC_STATIC) {
        return;
    }
    // A second control under the same id is reported, then replaces the first in the map.
    if (GetDlgItem(id) && GetDlgItem(id) != control) {
        ReportProblem(QStringLiteral("control id %1 registered twice").arg(id));
    }
    m_controls.insert(id, control);
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (!button) {
        return;
    }
    if (id == IDOK) {
        connect(button, &QAbstractButton::clicked, this, [this] { OnOK(); });
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            const auto pushButtons = findChildren<QPushButton*>();
            // A button registered under IDOK becomes the default only if no other child push
            // button already is, so a default chosen earlier wins.
            const bool otherDefault = std::any_of(pushButtons.begin(), pushButtons.end(),
                                                  [push](QPushButton* b) { return b != push && b->isDefault(); });
            if (!otherDefault) {
                push->setDefault(true);
                m_defaultButton = push;
            }
        }
    } else if (id == IDCANCEL) {
        connect(button, &QAbstractButton::clicked, this, [this] { OnCancel(); });
    }
}

QWidget* CDialog::GetDlgItem(int id) const
{
    // QPointer turns null when the widget is destroyed, so an unknown or deleted control both give
    // nullptr.
    return m_controls.value(id).data();
}

int CDialog::GetDlgCtrlID(const QWidget* control) const
{
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        if (it.value() == control) {
            return it.key();
        }
    }
    return IDC_STATIC;
}

QString WithoutMnemonic(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    // Example: "Save &As" becomes "Save As", "R&&D" becomes "R&D"; a single "&" at the very end
    // has no next character and is kept.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "&&" shows one ampersand; a single one marks the next character.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

QString CDialog::GetDlgItemText(int id) const
{
    QWidget* control = GetDlgItem(id);
    if (!control) {
        ReportProblem(QStringLiteral("no control %1 to read text from").arg(id));
        return {};
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return edit->text();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        return plain->toPlainText();
    }
    if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        return rich->toPlainText();
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        return combo->currentText();
    }
    // Labels with a buddy and buttons show their mnemonic underlined: the text is what the
    // user reads, without the marker.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        // A label without a buddy shows no mnemonic, so its text is returned as stored, ampersands
        // included.
        return label->buddy() ? WithoutMnemonic(label->text()) : label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return WithoutMnemonic(button->text());
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        return group->title();
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        return spin->text();
    }
    // Any other control falls back to its window title, which SetDlgItemText writes in the same
    // case.
    return control->windowTitle();
}

void CDialog::SetDlgItemText(int id, const QString& text)
{
    QWidget* control = GetDlgItem(id);
    if (!control) {
        ReportProblem(QStringLiteral("no control %1 to set text in").arg(id));
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setPlainText(text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        rich->setPlainText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->isEditable()) {
            // An editable box takes any text, matching an item or not.
            combo->setEditText(text);
        } else {
            // A list without an edit box selects the matching item, if any.
            int index = combo->findText(text, Qt::MatchExactly);
            if (index < 0) {
                index = combo->findText(text, Qt::MatchStartsWith);
            }
            combo->setCurrentIndex(index);
        }
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control)) {
        if (QLineEdit* spinEdit = spin->findChild<QLineEdit*>()) {
            spinEdit->setText(text);
            // interpretText makes the spin box parse the typed text into its value.
            spin->interpretText();
        }
    } else {
        control->setWindowTitle(text);
    }
}

bool CDialog::GetDlgItemVaultText(int id, const QString& fieldName, std::string& out)
{
    VaultFieldReader reader(*this);
    // The reader handles the control lookup and any refusal; Finish gives the result the caller
    // returns.
    reader.Read(id, fieldName, out);
    return reader.Finish();
}

void CDialog::SetDlgItemVaultText(int id, std::string_view bytes)
{
    SetDlgItemText(id, FromVault(bytes));
}

bool CDialog::IsDlgButtonChecked(int id) const
{
    // A missing control or one that is no button is reported by ButtonForId and reads as
    // unchecked.
    if (QAbstractButton* button = ButtonForId(id)) {
        return button->isChecked();
    }
    return false;
}

void CDialog::CheckDlgButton(int id, bool checked)
{
    QAbstractButton* button = ButtonForId(id);
    if (!button)
        return;
    // A radio button of an exclusive group refuses to be cleared by itself; a dialog that
    // clears every button of a group (no choice stored yet) lifts the rule for that moment.
    QButtonGroup* group = button->group();
    if (!checked && group && group->exclusive()) {
        group->setExclusive(false);
        button->setChecked(false);
        group->setExclusive(true);
    } else if (!checked && !group && button->autoExclusive()) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    } else {
        button->setChecked(checked);
    }
}

void CDialog::EnableDlgItem(int id, bool enabled)
{
    if (QWidget* control = GetDlgItem(id)) {
        control->setEnabled(enabled);
    } else {
        ReportProblem(QStringLiteral("no control %1 to enable").arg(id));
    }
}

void CDialog::SetDefaultButton(int id)
{
    // A missing control or one that is no button is reported by ButtonForId; a button that is not
    // a push button is ignored without a report.
    if (auto* push = qobject_cast<QPushButton*>(ButtonForId(id))) {
        push->setDefault(true);
        m_defaultButton = push;
    }
}

void CDialog::GotoDlgCtrl(int id)
{
    if (QWidget* control = GetDlgItem(id)) {
        control->setFocus(Qt::OtherFocusReason);
        // As when tabbing into it: what is typed next replaces the box's text.
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->selectAll();
        }
    } else {
        ReportProblem(QStringLiteral("no control %1 to focus").arg(id));
    }
}

QWidget* CDialog::FocusedControl() const
{
    return focusWidget();
}

QAbstractButton* CDialog::ButtonForId(int id) const
{
    QWidget* control = GetDlgItem(id);
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (!button) {
        // The message tells a missing control from one that exists but is no button.
        ReportProblem(control ? QStringLiteral("control %1 is no button").arg(id)
                              : QStringLiteral("no button %1").arg(id));
    }
    return button;
}

void CDialog::PressButton(int id)
{
    // Once EndDialog has run, further presses are refused, so a script cannot end the dialog
    // twice.
    if (m_bEnded) {
        ReportProblem(QStringLiteral("button %1 pressed after the dialog ended").arg(id));
        return;
    }
    QWidget* control = GetDlgItem(id);
    // Without a registered button 1 or 2 the handlers run directly, as Enter and Escape would.
    if (!control && id == IDOK) {
        OnOK();
        return;
    }
    if (!control && id == IDCANCEL) {
        OnCancel();
        return;
    }
    QAbstractButton* button = ButtonForId(id);
    if (!button) {
        return;
    }
    // A button that is both disabled and hidden is reported as disabled.
    if (!button->isEnabled() || !button->isVisibleTo(this)) {
        ReportProblem(QStringLiteral("button %1 pressed while %2")
                          .arg(id)
                          .arg(button->isEnabled() ? QStringLiteral("hidden") : QStringLiteral("disabled")));
        return;
    }
    // click emits clicked, so the OnOK and OnCancel connections made in RegisterControl run as
    // well.
    button->click();
}

QPushButton* CDialog::AddPushButton(int id, const QString& text)
{
    auto* button = new QPushButton(text, this);
    RegisterControl(id, button);
    return button;
}

QLineEdit* CDialog::AddEdit(int id, bool password)
{
    auto* edit = new QLineEdit(this);
    if (password) {
        edit->setEchoMode(QLineEdit::Password);
    }
    RegisterControl(id, edit);
    return edit;
}

QPlainTextEdit* CDialog::AddMultiLineEdit(int id)
{
    auto* edit = new QPlainTextEdit(this);
    // Tab moves to the next control, as in every other box of a dialog.
    edit->setTabChangesFocus(true);
    RegisterControl(id, edit);
    return edit;
}

QCheckBox* CDialog::AddCheckBox(int id, const QString& text)
{
    auto* box = new QCheckBox(text, this);
    RegisterControl(id, box);
    return box;
}

QLabel* CDialog::AddLabel(const QString& text, int id)
{
    auto* label = new QLabel(text, this);
    // Plain text, so text containing markup characters is shown as typed rather than as rich text.
    label->setTextFormat(Qt::PlainText);
    RegisterControl(id, label);
    return label;
}

QSize CDialog::BaseUnits() const
{
    return DialogBaseUnits(font());
}

QRect CDialog::MapDialogRect(const QRect& dialogUnits) const
{
    return DialogUnitsToPixels(dialogUnits, BaseUnits());
}

void CDialog::PlaceControl(int id, QWidget* control, const QRect& dialogUnits)
{
    if (!control) {
        return;
    }
    if (control->parentWidget() != this) {
        control->setParent(this);
    }
    RegisterControl(id, control);
    // Mapped with the current font's base units, so the font has to be final before controls are
    // placed.
    control->setGeometry(MapDialogRect(dialogUnits));
}

void CDialog::SetDialogSizeDu(int width, int height)
{
    // A fixed size also keeps the user from resizing the dialog.
    setFixedSize(DialogUnitsToPixels(QSize(width, height), BaseUnits()));
}

// A layout constructed with a widget installs itself on it, so a dialog can have only one
// DialogColumn, and not together with any other layout.
DialogColumn::DialogColumn(CDialog& dialog) : m_dialog(dialog), m_column(new QVBoxLayout(&dialog))
{
}

QLabel* DialogColumn::AddText(const QString& text)
{
    QLabel* label = m_dialog.AddLabel(text);
    label->setWordWrap(true);
    m_column->addWidget(label);
    return label;
}

void DialogColumn::AddLabelled(const QString& label, QWidget* control)
{
    QLabel* caption = m_dialog.AddLabel(label);
    caption->setBuddy(control);
    auto* pair = new QVBoxLayout;
    // Small spacing keeps each caption close to the control below it.
    pair->setSpacing(2);
    pair->addWidget(caption);
    pair->addWidget(control);
    m_column->addLayout(pair);
}

void DialogColumn::AddRow(const QString& label, QWidget* control)
{
    QLabel* caption = m_dialog.AddLabel(label);
    caption->setBuddy(control);
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    // Stretch factor 1 gives the control all the width the caption does not need.
    row->addWidget(control, 1);
    m_column->addLayout(row);
}

void DialogColumn::AddWidget(QWidget* control)
{
    m_column->addWidget(control);
}

void DialogColumn::AddStretch()
{
    m_column->addStretch(1);
}

void DialogColumn::AddButtons(const std::vector<QAbstractButton*>& buttons)
{
    auto* row = new QHBoxLayout;
    // The leading stretch takes the free space, which pushes the buttons to the right.
    row->addStretch(1);
    for (QAbstractButton* button : buttons) {
        row->addWidget(button);
    }
    m_column->addLayout(row);
}
