// The window with both vault formats: which format new vaults get, what a changed or damaged
// file shows, the older-format notice, the strengthen command, and that the open vault's key
// serves every re-read and save.

#include "AppTestSupport.h"
#include "FrameTestSupport.h"
#include "app/dialogs/BackupDlg.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "app/dialogs/NewCategoryDlg.h"
#include "app/dialogs/NewDatabaseDlg.h"
#include "app/dialogs/NewPasswordDlg.h"
#include "app/dialogs/RestoreDlg.h"

#include "app/KeyDerivation.h"
#include "app/MainFrame.h"
#include "app/Resources.h"
#include "core/FilePaths.h"
#include "core/SettingsTable.h"
#include "core/VaultEdits.h"
#include "core/VaultFile.h"
#include "core/VaultFormat2.h"
#include "core/VaultRevision.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <cstdint>

using namespace apptest;

namespace {

// What a vault text holds, without the identity the strong format's text revision adds (ids,
// change times, its Version): each record's fields, and a backup's original path.
std::string Contents(std::string_view text)
{
    std::string contents;
    for (const std::string& record : SplitRecords(text)) {
        const RecordIdentity identity = ReadRecordIdentity(record);
        if (identity.IsDeletion() || identity.IsVaultRecord())
            continue;
        contents.append(identity.body).append("|");
    }
    return contents + BackupOriginalPath(text);
}

constexpr KdfFigures kSmall{1, kMinKdfMemoryKiB};
const QString kWrongPassword = QStringLiteral("Error, incorrect password. Would you like to try again?");

std::string ReadAll(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll().toStdString();
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

class Format2WindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_frame = NewStartedFrame();
    }
    void TearDown() override { m_frame.reset(); }

    // A format-2 vault of `text` with small figures.
    std::string MakeStrongVault(const char* name, const std::string& text, const std::string& password = "secret",
                                KdfFigures figures = kSmall)
    {
        const std::string path = Path(name);
        std::unique_ptr<VaultKey> key = NewVaultKey(password, figures);
        EXPECT_TRUE(WriteVaultFile(path, password, text, VaultFormat::Format2, key).IsOk());
        return path;
    }

    // Opens path through the load dialog; a refusal's message is answered with `answer`.
    bool Open(const std::string& path, UiScript& script)
    {
        script.OnDialog(CLoadDatabaseDlg::IDD, [path](CDialog& d) {
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QString::fromStdString(path));
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("secret"));
            d.PressButton(IDOK);
        });
        return m_frame->OpenDatabase();
    }

    bool NoticeShown() const
    {
        const QLabel* notice = m_frame->VaultFormatNotice();
        return notice && !notice->isHidden();
    }

    std::unique_ptr<CMainFrame> m_frame;
};

const std::string kText = VaultText({Entry("Bank", "Online", "<Password>p1</Password>")});

TEST_F(Format2WindowTest, LegacyVaultsSayTheyAreWeakerAndStrongOnesDoNot)
{
    const std::string legacy = MakeVault("legacy.kvf", kText);
    const std::string strong = MakeStrongVault("strong.kvf", kText);
    UiScript script;
    ASSERT_TRUE(Open(legacy, script));
    EXPECT_EQ(m_frame->m_vaultFormat, VaultFormat::Legacy);
    EXPECT_EQ(m_frame->GetMessageText(), QStringLiteral("  Loaded database file 'legacy.kvf'..."));
    ASSERT_TRUE(NoticeShown());
    EXPECT_TRUE(m_frame->VaultFormatNotice()->text().contains(QStringLiteral("older, weaker"), Qt::CaseInsensitive));
    EXPECT_TRUE(m_frame->VaultFormatNotice()->text().contains(QStringLiteral("Strengthen Vault Encryption...")));

    ASSERT_TRUE(Open(strong, script));
    EXPECT_EQ(m_frame->m_vaultFormat, VaultFormat::Format2);
    EXPECT_EQ(m_frame->GetMessageText(), QStringLiteral("  Loaded database file 'strong.kvf'..."));
    EXPECT_FALSE(NoticeShown());
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
}

TEST_F(Format2WindowTest, AChangedByteOpensNothingAndReadsAsAWrongPasswordOrNoVault)
{
    const std::string path = MakeStrongVault("v.kvf", kText);
    const std::string good = ReadAll(path);
    // One byte of each part: magic, memory, salt, nonce, ciphertext, tag (zero iterations is a
    // refused header, shown as damage).
    for (const std::size_t at :
         {std::size_t{0}, std::size_t{12}, std::size_t{20}, std::size_t{40}, std::size_t{60}, good.size() - 1}) {
        SCOPED_TRACE(at);
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        WriteAll(path, bad);
        UiScript script;
        if (at == 0) {
            // Without its magic the file is no vault of either format, and says so; the load
            // dialog then comes back and is cancelled.
            script.ExpectMessage(QStringLiteral("Error, the file %1 is not a Karvola database. Nothing was opened.")
                                     .arg(QString::fromStdString(path)));
            script.OnDialog(CLoadDatabaseDlg::IDD, [&path](CDialog& d) {
                d.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QString::fromStdString(path));
                d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("secret"));
                d.PressButton(IDOK);
            });
            script.OnDialog(CLoadDatabaseDlg::IDD, [](CDialog& d) { d.PressButton(IDCANCEL); });
            EXPECT_FALSE(m_frame->OpenDatabase());
        } else {
            script.ExpectMessage(kWrongPassword, IDNO);
            EXPECT_FALSE(Open(path, script));
        }
        EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
        EXPECT_TRUE(m_frame->m_records.empty());
        EXPECT_FALSE(m_frame->HasVaultPassword());
        EXPECT_EQ(ReadAll(path), bad);
    }
}

TEST_F(Format2WindowTest, DamagedFilesSaySoAndWriteNothing)
{
    struct Case {
        const char* name;
        std::function<std::string(CMainFrame&, const std::string&)> make;
        QString message;
    };
    const Case cases[] = {
        {"legacy text cut at a zero byte",
         [](CMainFrame&, const std::string& path) {
             EXPECT_TRUE(
                 SaveDatabase(path, "secret", kText + std::string(1, '\0') + "<Entry><Header>Lost</Header></Entry>"));
             return path;
         },
         QStringLiteral("Error, the database file %1 is damaged: its text was cut short or altered. Nothing was opened "
                        "and nothing was written.")},
        {"header naming no iterations",
         [this](CMainFrame&, const std::string& path) {
             std::string bytes = ReadAll(MakeStrongVault("source.kvf", kText));
             bytes[8] = '\0';
             WriteAll(path, bytes);
             return path;
         },
         QStringLiteral("Error, the database file %1 is damaged: its header is cut short or names key figures no "
                        "database uses. Nothing was opened.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.make(*m_frame, Path("v.kvf"));
        const std::string before = ReadAll(path);
        UiScript script;
        script.ExpectMessage(c.message.arg(QString::fromStdString(path)));
        EXPECT_FALSE(Open(path, script));
        EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
        EXPECT_TRUE(m_frame->m_records.empty());
        EXPECT_EQ(ReadAll(path), before);
    }
}

TEST_F(Format2WindowTest, EditsReuseTheOpenVaultsKey)
{
    const std::string path = MakeStrongVault("v.kvf", kText);
    const std::string before = ReadAll(path);
    UiScript script;
    ASSERT_TRUE(Open(path, script));
    ASSERT_TRUE(m_frame->m_pVaultKey);
    const VaultKey* key = m_frame->m_pVaultKey.get();

    script.OnDialog(CNewCategoryDlg::IDD, [](CDialog& d) {
        d.SetDlgItemText(CNewCategoryDlg::IDC_NAME, QStringLiteral("Travel"));
        d.PressButton(IDOK);
    });
    m_frame->OnCreateNewCategory();
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    // The re-read and the save used the key the open derived: the same object, the same salt.
    EXPECT_EQ(m_frame->m_pVaultKey.get(), key);
    const std::string after = ReadAll(path);
    EXPECT_EQ(after.substr(0, 32), before.substr(0, 32));
    EXPECT_NE(after.substr(32, 24), before.substr(32, 24));
    EXPECT_EQ(Contents(LoadDatabase(path, "secret")), Contents(kText + "<Entry><Header>Travel</Header></Entry>"));
    // Forgetting the password forgets the key.
    m_frame->ForgetVaultPassword();
    EXPECT_FALSE(m_frame->m_pVaultKey);
}

TEST_F(Format2WindowTest, NewVaultsAreFormat2UnlessTheSettingAsksForLegacy)
{
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy);
        if (legacy)
            WriteSettingString(Setting::VaultFormat, "legacy");
        const std::string path = Path(legacy ? "legacy.kvf" : "strong.kvf");
        UiScript script;
        script.OnDialog(CNewDatabaseDlg::IDD, [&](CDialog& d) {
            d.SetDlgItemText(CNewDatabaseDlg::IDC_PATH, QString::fromStdString(path));
            d.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD, QStringLiteral("pw"));
            d.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD_AGAIN, QStringLiteral("pw"));
            d.PressButton(IDOK);
        });
        script.ExpectMessage(apptest::WeakVaultPasswordQuestion("pw", path), IDYES);
        script.AnswerNextMessage(IDOK);  // created OK
        m_frame->CreateNewDatabase();
        EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
        const std::string bytes = ReadAll(path);
        EXPECT_EQ(IsFormat2File(bytes), !legacy);
        EXPECT_EQ(m_frame->m_vaultFormat, legacy ? VaultFormat::Legacy : VaultFormat::Format2);
        EXPECT_EQ(NoticeShown(), legacy);
        // A strong vault is kept in the text revision with record ids and UTF-8 from the start.
        EXPECT_EQ(Contents(LoadDatabase(path, "pw")), Contents(MakeNewVaultText(true)));
        if (!legacy) {
            // The dialog's key came along: the open that followed derived none.
            ASSERT_TRUE(m_frame->m_pVaultKey);
            EXPECT_EQ(m_frame->m_pVaultKey->Figures(), kDefaultKdfFigures);
        }
    }
}

// What the window asks once a vault was strengthened and read back: whether to delete the weak
// copy it kept, naming older weak copies when there are any.
QString StrengthenedQuestion(const std::string& keptCopy, const QString& olderCopies)
{
    const QString kept = QString::fromStdString(keptCopy);
    const QString older =
        olderCopies.isEmpty()
            ? QString()
            : QStringLiteral(
                  "\n\nOlder copies of the database in the weak format lie beside it too, just as easy to "
                  "attack: %1. Delete them yourself when you no longer need them.")
                  .arg(olderCopies);
    return QStringLiteral(
               "Vault encryption strengthened. Older programs can no longer open the database.\n\nThe "
               "copy of the file as it was, %1, is as weak as before: whoever gets that file can still "
               "try passwords against it as fast as ever.%2\n\nThe strengthened database opens with "
               "your password. Delete the weak copy %1 now?")
        .arg(kept, older);
}

TEST_F(Format2WindowTest, StrengthenRewritesALegacyVaultAfterKeepingACopy)
{
    const std::string path = MakeVault("v.kvf", kText);
    const std::string legacy = ReadAll(path);
    UiScript script;
    ASSERT_TRUE(Open(path, script));
    const QString question =
        QStringLiteral(
            "Strengthen the encryption of the database file %1?\n\nA copy of the file as it is now is kept "
            "beside it first. Older programs, and older versions of Karvola, can no longer open the "
            "database afterwards.")
            .arg(QString::fromStdString(path));
    script.ExpectMessage(question, IDNO);
    m_frame->OnStrengthenVault();
    EXPECT_EQ(ReadAll(path), legacy);

    script.ExpectMessage(question, IDYES);
    script.ExpectMessage(StrengthenedQuestion(path + ".legacy", QString()), IDNO);
    m_frame->OnStrengthenVault();
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    EXPECT_EQ(ReadAll(path + ".legacy"), legacy);
    EXPECT_TRUE(IsFormat2File(ReadAll(path)));
    EXPECT_EQ(m_frame->m_vaultFormat, VaultFormat::Format2);
    EXPECT_FALSE(NoticeShown());
    ASSERT_TRUE(m_frame->m_pVaultKey);
    EXPECT_EQ(Contents(LoadDatabase(path, "secret")), Contents(kText));

    script.ExpectMessage(
        QStringLiteral("The database file %1 already uses the strong format.").arg(QString::fromStdString(path)));
    m_frame->OnStrengthenVault();
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
}

// The kept weak copy goes when the user says so, once the strong vault read back; older weak
// copies beside it (an earlier strengthening's, a legacy backup) are named and left alone.
TEST_F(Format2WindowTest, StrengthenOffersToDeleteTheWeakCopyAndNamesOlderOnes)
{
    const std::string path = MakeVault("v.kvf", kText);
    const std::string earlierCopy = path + ".legacy";
    ASSERT_TRUE(SaveDatabase(earlierCopy, "secret", kText));
    const std::string backup = Path("Karvola backup 01-12-2026.kvf");
    ASSERT_TRUE(SaveDatabase(backup, "secret", kText + "<OriginalPath>" + path + "</OriginalPath>"));
    // Not this vault's: another vault's backup, and one under another password.
    const std::string otherBackup = Path("other backup.kvf");
    ASSERT_TRUE(SaveDatabase(otherBackup, "secret", kText + "<OriginalPath>/elsewhere.kvf</OriginalPath>"));
    const std::string otherPassword = Path("other password.kvf");
    ASSERT_TRUE(SaveDatabase(otherPassword, "another", kText + "<OriginalPath>" + path + "</OriginalPath>"));

    UiScript script;
    ASSERT_TRUE(Open(path, script));
    script.ExpectMessage(QStringLiteral("Strengthen the encryption of the database file %1?\n\nA copy of the file as "
                                        "it is now is kept beside it first. Older programs, and older versions of "
                                        "Karvola, can no longer open the database afterwards.")
                             .arg(QString::fromStdString(path)),
                         IDYES);
    const std::string kept = path + ".legacy-2";
    script.ExpectMessage(StrengthenedQuestion(kept, QString::fromStdString(backup + ", " + earlierCopy)), IDYES);
    m_frame->OnStrengthenVault();
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    EXPECT_FALSE(FileExists(kept));
    EXPECT_TRUE(IsFormat2File(ReadAll(path)));
    EXPECT_EQ(Contents(LoadDatabase(path, "secret")), Contents(kText));
    for (const std::string& left : {earlierCopy, backup, otherBackup, otherPassword})
        EXPECT_TRUE(FileExists(left)) << left;
}

TEST_F(Format2WindowTest, PasswordChangeBackupAndRestoreKeepTheFormat)
{
    const std::string path = MakeStrongVault("v.kvf", kText);
    const std::string before = ReadAll(path);
    UiScript script;
    ASSERT_TRUE(Open(path, script));

    script.OnDialog(CNewPasswordDlg::IDD, [](CDialog& d) {
        d.SetDlgItemText(CNewPasswordDlg::IDC_OLD_PASSWORD, QStringLiteral("secret"));
        d.SetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD, QStringLiteral("fresh"));
        d.SetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD_AGAIN, QStringLiteral("fresh"));
        d.PressButton(IDOK);
    });
    script.ExpectMessage(apptest::WeakVaultPasswordQuestion("fresh", path), IDYES);
    script.ExpectMessage(QStringLiteral("New password saved OK"));
    m_frame->OnChangeVaultPassword();
    const std::string rekeyed = ReadAll(path);
    ASSERT_TRUE(IsFormat2File(rekeyed));
    EXPECT_NE(rekeyed.substr(16, 16), before.substr(16, 16)) << "a new password gets a new salt";
    EXPECT_EQ(Contents(LoadDatabase(path, "fresh")), Contents(kText));
    ASSERT_TRUE(m_frame->m_pVaultKey);
    EXPECT_EQ(m_frame->m_strVaultPassword, "fresh");

    // The backup is format 2 under the open vault's key: same salt, new nonce.
    const std::string backup = Path("backup.kvf");
    script.OnDialog(CBackupDlg::IDD, [&](CDialog& d) {
        d.SetDlgItemText(CBackupDlg::IDC_BACKUP_PATH, QString::fromStdString(backup));
        d.PressButton(IDOK);
    });
    script.ExpectMessage(QStringLiteral("Backup completed OK... "));
    m_frame->OnBackupDatabase();
    const std::string backupBytes = ReadAll(backup);
    ASSERT_TRUE(IsFormat2File(backupBytes));
    EXPECT_EQ(backupBytes.substr(0, 32), rekeyed.substr(0, 32));
    EXPECT_EQ(Contents(LoadDatabase(backup, "fresh")), Contents(kText + "<OriginalPath>" + path + "</OriginalPath>"));

    // The restore finds the format by the magic and keeps it.
    const std::string restored = Path("restored.kvf");
    script.OnDialog(CRestoreDlg::IDD, [&](CDialog& d) {
        d.SetDlgItemText(CRestoreDlg::IDC_BACKUP_PATH, QString::fromStdString(backup));
        d.SetDlgItemText(CRestoreDlg::IDC_RESTORE_PATH, QString::fromStdString(restored));
        d.SetDlgItemText(CRestoreDlg::IDC_PASSWORD, QStringLiteral("fresh"));
        d.PressButton(IDOK);
    });
    script.ExpectMessage(QStringLiteral("Restored database OK... "));
    m_frame->OnRestoreDatabase();
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    EXPECT_TRUE(IsFormat2File(ReadAll(restored)));
    EXPECT_EQ(Contents(LoadDatabase(restored, "fresh")), Contents(kText + "<OriginalPath></OriginalPath>"));
    EXPECT_EQ(m_frame->m_strVaultPath, restored);
    EXPECT_EQ(m_frame->m_vaultFormat, VaultFormat::Format2);
}

// Key figures the user did not choose: a header asking for more work or memory than this user's
// settings give a new key is opened only after the user agrees, before any work starts; the
// user's own figures open without a word. A long derivation shows a busy dialog whose Cancel
// gives up at once.

// The header's figures changed to `iterations` and `memoryKiB` (the tag no longer verifies: only
// a derivation would find that out).
void SetKeyFigures(const std::string& path, std::uint32_t iterations, std::uint32_t memoryKiB)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    for (int i = 0; i < 4; ++i) {
        bytes[8 + i] = static_cast<char>(iterations >> (8 * i));
        bytes[12 + i] = static_cast<char>(memoryKiB >> (8 * i));
    }
    file.seek(0);
    file.write(bytes);
}

TEST_F(Format2WindowTest, FiguresAboveTheUsersOwnAreAskedAboutBeforeAnyWork)
{
    struct Case {
        const char* name;
        std::uint32_t iterations;
        std::uint32_t memoryKiB;
        const char* told;
    };
    // Either derivation would take minutes (4 GiB would take the machine's memory): a test that
    // derived before asking would not end.
    for (const Case& c : {Case{"4 GiB", 1, kMaxKdfMemoryKiB, "1 iterations over 4096 MiB"},
                          Case{"100 iterations", kMaxKdfIterations, 1u << 20, "100 iterations over 1024 MiB"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeStrongVault("slow.kvf", kText);
        SetKeyFigures(path, c.iterations, c.memoryKiB);
        UiScript script;
        script.AnswerNextMessage(IDNO);
        EXPECT_FALSE(Open(path, script));
        // Declining ends the open: no question about the password follows.
        ASSERT_EQ(script.Messages().size(), 1u);
        const QString question = script.Messages()[0].text;
        EXPECT_TRUE(question.contains(QStringLiteral("slow.kvf"))) << question.toStdString();
        EXPECT_TRUE(question.contains(QString::fromLatin1(c.told))) << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("more than this computer's settings use")));
        EXPECT_EQ(script.Messages()[0].buttons, MessageButtons::YesNo);
        EXPECT_FALSE(m_frame->HasVaultPassword());
        EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    }
}

TEST_F(Format2WindowTest, AgreedFiguresOpenAndTheUsersOwnAskNothing)
{
    // One iteration above the defaults: asked, and opened on Yes.
    const std::string above =
        MakeStrongVault("above.kvf", kText, "secret", {kDefaultKdfFigures.iterations + 1, kMinKdfMemoryKiB});
    UiScript script;
    script.AnswerNextMessage(IDYES);
    ASSERT_TRUE(Open(above, script));
    EXPECT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(m_frame->m_records.size(), 2u);  // the entry and its category

    // Figures within the user's own: no question.
    const std::string own = MakeStrongVault("own.kvf", kText);
    ASSERT_TRUE(Open(own, script));
    EXPECT_EQ(script.Messages().size(), 1u);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
}

TEST_F(Format2WindowTest, ALongDerivationShowsProgressAndCancelGivesUpAtOnce)
{
    // A derivation of several tenths of a second at the least; the progress shows at once here.
    const KdfFigures figures{8, 65536};
    bool cancelled = false;
    QTimer cancelWhenShown;
    QObject::connect(&cancelWhenShown, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(widget);
            if (progress && progress->isVisible() && !cancelled) {
                EXPECT_TRUE(progress->labelText().contains(QStringLiteral("far.kvf")));
                cancelled = true;
                QPushButton* cancel = progress->findChild<QPushButton*>();
                ASSERT_TRUE(cancel);
                EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
                cancel->click();  // as the user does
            }
        }
    });
    cancelWhenShown.start(1);
    UiScript script;
    script.AnswerNextMessage(IDYES);  // the figures are above the user's own
    bool declined = false;
    const std::unique_ptr<VaultKey> key = DeriveVaultKeyInWindow(m_frame.get(), QStringLiteral("far.kvf"), "secret",
                                                                 NewVaultSalt(), figures, declined, 0);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(key);
    EXPECT_TRUE(declined);
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();

    // Without a cancel the same road gives the key the figures make.
    cancelWhenShown.stop();
    declined = true;
    const VaultSalt salt = NewVaultSalt();
    const std::unique_ptr<VaultKey> derived = DeriveVaultKeyInWindow(m_frame.get(), QStringLiteral("near.kvf"),
                                                                     "secret", salt, {1, kMinKdfMemoryKiB}, declined);
    ASSERT_TRUE(derived);
    EXPECT_FALSE(declined);
    const std::unique_ptr<VaultKey> direct = VaultKey::Derive("secret", salt, {1, kMinKdfMemoryKiB});
    ASSERT_TRUE(direct);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(derived->Bytes()), kVaultKeyBytes),
              std::string(reinterpret_cast<const char*>(direct->Bytes()), kVaultKeyBytes));
}

}  // namespace
