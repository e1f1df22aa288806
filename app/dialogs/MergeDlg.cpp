/*
 * Confirms a merge of another vault file into the open one in up to two rounds. OnInitDialog first
 * calls m_preview with an empty password. If that password is refused, the password box appears
 * and OK retries with what the user typed; otherwise the changes are listed at once. Show fills
 * the change list and sets m_bListed, and after that OK only confirms. A failed read or nothing to
 * merge ends the dialog with IDCANCEL.
 */
#include "app/dialogs/MergeDlg.h"

#include "core/SecureWipe.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"
#include "ui/VaultFieldReader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CMergeDlg::CMergeDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - Merge Database"));
    m_pPassword = AddEdit(IDC_PASSWORD, true);
    QPushButton* ok = AddPushButton(IDOK, QStringLiteral("OK"));
    QPushButton* cancel = AddPushButton(IDCANCEL, QStringLiteral("Cancel"));
    QLabel* fileLabel = AddLabel(QStringLiteral("Merge this database into the open one:"));
    QLabel* file = AddLabel(QString(), IDC_FILE);
    file->setWordWrap(true);
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pPasswordLabel = AddLabel(QStringLiteral("It does not open with this database's password. Enter its password:"));
    m_pPasswordLabel->setBuddy(m_pPassword);
    m_pChanges = new QPlainTextEdit(this);
    m_pChanges->setReadOnly(true);
    m_pChanges->setObjectName(QStringLiteral("changes"));
    // Registered under IDC_CHANGES so it can be reached by id like the controls the Add helpers
    // create.
    RegisterControl(IDC_CHANGES, m_pChanges);

    auto* column = new QVBoxLayout(this);
    column->addWidget(fileLabel);
    column->addWidget(file);
    column->addWidget(m_pPasswordLabel);
    column->addWidget(m_pPassword);
    column->addWidget(m_pChanges, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    resize(MapDialogRect(QRect(0, 0, 300, 180)).size());
}

CMergeDlg::~CMergeDlg() = default;

bool CMergeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_FILE, FromFileSystem(m_strPath));
    // The change list stays hidden until a preview succeeds.
    m_pChanges->setVisible(false);
    const MergePreview preview = m_preview(std::string());
    if (preview.read == MergePreview::Read::WrongPassword) {
        m_pPasswordLabel->setVisible(true);
        m_pPassword->setVisible(true);
        GotoDlgCtrl(IDC_PASSWORD);
        // False keeps the focus that GotoDlgCtrl just put on the password box.
        return false;
    }
    m_pPasswordLabel->setVisible(false);
    m_pPassword->setVisible(false);
    if (!Show(preview))
        EndDialog(IDCANCEL);
    return true;
}

bool CMergeDlg::Show(const MergePreview& preview)
{
    // A failed read shows the preview's own reason; the caller then ends the dialog.
    if (preview.read == MergePreview::Read::Failed) {
        ShowMessage(this, preview.problem);
        return false;
    }
    if (!preview.changed) {
        ShowMessage(this, QStringLiteral("The open database already holds everything this one holds: there is "
                                         "nothing to merge."));
        return false;
    }
    m_pChanges->setPlainText(QStringLiteral("Merging it will change:\n") + preview.changes.join(QLatin1Char('\n')));
    m_pChanges->setVisible(true);
    // Once the list is shown, the password that produced it can no longer be changed.
    m_pPassword->setEnabled(false);
    if (auto* ok = GetDlgItemAs<QPushButton>(IDOK))
        ok->setText(QStringLiteral("Merge"));
    m_bListed = true;
    return true;
}

void CMergeDlg::OnOK()
{
    // Second OK: the changes are already listed, so this confirms the merge.
    if (m_bListed) {
        EndDialog(IDOK);
        return;
    }
    std::string password;
    VaultFieldReader reader(*this, VaultTextEncoding::Utf8);
    reader.ReadVaultPassword(IDC_PASSWORD, QStringLiteral("the password box"), password);
    if (!reader.Finish())
        return;
    if (password.empty()) {
        ShowMessage(this, QStringLiteral("Error, you must enter the password for this database."));
        return;
    }
    const MergePreview preview = m_preview(password);
    // The typed password is wiped as soon as the preview has used it.
    SecureWipe(password);
    if (preview.read == MergePreview::Read::WrongPassword) {
        // Yes keeps the dialog open for another try; No cancels the merge.
        if (ShowMessage(this, QStringLiteral("Error, incorrect password. Would you like to try again?"),
                        MessageButtons::YesNo) != IDYES)
            EndDialog(IDCANCEL);
        return;
    }
    if (!Show(preview))
        EndDialog(IDCANCEL);
}
