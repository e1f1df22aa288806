// The strength meters under the password boxes, the weak vault password question, the
// generator's passphrases and Tools > "Password Report...", driven through the test script.

#include "app/LeftView.h"
#include "app/Resources.h"
#include "app/StrengthMeter.h"
#include "app/dialogs/CreateNewEntryDlg.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "app/dialogs/NewDatabaseDlg.h"
#include "app/dialogs/NewPasswordDlg.h"
#include "app/dialogs/PasswordReportDlg.h"
#include "core/Clock.h"
#include "core/FileTime.h"
#include "core/PassphraseGenerator.h"
#include "core/PasswordReport.h"
#include "core/PasswordStrength.h"
#include "core/SettingsTable.h"
#include "core/VaultFile.h"
#include "core/VaultText.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FrameTestSupport.h"
#include "ui/UiScript.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <set>
#include <string_view>

using namespace apptest;

namespace {

using Editor = CCreateNewEntryDlg;

// Looks the control up by id and views it as a strength meter; callers that may meet a dialog
// without one assert the result is not null before using it.
CStrengthMeter* Meter(CDialog& dialog, int id)
{
    return dialog.GetDlgItemAs<CStrengthMeter>(id);
}

// Every text the meter shows or tells a screen reader.
QStringList MeterTexts(CStrengthMeter& meter)
{
    // The meter's own text, its accessible name and description and the bar's description and text
    // are all read, so a password showing up in any one of them, even one only a screen reader
    // would announce, fails the check.
    QStringList texts{meter.Text(), meter.accessibleName(), meter.accessibleDescription(),
                      meter.Bar()->accessibleDescription(), meter.Bar()->text()};
    // Child labels are searched as well, since text placed in a label inside the meter would not
    // appear in any of the fields above.
    for (const QLabel* label : meter.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Fails once for each text holding the password anywhere inside it, which is how the tests check
// that the meter never echoes what was typed.
void ExpectNothingOfThePassword(CStrengthMeter& meter, const QString& password)
{
    for (const QString& text : MeterTexts(meter))
        EXPECT_FALSE(text.contains(password)) << text.toStdString();
}

// Whether text is `count` words of the passphrase list joined by the separator (some words
// hold a hyphen themselves, so the split is searched for).
bool IsPassphraseOf(std::string_view text, int count)
{
    // Built from the generator's own word list on the first call only, then shared by every later
    // and recursive call.
    static const std::set<std::string_view> words(PassphraseWordList().begin(), PassphraseWordList().end());
    // Zero words left matches only empty text, so leftover characters after the last word make the
    // whole match fail.
    if (count == 0)
        return text.empty();
    // Each prefix length is tried, not just the one up to the first separator, because a word that
    // itself holds the separator character would otherwise be cut in two and rejected.
    for (std::size_t end = 1; end <= text.size(); ++end) {
        if (!words.count(text.substr(0, end)))
            continue;
        // With one word left, the prefix must run to the very end of the text; a list word
        // followed by anything more does not count here.
        if (count == 1 && end == text.size())
            return true;
        // The check end < size keeps text[end] in range; after a word and a separator the rest
        // must hold exactly one word fewer. For 3 words the calls go 3, then 2 on the remainder,
        // then 1 on the last word.
        if (end < text.size() && text[end] == kPassphraseSeparator && IsPassphraseOf(text.substr(end + 1), count - 1))
            return true;
    }
    // No prefix led to a split into exactly `count` list words.
    return false;
}

// Helpers shared by every test below; the two fields carry values out of dialog handlers so they
// can be checked once the modal dialog has returned.
class PasswordStrengthAppTest : public AppTest {
protected:
    // Pinning no time clears any time pinned by the report tests, so a later test does not run at
    // a frozen clock.
    void TearDown() override { Clock::Pin(std::nullopt); }

    std::string PathOf(const char* name) const
    {
        // The name is turned into the local file name encoding because the vault and file helpers
        // take std::string paths.
        return QFile::encodeName(m_dir.filePath(QLatin1String(name))).toStdString();
    }

    // Runs the logon editor (create mode) with the handler standing in for the user.
    void RunEditor(const std::function<void(Editor&)>& handler)
    {
        UiScript script;
        // The handler has to be registered before DoModal, because DoModal does not return until
        // the handler has ended the dialog.
        script.OnDialogAs<Editor>(Editor::IDD, handler);
        Editor dialog;
        dialog.DoModal();
        ExpectNoProblems(script);
        // Read after DoModal returns: the entry text the editor built, which the report tests then
        // rate on their own.
        m_entry = dialog.m_strEntry;
    }

    // The last entry text RunEditor produced.
    std::string m_entry;
    // The meter's rating at the moment OK was pressed, compared later with the rating the report
    // gives the saved entry.
    double m_shownBits = 0;
};

// --- The meter in the logon editor ---

TEST_F(PasswordStrengthAppTest, EditorMeterFollowsTypingAndTheEntrysOwnWords)
{
    RunEditor([&](Editor& d) {
        CStrengthMeter* meter = Meter(d, Editor::IDC_STRENGTH_METER);
        ASSERT_NE(meter, nullptr);
        EXPECT_EQ(meter->Text(), QStringLiteral("Strength: no password"));
        EXPECT_EQ(meter->accessibleName(), QStringLiteral("Password strength"));
        // Below the password box, above the verify box.
        const QWidget* password = d.GetDlgItem(Editor::IDC_PASSWORD);
        EXPECT_GE(meter->y(), password->geometry().bottom());
        EXPECT_LT(meter->geometry().bottom(), d.GetDlgItem(Editor::IDC_VERIFY)->y());

        // keyClicks sends real key events, so this also checks that the meter follows typing and
        // not only programmatic text changes.
        QTest::keyClicks(d.GetDlgItem(Editor::IDC_PASSWORD), QStringLiteral("jsmith1"));
        // Baseline rating for the password alone, before the user name is typed.
        const double alone = meter->Strength().bits;
        // The expected text comes from rating the password with no other words from the entry,
        // which is everything the editor holds at this point.
        EXPECT_EQ(meter->Text(), QStringLiteral("Strength: ") + QString::fromStdString(StrengthText(RatePassword(
                                                                    "jsmith1", {}, VaultTextEncoding::Utf8))));
        // Typing the user name makes the same password weaker, at once.
        QTest::keyClicks(d.GetDlgItem(Editor::IDC_USER_ID), QStringLiteral("jsmith"));
        // Only the user name changed, so a lower rating shows the meter counts the entry's own
        // words against the password.
        EXPECT_LT(meter->Strength().bits, alone);
        ExpectNothingOfThePassword(*meter, QStringLiteral("jsmith1"));

        d.SetDlgItemText(Editor::IDC_DESCRIPTION, QStringLiteral("Mail"));
        d.SetDlgItemText(Editor::IDC_VERIFY, QStringLiteral("jsmith1"));
        // Read after the user name was typed, so this figure already includes the penalty for that
        // word.
        m_shownBits = meter->Strength().bits;
        d.PressButton(IDOK);
    });
    // The report rates the saved entry exactly as the meter did.
    const PasswordReport report = BuildPasswordReport({m_entry}, VaultTextEncoding::Cp1252, Clock::NowSeconds());
    ASSERT_EQ(report.rated.size(), 1u);
    // Exact equality ties the meter and the report to the same rating, including the lower score
    // caused by the user name.
    EXPECT_DOUBLE_EQ(report.rated[0].strength.bits, m_shownBits);
}

TEST_F(PasswordStrengthAppTest, TheDefaultGeneratorShowsWhatItGivesAndAgreesWithTheReport)
{
    RunEditor([&](Editor& d) {
        // The length box defaults to 8, and the generated password has exactly that many
        // characters.
        EXPECT_EQ(d.GetDlgItemText(Editor::IDC_LENGTH), QStringLiteral("8"));
        d.SetDlgItemText(Editor::IDC_DESCRIPTION, QStringLiteral("Generated"));
        d.PressButton(Editor::IDC_GENERATE);
        const QString password = d.GetDlgItemText(Editor::IDC_PASSWORD);
        ASSERT_EQ(password.size(), 8);
        CStrengthMeter* meter = Meter(d, Editor::IDC_STRENGTH_METER);
        EXPECT_TRUE(meter->Text().startsWith(QStringLiteral("Strength: ")));
        EXPECT_NE(meter->Text(), QStringLiteral("Strength: no password"));
        // Freshly generated text is checked too, since the user never typed it and could not
        // notice it being shown.
        ExpectNothingOfThePassword(*meter, password);
        m_shownBits = meter->Strength().bits;
        d.PressButton(IDOK);
    });
    const PasswordReport report = BuildPasswordReport({m_entry}, VaultTextEncoding::Cp1252, Clock::NowSeconds());
    ASSERT_EQ(report.rated.size(), 1u);
    EXPECT_DOUBLE_EQ(report.rated[0].strength.bits, m_shownBits);
}

// --- Passphrases ---

TEST_F(PasswordStrengthAppTest, PassphraseModeFillsBothBoxesWithWordsFromTheList)
{
    RunEditor([](Editor& d) {
        // Passphrase mode starts off and its word count starts at 6.
        EXPECT_FALSE(d.IsDlgButtonChecked(Editor::IDC_USE_WORDS));
        EXPECT_EQ(d.GetDlgItemText(Editor::IDC_WORD_COUNT), QStringLiteral("6"));
        d.CheckDlgButton(Editor::IDC_USE_WORDS, true);
        // 3 and 20 are the two ends of the range the refusal message states, so both limits have
        // to be accepted.
        for (const int words : {6, 3, 20}) {
            d.SetDlgItemText(Editor::IDC_WORD_COUNT, QString::number(words));
            d.PressButton(Editor::IDC_GENERATE);
            const std::string passphrase = d.GetDlgItemText(Editor::IDC_PASSWORD).toStdString();
            EXPECT_TRUE(IsPassphraseOf(passphrase, words)) << passphrase;
            // The verify box receives the same passphrase, so OK would accept the generated text
            // without any retyping.
            EXPECT_EQ(d.GetDlgItemText(Editor::IDC_VERIFY).toStdString(), passphrase);
        }
        // Six words are at least Good for the meter.
        d.SetDlgItemText(Editor::IDC_WORD_COUNT, QStringLiteral("6"));
        d.PressButton(Editor::IDC_GENERATE);
        // StrengthBand is compared by order, so any band at or above Good passes.
        EXPECT_GE(Meter(d, Editor::IDC_STRENGTH_METER)->Strength().band, StrengthBand::Good);
        d.PressButton(IDCANCEL);
    });
}

TEST_F(PasswordStrengthAppTest, PassphraseWordCountsOutsideTheirRangeAreRefused)
{
    const QString message = QStringLiteral("Error, a passphrase has to have from 3 to 20 words.");
    UiScript script;
    // One refusal is expected for each of the four bad counts below: 2 is below the range, 21
    // above it, empty has no number, and "x6" is not a number.
    for (int i = 0; i < 4; ++i)
        script.ExpectMessage(message);
    script.OnDialogAs<Editor>(Editor::IDD, [](Editor& d) {
        d.CheckDlgButton(Editor::IDC_USE_WORDS, true);
        d.SetDlgItemText(Editor::IDC_PASSWORD, QStringLiteral("typed"));
        for (const char* count : {"2", "21", "", "x6"}) {
            d.SetDlgItemText(Editor::IDC_WORD_COUNT, QString::fromLatin1(count));
            d.PressButton(Editor::IDC_GENERATE);
            // A refused count leaves the typed password untouched instead of generating anything.
            EXPECT_EQ(d.GetDlgItemText(Editor::IDC_PASSWORD), QStringLiteral("typed")) << count;
        }
        d.PressButton(IDCANCEL);
    });
    Editor dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ExpectNoProblems(script);
}

// --- The vault password question ---

TEST_F(PasswordStrengthAppTest, CreatingAVaultWithAWeakPasswordAsksOnce)
{
    const std::string path = PathOf("new.kvf");
    // The question is built from the same rating the dialog uses, path included, so the two texts
    // only match if the dialog also rates against the vault's path.
    const std::string question =
        "This password is weak: " + StrengthText(RateVaultPassword("a", VaultTextEncoding::Cp1252, path)) +
        ". Use it anyway?";
    // rfind from position 0 is a starts-with test; it confirms that "a" rates Poor before the
    // dialog is driven.
    EXPECT_EQ(question.rfind("This password is weak: Poor (", 0), 0u) << question;
    UiScript script;
    // Answers are consumed in order: No to the first OK press, Yes to the second, then OK to the
    // notice that the vault was created.
    script.ExpectMessage(QString::fromStdString(question), IDNO);
    script.ExpectMessage(QString::fromStdString(question), IDYES);
    script.AnswerNextMessage(IDOK);  // "Database created OK..."
    script.OnDialog(CNewDatabaseDlg::IDD, [&](CDialog& dialog) {
        CStrengthMeter* meter = Meter(dialog, CNewDatabaseDlg::IDC_STRENGTH_METER);
        ASSERT_NE(meter, nullptr);
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PATH, QFile::decodeName(path.c_str()));
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD, QStringLiteral("a"));
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD_AGAIN, QStringLiteral("a"));
        EXPECT_TRUE(meter->Text().startsWith(QStringLiteral("Strength: Poor (")));
        // No: the dialog stays open with everything typed, and nothing is written.
        dialog.PressButton(IDOK);
        EXPECT_FALSE(dialog.HasEnded());
        EXPECT_FALSE(FileExists(path));
        EXPECT_EQ(dialog.GetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD), QStringLiteral("a"));
        // Yes: one question, then the vault.
        dialog.PressButton(IDOK);
        EXPECT_TRUE(dialog.HasEnded());
    });
    CNewDatabaseDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ExpectNoProblems(script);
    // Exactly the two questions and the notice, so one OK press raises at most one question.
    EXPECT_EQ(script.Messages().size(), 3u);
    // The new vault opens with the weak password that was accepted.
    EXPECT_TRUE(IsVaultText(LoadDatabase(path, "a")));
}

TEST_F(PasswordStrengthAppTest, AStrongVaultPasswordIsNotQuestioned)
{
    const std::string path = PathOf("strong.kvf");
    UiScript script;
    script.AnswerNextMessage(IDOK);  // "Database created OK..."
    script.OnDialog(CNewDatabaseDlg::IDD, [&](CDialog& dialog) {
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PATH, QFile::decodeName(path.c_str()));
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD, QStringLiteral("orbit-kettle-mango-velvet-quiet-lantern"));
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD_AGAIN,
                              QStringLiteral("orbit-kettle-mango-velvet-quiet-lantern"));
        // A six-word passphrase rates at least Good, so the only message expected is the creation
        // notice.
        EXPECT_GE(Meter(dialog, CNewDatabaseDlg::IDC_STRENGTH_METER)->Strength().band, StrengthBand::Good);
        dialog.PressButton(IDOK);
    });
    CNewDatabaseDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ExpectNoProblems(script);
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_TRUE(script.Messages()[0].text.startsWith(QStringLiteral("Database created OK.")));
}

TEST_F(PasswordStrengthAppTest, TheVaultsFileNameCountsAsWeakForTheMeterAndTheQuestionAlike)
{
    // "gardenclub2024" is Good as a word of its own but not in a vault named after it.
    const std::string path = PathOf("gardenclub.kvf");
    // Rated with the path, so the vault's file name counts as a known word against this password.
    const PasswordStrength named = RateVaultPassword("gardenclub2024!x", VaultTextEncoding::Cp1252, path);
    UiScript script;
    script.ExpectMessage(QString::fromStdString("This password is weak: " + StrengthText(named) + ". Use it anyway?"),
                         IDNO);
    script.OnDialog(CNewDatabaseDlg::IDD, [&](CDialog& dialog) {
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PATH, QFile::decodeName(path.c_str()));
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD, QStringLiteral("gardenclub2024!x"));
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD_AGAIN, QStringLiteral("gardenclub2024!x"));
        // Equal bits show the meter also rates against the path typed into the dialog.
        EXPECT_DOUBLE_EQ(Meter(dialog, CNewDatabaseDlg::IDC_STRENGTH_METER)->Strength().bits, named.bits);
        // OK raises the question answered No, which leaves the dialog open; Cancel then closes it
        // without writing the file.
        dialog.PressButton(IDOK);
        dialog.PressButton(IDCANCEL);
    });
    CNewDatabaseDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ExpectNoProblems(script);
    EXPECT_FALSE(FileExists(path));
}

TEST_F(PasswordStrengthAppTest, ChangingTheVaultPasswordToAWeakOneAsksOnce)
{
    const std::string path = PathOf("vault.kvf");
    ASSERT_TRUE(SaveDatabase(path, "old secret", MakeNewVaultText(true)));
    // The text saved under the old password, compared after each step to show that a refused
    // change leaves the content unchanged.
    const std::string before = LoadDatabase(path, "old secret");
    const std::string question =
        "This password is weak: " + StrengthText(RateVaultPassword("password1", VaultTextEncoding::Cp1252, path)) +
        ". Use it anyway?";
    UiScript script;
    script.ExpectMessage(QString::fromStdString(question), IDNO);
    script.ExpectMessage(QString::fromStdString(question), IDYES);
    script.ExpectMessage(QStringLiteral("New password saved OK"));
    script.OnDialog(CNewPasswordDlg::IDD, [&](CDialog& dialog) {
        ASSERT_NE(Meter(dialog, CNewPasswordDlg::IDC_STRENGTH_METER), nullptr);
        dialog.SetDlgItemText(CNewPasswordDlg::IDC_OLD_PASSWORD, QStringLiteral("old secret"));
        dialog.SetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD, QStringLiteral("password1"));
        dialog.SetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD_AGAIN, QStringLiteral("password1"));
        EXPECT_EQ(Meter(dialog, CNewPasswordDlg::IDC_STRENGTH_METER)->Strength().band, StrengthBand::Poor);
        dialog.PressButton(IDOK);
        EXPECT_FALSE(dialog.HasEnded());
        // After No, the file still opens with the old password and holds the same text.
        EXPECT_EQ(LoadDatabase(path, "old secret"), before);
        dialog.PressButton(IDOK);
    });
    CNewPasswordDlg dlg;
    // Set before DoModal so the dialog re-keys this file and rates the new password against its
    // name.
    dlg.m_strVaultPath = path;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ExpectNoProblems(script);
    // Re-keying changes only the password; the text read back under the new one is identical.
    EXPECT_EQ(LoadDatabase(path, "password1"), before);
}

TEST_F(PasswordStrengthAppTest, AnExistingVaultWithAWeakPasswordOpensWithoutAQuestion)
{
    const std::string path = PathOf("weak.kvf");
    // The weak password is written directly, without the dialog, so no strength question is ever
    // raised while creating this vault.
    ASSERT_TRUE(SaveDatabase(path, "a", MakeNewVaultText(true)));
    auto frame = NewStartedFrame();
    UiScript script;
    script.OnDialog(CLoadDatabaseDlg::IDD, [&](CDialog& d) {
        d.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QFile::decodeName(path.c_str()));
        d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("a"));
        d.PressButton(IDOK);
    });
    EXPECT_TRUE(frame->OpenDatabase());
    ExpectNoProblems(script);
    // Opening raises no message at all; the question is asked only when a password is being set.
    EXPECT_TRUE(script.Messages().empty());
}

// --- The password report ---

class PasswordReportAppTest : public PasswordStrengthAppTest {
protected:
    void SetUp() override
    {
        PasswordStrengthAppTest::SetUp();
        // 15 January 2027.
        Clock::Pin(Clock::TimePoint{} + std::chrono::seconds(kNow));
        m_path = PathOf("report.kvf");
        // Expiry is stored as a decimal file time converted from Unix seconds, as the vault text
        // expects.
        const auto expires = [](long long seconds) { return std::to_string(UnixSecondsToFileTime(seconds)); };
        // Mail's password contains its user name, so it rates Poor; Bank and Books share one
        // password and count as reused; Forum expired a day before the pinned time and Library
        // expires ten days after it.
        const std::string text = VaultText(
            {"<Header>Web sites</Header>",
             Entry("Web sites", "Mail", "<UserID>jsmith</UserID><Password>jsmith1</Password>"),
             Entry("Web sites", "Bank", "<Password>Qx7mP2kL9vRt4wZs8nBd</Password>"),
             Entry("Shops", "Books", "<Password>Qx7mP2kL9vRt4wZs8nBd</Password>"),
             Entry("Web sites", "Forum",
                   "<Password>v8#Lq2!zWp5@nR7xTb3k</Password><Expires>" + expires(kNow - kDay) + "</Expires>"),
             Entry("Web sites", "Library",
                   "<Password>Hk4$mZ9qPw2!tX6vNc8r</Password><Expires>" + expires(kNow + 10 * kDay) + "</Expires>")});
        ASSERT_TRUE(SaveDatabase(m_path, kVaultPassword, text));
        // The expired-passwords notice is another test's subject.
        ASSERT_TRUE(WriteSettingDword(Setting::DontShowExpireDlg, 1));
        // The frame is created only after the vault and the setting are written, and then opens
        // the vault through the normal load dialog.
        m_frame = NewStartedFrame();
        UiScript script;
        script.OnDialog(CLoadDatabaseDlg::IDD, [&](CDialog& d) {
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QFile::decodeName(m_path.c_str()));
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QString::fromStdString(kVaultPassword));
            d.PressButton(IDOK);
        });
        ASSERT_TRUE(m_frame->OpenDatabase());
        ExpectNoProblems(script);
    }
    // The frame is destroyed first, while the clock is still pinned, and only then does the base
    // class clear the pinned time.
    void TearDown() override
    {
        m_frame.reset();
        PasswordStrengthAppTest::TearDown();
    }

    // Column 0 holds the entry's description.
    static QStringList Descriptions(const std::vector<QTreeWidgetItem*>& rows)
    {
        QStringList texts;
        for (const QTreeWidgetItem* row : rows)
            texts << row->text(0);
        return texts;
    }

    static constexpr long long kNow = 1'800'000'000;
    static constexpr long long kDay = 24 * 60 * 60;
    // A field of the fixture, so the check in the test below can look for part of it in every row
    // of the report.
    const std::string kVaultPassword = "vault pass phrase";
    std::string m_path;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(PasswordReportAppTest, ListsEachFindingOnceAndNoPassword)
{
    UiScript script;
    script.OnDialogAs<CPasswordReportDlg>(CPasswordReportDlg::IDD, [&](CPasswordReportDlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Karvola - Password Report"));
        const std::vector<QTreeWidgetItem*> rated = d.SectionRows(CPasswordReportDlg::kStrengthHeading);
        // One rated row for each of the five entries.
        ASSERT_EQ(rated.size(), 5u);
        EXPECT_EQ(rated.front()->text(0), QStringLiteral("Mail"));
        EXPECT_TRUE(rated.front()->text(2).startsWith(QStringLiteral("Poor (")));
        // Books comes before Bank because its category, Shops, sorts ahead of Web sites.
        EXPECT_EQ(Descriptions(d.SectionRows(CPasswordReportDlg::kReusedHeading)),
                  (QStringList{QStringLiteral("Books"), QStringLiteral("Bank")}));
        // The expired entry and the one expiring in ten days are both listed, the expired one
        // first.
        EXPECT_EQ(Descriptions(d.SectionRows(CPasswordReportDlg::kExpiringHeading)),
                  (QStringList{QStringLiteral("Forum"), QStringLiteral("Library")}));
        // No entry has an unchanged password.
        EXPECT_TRUE(d.SectionRows(CPasswordReportDlg::kUnchangedHeading).empty());

        // Nothing shown holds a password, the vault's own included.
        QTreeWidgetItemIterator it(d.ReportList());
        // Every row of every section is visited, headings included, across the three columns the
        // report shows.
        for (; *it; ++it) {
            for (int column = 0; column < 3; ++column) {
                const QString text = (*it)->text(column);
                // "vault pass" is only the start of the vault password, so even part of it
                // appearing anywhere fails the test.
                for (const char* secret :
                     {"jsmith1", "Qx7mP2kL9vRt4wZs8nBd", "v8#Lq2!zWp5@nR7xTb3k", "Hk4$mZ9qPw2!tX6vNc8r", "vault pass"})
                    EXPECT_FALSE(text.contains(QLatin1String(secret))) << text.toStdString();
            }
        }
        d.PressButton(IDCANCEL);
    });
    // Run through the command router, the same path a menu choice takes.
    EXPECT_TRUE(m_frame->Router().Execute(ID_PASSWORD_REPORT));
    ExpectNoProblems(script);
    // Only the report dialog ran; activating nothing opened any other dialog.
    EXPECT_EQ(script.DialogsRun(), std::vector<int>{CPasswordReportDlg::IDD});
}

TEST_F(PasswordReportAppTest, DoubleClickSelectsTheEntryInTheTree)
{
    UiScript script;
    script.OnDialogAs<CPasswordReportDlg>(CPasswordReportDlg::IDD, [&](CPasswordReportDlg& d) {
        const std::vector<QTreeWidgetItem*> reused = d.SectionRows(CPasswordReportDlg::kReusedHeading);
        ASSERT_EQ(reused.size(), 2u);
        // "Books", of the category "Shops", which sorts first. The list activates an item on a
        // double click or Enter (QAbstractItemView::activated); offscreen, the test sends that.
        emit d.ReportList()->itemActivated(reused[0], 0);
        // Activating a row closes the report.
        EXPECT_TRUE(d.HasEnded());
    });
    EXPECT_TRUE(m_frame->Router().Execute(ID_PASSWORD_REPORT));
    ExpectNoProblems(script);
    // The tree's selection now points at the record for the activated row, Books in Shops.
    const int selected = m_frame->GetTreeView()->GetSelectedIndex();
    ASSERT_GE(selected, 0);
    const std::string& record = m_frame->m_records.at(static_cast<std::size_t>(selected));
    EXPECT_EQ(GetTagValue(record, Tag::Header), "Shops");
    EXPECT_EQ(GetTagValue(record, Tag::Description), "Books");
}

}  // namespace
