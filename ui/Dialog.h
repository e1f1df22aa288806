#pragma once

#include "ui/ControlIds.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class UiScript;

// The base of every modal dialog. A dialog has a template id (the number of its design, 130
// for the load dialog...) and controls registered under their numeric ids, so code and tests
// find each control by id.
//
// Life of a dialog: build it on the stack, set members, DoModal(). DoModal runs OnInitDialog,
// then lets the user work until something calls EndDialog (OnOK and OnCancel by default), and
// returns the code given to EndDialog. Button 1 runs OnOK, button 2 OnCancel; Enter presses the
// default push button (OnOK when there is none), Escape and closing the window run OnCancel.
// An OnOK that finds a fault shows its message and returns without EndDialog: the dialog stays
// open with everything typed.
//
// While a UiScript is installed DoModal never enters an event loop: after OnInitDialog it
// shows the dialog without modality, calls the script's handler for this template id (which
// fills controls by id and presses buttons) and returns the code given to EndDialog.
class CDialog : public QDialog {
    Q_OBJECT

public:
    explicit CDialog(int templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    int TemplateId() const { return m_nTemplateId; }

    // Runs the dialog modally; returns the EndDialog code, IDCANCEL when it ended otherwise.
    int DoModal();
    // Ends the dialog with this code (IDOK, IDCANCEL, or any other).
    void EndDialog(int result);
    // Whether EndDialog ran since DoModal started, and with which code.
    bool HasEnded() const { return m_bEnded; }
    int EndCode() const { return m_nEndCode; }

    // Controls.
    // Registers a control under its id (a child of this dialog). A button with id 1 becomes
    // the default push button unless another is default, and runs OnOK; one with id 2 runs
    // OnCancel. Ids may be IDC_STATIC (-1) for any number of labels: those are not registered.
    void RegisterControl(int id, QWidget* control);
    QWidget* GetDlgItem(int id) const;
    template <class T>
    T* GetDlgItemAs(int id) const
    {
        return qobject_cast<T*>(GetDlgItem(id));
    }
    // The id a control was registered under, or IDC_STATIC.
    int GetDlgCtrlID(const QWidget* control) const;

    // Text of an edit, multi-line edit, combo box, label, button or group box.
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text);
    // The same through the vault text boundary (ui/UiText.h). GetDlgItemVaultText shows the
    // refusal message naming fieldName and returns false when the text cannot be stored.
    bool GetDlgItemVaultText(int id, const QString& fieldName, std::string& out);
    void SetDlgItemVaultText(int id, std::string_view bytes);

    bool IsDlgButtonChecked(int id) const;
    void CheckDlgButton(int id, bool checked);
    void EnableDlgItem(int id, bool enabled);
    // Makes this push button the default one (the one Enter presses).
    void SetDefaultButton(int id);
    // Marks an edit box that keeps Return and Enter to itself: pressed there they press no
    // button, even when the box is read-only.
    void SetWantsReturn(int id);
    // Where the focus is on a push button other than the default one, or on nothing the user
    // can reach, the default push button takes it, so that Enter goes on with the dialog
    // rather than cancelling it. Runs before the dialog shows; a dialog that shows new
    // controls (a page of a wizard) calls it after the change.
    void FocusDefaultButtonInsteadOfOthers();
    // Puts the keyboard focus on a control (also before the dialog is shown).
    void GotoDlgCtrl(int id);
    // The control that has, or will get when the dialog shows, the keyboard focus.
    QWidget* FocusedControl() const;

    // Presses a button as the user would: button 1 runs OnOK (OnOK also when there is no
    // button 1, like Enter), 2 runs OnCancel (also without a button, like Escape), any other
    // emits clicked so the dialog's own slot runs. Under a UiScript, pressing a missing,
    // disabled or hidden button, or pressing after the dialog ended, is recorded as a problem
    // and does nothing.
    void PressButton(int id);

    // Control helpers: each creates the control as a child, registers it under id and
    // returns it. Place it with PlaceControl or put it in a layout (DialogColumn).
    QPushButton* AddPushButton(int id, const QString& text);
    QLineEdit* AddEdit(int id, bool password = false);
    QPlainTextEdit* AddMultiLineEdit(int id);
    QCheckBox* AddCheckBox(int id, const QString& text);
    QLabel* AddLabel(const QString& text, int id = IDC_STATIC);

    // Geometry in dialog units of the dialog font (ui/DialogUnits.h).
    QSize BaseUnits() const;
    QRect MapDialogRect(const QRect& dialogUnits) const;
    // Registers the control (when id is not IDC_STATIC) and places it at this rectangle.
    void PlaceControl(int id, QWidget* control, const QRect& dialogUnits);
    // Fixes the size of the dialog's client area.
    void SetDialogSizeDu(int width, int height);

protected:
    // Called by DoModal before the dialog shows, once the controls exist. Return true to put
    // the focus on the first control of the tab order, false when it set the focus itself.
    virtual bool OnInitDialog();
    // Button 1 and Enter. The default ends the dialog with IDOK.
    virtual void OnOK();
    // Button 2, Escape and closing the window. The default ends the dialog with IDCANCEL.
    virtual void OnCancel();

    void keyPressEvent(QKeyEvent* event) override;

public:
    // QDialog's own entry points route to OnOK and OnCancel, so no path ends the dialog
    // around them.
    void accept() override;
    void reject() override;

private:
    void ReportProblem(const QString& problem) const;
    void PrepareForShow();
    void NameComboBoxEditors();
    int RunScripted(UiScript& script);
    QAbstractButton* ButtonForId(int id) const;
    // The default push button while it can be pressed, nullptr otherwise.
    QPushButton* PressableDefaultButton() const;

    int m_nTemplateId;
    bool m_bEnded = false;
    int m_nEndCode = IDCANCEL;
    QHash<int, QPointer<QWidget>> m_controls;
    // The dialog's own default push button: a push button holding the focus is Qt's default
    // for that while, this one is the default the dialog comes back to.
    QPointer<QPushButton> m_defaultButton;
};

// A control's text as the user reads it: a mnemonic's "&" marker gone, "&&" one ampersand.
QString WithoutMnemonic(const QString& text);

// A simple layout for dialogs that the design gives no positions: a column of rows, each a
// label above or beside its control, and a row of buttons at the bottom right.
class DialogColumn {
public:
    explicit DialogColumn(CDialog& dialog);

    // A label on its own line (word-wrapped).
    QLabel* AddText(const QString& text);
    // A label above a control.
    void AddLabelled(const QString& label, QWidget* control);
    // A label to the left of a control.
    void AddRow(const QString& label, QWidget* control);
    // A control across the whole width.
    void AddWidget(QWidget* control);
    // Space that grows with the dialog.
    void AddStretch();
    // The buttons, right-aligned in the order given, at the bottom.
    void AddButtons(const std::vector<QAbstractButton*>& buttons);

private:
    CDialog& m_dialog;
    QBoxLayout* m_column;
};
