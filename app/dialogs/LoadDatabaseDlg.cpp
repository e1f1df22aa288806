#include "app/dialogs/LoadDatabaseDlg.h"

#include "app/dialogs/KeyboardLayoutHint.h"
#include "app/dialogs/NewDatabaseDlg.h"
#include "app/dialogs/VaultFileChooser.h"
#include "core/SecureWipe.h"
#include "core/SettingsTable.h"
#include "core/VaultFile.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"
#include "ui/VaultFieldReader.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CLoadDatabaseDlg::CLoadDatabaseDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - Select Database To Load"));

    QLineEdit* password = AddEdit(IDC_PASSWORD, true);
    QPushButton* createNew = AddPushButton(IDC_CREATE_NEW, QStringLiteral("Create &new"));
    QLineEdit* path = AddEdit(IDC_PATH);
    QPushButton* browse = AddPushButton(IDC_BROWSE, QStringLiteral("&Browse"));
    QPushButton* ok = AddPushButton(IDOK, QStringLiteral("OK"));
    QPushButton* cancel = AddPushButton(IDCANCEL, QStringLiteral("Cancel"));
    QLabel* pathLabel = AddLabel(QStringLiteral("Select database to &load."));
    QLabel* createLabel = AddLabel(QStringLiteral("Create a new password database"));
    QLabel* passwordLabel = AddLabel(QStringLiteral("Enter the &password for this database"));
    pathLabel->setBuddy(path);
    passwordLabel->setBuddy(password);
    // The keyboard follows the screen from the top; the password box still has the focus
    // when the dialog opens (OnInitDialog).
    setTabOrder(path, browse);
    setTabOrder(browse, createNew);
    setTabOrder(createNew, password);
    setTabOrder(password, ok);
    setTabOrder(ok, cancel);

    auto* column = new QVBoxLayout(this);
    column->addWidget(pathLabel);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path, 1);
    pathRow->addWidget(browse);
    column->addLayout(pathRow);
    auto* createRow = new QHBoxLayout;
    createRow->addWidget(createLabel, 1);
    createRow->addWidget(createNew);
    column->addLayout(createRow);
    column->addWidget(passwordLabel);
    column->addWidget(password);
    QLabel* layoutHint = AddLabel(QString(), IDC_KEYBOARD_LAYOUT);
    column->addWidget(layoutHint);
    ShowKeyboardLayoutWhileNonAscii(password, layoutHint);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);

    resize(MapDialogRect(QRect(0, 0, 316, 113)).size());

    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(createNew, &QPushButton::clicked, this, [this] { OnCreateNew(); });
}

CLoadDatabaseDlg::~CLoadDatabaseDlg()
{
    SecureWipe(m_strPassword);
}

bool CLoadDatabaseDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_strPath = ReadSettingString(Setting::LastDataPath);
    MembersToBoxes();
    // The last path is filled in: what the user types first is its password.
    GotoDlgCtrl(IDC_PASSWORD);
    return false;
}

bool CLoadDatabaseDlg::BoxesToMembers()
{
    // Paths are the file system's names, not vault text: they may hold any character.
    m_strPath = ToFileSystem(GetDlgItemText(IDC_PATH));
    // Any password: the core gives the vault's format the bytes it needs.
    VaultFieldReader reader(*this, VaultTextEncoding::Utf8);
    reader.ReadVaultPassword(IDC_PASSWORD, QStringLiteral("the password box"), m_strPassword);
    return reader.Finish();
}

void CLoadDatabaseDlg::MembersToBoxes()
{
    SetDlgItemText(IDC_PATH, FromFileSystem(m_strPath));
    SetDlgItemText(IDC_PASSWORD, VaultPasswordText(m_strPassword));
}

void CLoadDatabaseDlg::OnBrowse()
{
    const std::optional<QString> chosen = ChooseVaultFileToOpen(this, NewVaultFileProposal());
    if (!chosen)
        return;
    m_strPath = ToFileSystem(*chosen);
    SetDlgItemText(IDC_PATH, *chosen);
    // What the user types next is the chosen vault's password.
    GotoDlgCtrl(IDC_PASSWORD);
}

void CLoadDatabaseDlg::OnCreateNew()
{
    CNewDatabaseDlg create(this);
    if (create.DoModal() != IDOK)
        return;
    m_strPath = create.m_strPath;
    m_strPassword = create.m_strPassword;
    WriteSettingString(Setting::LastDataPath, m_strPath);
    MembersToBoxes();
    // The new vault is opened at once: nothing left to ask.
    OnOK();
}

void CLoadDatabaseDlg::OnOK()
{
    if (!BoxesToMembers())
        return;
    if (!FileExists(m_strPath)) {
        ShowMessage(this, QStringLiteral("Error, database file does not exist."));
        return;
    }
    if (m_strPassword.empty()) {
        ShowMessage(this, QStringLiteral("Error, you must enter the password for this database."));
        return;
    }
    // The path is remembered whole: the next start may begin in another folder.
    m_strPath = ToFileSystem(QFileInfo(FromFileSystem(m_strPath)).absoluteFilePath());
    WriteSettingString(Setting::LastDataPath, m_strPath);
    EndDialog(IDOK);
}
