/*
 * Builds a dialog that asks for a new vault's path and a password typed twice, then creates the
 * vault file there when OK is pressed. OnOK runs its steps in a fixed order: BoxesToMembers copies
 * the boxes into members, the two passwords are compared and checked for emptiness,
 * AcceptVaultPassword and MayReplaceExistingFile may each stop it, and only then is the file
 * written under a VaultFileLock. OnBrowse and MayReplaceExistingFile share m_strChosenPath, so a
 * file the save chooser has already offered to replace is not asked about twice. The strength
 * meter watches both the password box and the path box.
 */
#include "app/dialogs/NewDatabaseDlg.h"

#include "app/StrengthMeter.h"
#include "app/dialogs/VaultFileChooser.h"

#include "core/PasswordStrength.h"
#include "core/SecureWipe.h"
#include "core/SettingsTable.h"
#include "core/VaultFile.h"
#include "core/VaultFileGuard.h"
#include "core/VaultText.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"
#include "ui/VaultFieldReader.h"
#include "ui/WaitCursor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CNewDatabaseDlg::CNewDatabaseDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - Create New Database"));

    QLineEdit* path = AddEdit(IDC_PATH);
    QPushButton* browse = AddPushButton(IDC_BROWSE, QStringLiteral("&Browse"));
    QLineEdit* password = AddEdit(IDC_PASSWORD, true);
    QLineEdit* passwordAgain = AddEdit(IDC_PASSWORD_AGAIN, true);
    QPushButton* ok = AddPushButton(IDOK, QStringLiteral("OK"));
    QPushButton* cancel = AddPushButton(IDCANCEL, QStringLiteral("Cancel"));
    QLabel* pathLabel = AddLabel(QStringLiteral("Select new database file &path"));
    QLabel* passwordLabel = AddLabel(QStringLiteral("&Enter password for this database"));
    QLabel* againLabel = AddLabel(QStringLiteral("&Re-enter password"));
    QLabel* intro =
        AddLabel(QStringLiteral("Enter your new database location and a password you can write down and remember."));
    QCheckBox* defaultCategories =
        AddCheckBox(IDC_DEFAULT_CATEGORIES, QStringLiteral("Create default &categories in new database"));
    intro->setWordWrap(true);
    pathLabel->setBuddy(path);
    passwordLabel->setBuddy(password);
    againLabel->setBuddy(passwordAgain);
    // The tab chain runs down the screen, except that the categories box comes after Cancel.
    setTabOrder(path, browse);
    setTabOrder(browse, password);
    setTabOrder(password, passwordAgain);
    setTabOrder(passwordAgain, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, defaultCategories);

    auto* column = new QVBoxLayout(this);
    column->addWidget(intro);
    column->addSpacing(intro->fontMetrics().height() / 2);
    column->addWidget(pathLabel);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path, 1);
    pathRow->addWidget(browse);
    column->addLayout(pathRow);
    column->addWidget(passwordLabel);
    column->addWidget(password);
    // The meter rates the password with the new vault's file name counted as weak.
    m_pStrengthMeter = new CStrengthMeter(this);
    RegisterControl(IDC_STRENGTH_METER, m_pStrengthMeter);
    column->addWidget(m_pStrengthMeter);
    // The lambda reads the path box each time the meter rates, so the weak words follow whatever
    // path is typed at that moment.
    m_pStrengthMeter->Watch(password, [path] { return VaultPasswordWeakWords(ToFileSystem(path->text())); });
    // A new path changes the weak words, so the meter is rated again even though the password has
    // not changed.
    connect(path, &QLineEdit::textChanged, m_pStrengthMeter, &CStrengthMeter::Update);
    column->addWidget(againLabel);
    column->addWidget(passwordAgain);
    column->addWidget(defaultCategories);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);

    // The starting size is given in dialog units, 290 by 153, and mapped to pixels for the
    // dialog's font.
    resize(MapDialogRect(QRect(0, 0, 290, 153)).size());

    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

CNewDatabaseDlg::~CNewDatabaseDlg()
{
    // Both copies are wiped when the dialog is destroyed, whichever way it was closed.
    SecureWipe(m_strPassword);
    SecureWipe(m_strPasswordAgain);
}

bool CNewDatabaseDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Set before MembersToBoxes, so the categories box starts ticked.
    m_bDefaultCategories = 1;
    MembersToBoxes();
    return true;
}

bool CNewDatabaseDlg::BoxesToMembers()
{
    // Paths are the file system's names, not vault text: they may hold any character. A bare
    // name is placed where the user will find it again, with the vault's extension.
    m_strPath = ToFileSystem(NewVaultPath(GetDlgItemText(IDC_PATH)));
    m_bDefaultCategories = IsDlgButtonChecked(IDC_DEFAULT_CATEGORIES) ? 1 : 0;
    // A new vault holds the UTF-8 revision: any password.
    VaultFieldReader reader(*this, VaultTextEncoding::Utf8);
    reader.ReadVaultPassword(IDC_PASSWORD, QStringLiteral("the password box"), m_strPassword);
    reader.ReadVaultPassword(IDC_PASSWORD_AGAIN, QStringLiteral("the re-enter password box"), m_strPasswordAgain);
    // OnOK stops on false, before any of its own password checks.
    return reader.Finish();
}

void CNewDatabaseDlg::MembersToBoxes()
{
    SetDlgItemText(IDC_PATH, FromFileSystem(m_strPath));
    SetDlgItemText(IDC_PASSWORD, VaultPasswordText(m_strPassword));
    SetDlgItemText(IDC_PASSWORD_AGAIN, VaultPasswordText(m_strPasswordAgain));
    CheckDlgButton(IDC_DEFAULT_CATEGORIES, m_bDefaultCategories != 0);
}

void CNewDatabaseDlg::OnBrowse()
{
    // A cancelled chooser leaves the box, m_strPath and m_strChosenPath as they were.
    const std::optional<QString> chosen = ChooseVaultFileToSave(this, NewVaultFileProposal());
    if (!chosen)
        return;
    // Kept exactly as the box shows it, so MayReplaceExistingFile can tell whether the user has
    // edited the path since.
    m_strChosenPath = *chosen;
    m_strPath = ToFileSystem(*chosen);
    SetDlgItemText(IDC_PATH, *chosen);
}

bool CNewDatabaseDlg::MayReplaceExistingFile()
{
    // Unchanged text from the chooser means it already asked about any existing file. Example: the
    // user browses to a.vault, then types b.vault into the box; the text no longer matches, so the
    // checks below run.
    if (!m_strChosenPath.isEmpty() && GetDlgItemText(IDC_PATH) == m_strChosenPath)
        return true;
    const QString shownPath = FromFileSystem(m_strPath);
    // A folder is never offered for replacing: writing there fails and says so.
    if (!FileExists(m_strPath) || FolderExists(m_strPath))
        return true;
    // Only a Yes lets the write go ahead; No leaves the dialog open for another path.
    return ShowMessage(
               this,
               QStringLiteral("The file %1 already exists. Replace it with a new, empty database?").arg(shownPath),
               MessageButtons::YesNo) == IDYES;
}

void CNewDatabaseDlg::OnOK()
{
    if (!BoxesToMembers())
        return;
    // Compared as the bytes read from the two boxes.
    if (m_strPassword != m_strPasswordAgain) {
        ShowMessage(this, QStringLiteral("Error, passwords do not match. Please re-enter passwords."));
        return;
    }
    if (m_strPassword.empty()) {
        ShowMessage(this, QStringLiteral("Error, passwords cannot be empty"));
        return;
    }
    // Checked after the match and emptiness tests, so it only ever sees one agreed, non-empty
    // password.
    if (!AcceptVaultPassword(this, m_strPassword, m_strPath))
        return;
    // Asked last, so the user is not asked about replacing a file until the password has been
    // accepted.
    if (!MayReplaceExistingFile())
        return;

    bool saved = false;
    {
        // The wait cursor lives only in this block and is gone before either message below
        // appears.
        CWaitCursor wait;
        // A folder that cannot be made shows up as a failed save just below.
        MakeFolderOfPath(m_strPath);
        const VaultFormat format =
            ReadSettingString(Setting::VaultFormat) == "legacy" ? VaultFormat::Legacy : VaultFormat::Format2;
        // Emptied before the write, so a key left from an earlier try in this dialog cannot
        // outlive it.
        m_pVaultKey.reset();
        // Another writer of the same file finishes first; one that never does fails the save.
        const VaultFileLock lock(m_strPath, VaultFileLock::kPatience);
        // A busy lock skips WriteVaultFile by short-circuit and is reported the same way as a
        // failed save.
        saved = !lock.Busy() && WriteVaultFile(m_strPath, m_strPassword, MakeNewVaultText(m_bDefaultCategories != 0),
                                               format, m_pVaultKey)
                                    .IsOk();
    }
    if (!saved) {
        ShowMessage(this, QStringLiteral("Error, failed to save database... ") + FromFileSystem(m_strPath));
        return;
    }
    ShowMessage(this, QStringLiteral("Database created OK. It is VERY important you write down the "
                                     "password you just used and keep it somewhere safe. You can also "
                                     "print it out from the 'File/Print' menu."));
    // This is the only place the dialog ends with IDOK, so IDOK always means the file was written.
    EndDialog(IDOK);
}
