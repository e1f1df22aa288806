/*
 * Tests the file and folder choosers: converting pipe-style filters into the Qt ";;" form, adding
 * a default extension to a chosen name, and answering choosers from a UiScript instead of a real
 * dialog. The script queues answers in order and hands each one to whichever chooser runs next. It
 * also records what each chooser was asked, so the tests can read back the kind, filter,
 * extension, initial name and title. Answers left unused and choosers with no planned answer both
 * show up in Problems().
 */
#include "ui/FileChooser.h"
#include "ui/UiScript.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Kept in the pipe form, because the script records the filter as it was passed, not as converted.
const QString kVaultFilter = QStringLiteral("Karvola Files (*.kvf)|*.kvf|All Files (*.*)|*.*||");

// Flattens the problem list into one string for a failure message.
std::string Joined(const QStringList& problems)
{
    return problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

TEST(FileChooserTest, PipeFiltersBecomeQtFilters)
{
    // A pipe filter is a run of description|patterns pairs ended by "||". Patterns split on ";"
    // with optional spaces, "*.*" becomes "*", and a trailing parenthesised group in the
    // description is replaced by the real patterns, so "Backups (*.bak)|*.kvf; *.bak" shows
    // "(*.kvf *.bak)".
    const struct {
        const char* pipe;
        const char* qt;
    } cases[] = {
        {"Karvola Files (*.kvf)|*.kvf|All Files (*.*)|*.*||", "Karvola Files (*.kvf);;All Files (*)"},
        {"Karvola Files (*.kvf)|*.kvf|All Files (*.*)|*.*|", "Karvola Files (*.kvf);;All Files (*)"},
        {"Karvola Files (*.kvf)|*.kvf", "Karvola Files (*.kvf)"},
        // Patterns come from the pattern part, whatever the description shows.
        {"Text|*.txt;*.text||", "Text (*.txt *.text)"},
        {"Backups (*.bak)|*.kvf; *.bak||", "Backups (*.kvf *.bak)"},
        {"Vaults (old style) (*.kvf)|*.kvf||", "Vaults (old style) (*.kvf)"},
        {"|*.kvf||", "*.kvf (*.kvf)"},
        // A description without patterns, and an empty filter, give nothing to show.
        {"Karvola Files (*.kvf)|*.kvf|Orphan", "Karvola Files (*.kvf)"},
        {"Nothing||", ""},
        {"", ""},
        {"||", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertFileFilter(QString::fromUtf8(c.pipe)), QString::fromUtf8(c.qt)) << c.pipe;
    }
}

TEST(FileChooserTest, DefaultExtensionIsAddedOnlyToNamesWithoutOne)
{
    // The last case needs a real directory: an existing folder keeps its name even though it has
    // no extension.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString folder = temp.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));

    // A dot counts only in the last path component, so "/v.d/vault" still gets an extension. A
    // leading dot on the extension is not doubled, and an empty extension adds nothing.
    const struct {
        QString path;
        QString extension;
        QString expected;
    } cases[] = {
        {QStringLiteral("/v/My passwords"), QStringLiteral("kvf"), QStringLiteral("/v/My passwords.kvf")},
        {QStringLiteral("/v/My passwords"), QStringLiteral(".kvf"), QStringLiteral("/v/My passwords.kvf")},
        {QStringLiteral("/v/vault.kvf"), QStringLiteral("kvf"), QStringLiteral("/v/vault.kvf")},
        {QStringLiteral("/v/vault.bak"), QStringLiteral("kvf"), QStringLiteral("/v/vault.bak")},
        {QStringLiteral("/v.d/vault"), QStringLiteral("kvf"), QStringLiteral("/v.d/vault.kvf")},
        {QStringLiteral("/v/vault"), QString(), QStringLiteral("/v/vault")},
        {folder, QStringLiteral("kvf"), folder},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithDefaultExtension(c.path, c.extension), c.expected) << c.path.toStdString();
    }
}

TEST(FileChooserTest, ScriptAnswersEachChooserAndRecordsWhatWasAsked)
{
    UiScript script;
    script.ChooseNext(QStringLiteral("/home/u/old.kvf"));
    script.ChooseNext(QStringLiteral("/home/u/My passwords"));
    script.CancelNextChooser();
    script.ChooseNext(QStringLiteral("/home/u/Backups"));

    // Answers are taken in queue order (open, save, the cancel, then the folder), and each chooser
    // takes the next answer whatever its kind.
    EXPECT_EQ(ChooseFileToOpen(nullptr, kVaultFilter, QStringLiteral("kvf"), QStringLiteral("My passwords")),
              std::optional<QString>(QStringLiteral("/home/u/old.kvf")));
    // A name without extension gets the default one, as the save dialog gives it.
    EXPECT_EQ(ChooseFileToSave(nullptr, kVaultFilter, QStringLiteral("kvf"), QStringLiteral("My passwords")),
              std::optional<QString>(QStringLiteral("/home/u/My passwords.kvf")));
    // This call meets the queued cancel, so it gets nullopt.
    EXPECT_EQ(ChooseFileToSave(nullptr, kVaultFilter, QStringLiteral("kvf"), QString()), std::nullopt);
    EXPECT_EQ(ChooseFolder(nullptr, QStringLiteral("Choose the install folder"), QStringLiteral("/opt")),
              std::optional<QString>(QStringLiteral("/home/u/Backups")));

    // For the folder chooser, the initial folder is recorded in initialName. The cancelled save
    // keeps nullopt as its recorded answer.
    const auto& asked = script.Choosers();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].kind, UiScript::ChooserKind::OpenFile);
    EXPECT_EQ(asked[0].filter, kVaultFilter);
    EXPECT_EQ(asked[0].defaultExtension, QStringLiteral("kvf"));
    EXPECT_EQ(asked[0].initialName, QStringLiteral("My passwords"));
    EXPECT_EQ(asked[1].kind, UiScript::ChooserKind::SaveFile);
    EXPECT_EQ(asked[2].answer, std::nullopt);
    EXPECT_EQ(asked[3].kind, UiScript::ChooserKind::Folder);
    EXPECT_EQ(asked[3].title, QStringLiteral("Choose the install folder"));
    EXPECT_EQ(asked[3].initialName, QStringLiteral("/opt"));
    EXPECT_TRUE(script.Problems().isEmpty()) << Joined(script.Problems());
}

TEST(FileChooserTest, UnplannedChooserCancelsAndUnusedAnswersAreProblems)
{
    UiScript script;
    // With no answer queued, the chooser gets nullopt instead of blocking, and a problem naming an
    // unexpected chooser is recorded.
    EXPECT_EQ(ChooseFileToOpen(nullptr, kVaultFilter, QStringLiteral("kvf"), QStringLiteral("My passwords")),
              std::nullopt);
    // This answer is queued after the only chooser has run, so it is never used. Problems()
    // reports it by its path, after the earlier problem.
    script.ChooseNext(QStringLiteral("/never/used.kvf"));
    const QStringList problems = script.Problems();
    ASSERT_EQ(problems.size(), 2) << Joined(problems);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("unexpected chooser")));
    EXPECT_TRUE(problems[1].contains(QStringLiteral("/never/used.kvf")));
}
