#pragma once

// Helpers shared by the main program's tests: a fresh settings store and folder per test,
// vault files, and running posted events without a real event loop.

#include "app/CategoryTreeModel.h"
#include "app/LeftView.h"
#include "core/PasswordStrength.h"
#include "core/Settings.h"
#include "core/VaultFile.h"
#include "tests/support/FileSizeLimit.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

namespace apptest {

// Delivers posted events (the program's messages, deferred deletes) as the event loop would.
inline void Pump()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

inline std::string ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

inline bool WriteBytes(const QString& path, const std::string& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// The same for a path in the file system's bytes.
inline std::string ReadBytes(const std::string& path)
{
    return ReadBytes(QFile::decodeName(QByteArray::fromStdString(path)));
}

inline bool WriteBytes(const std::string& path, const std::string& bytes)
{
    return WriteBytes(QFile::decodeName(QByteArray::fromStdString(path)), bytes);
}

// The identity of a file: a save replaces the file, so its inode changes.
inline ino_t InodeOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A test ends by checking that the script answered everything as planned.
inline void ExpectNoProblems(const UiScript& script)
{
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join(QLatin1Char('\n')).toStdString();
}

// The script was asked for exactly one vault file, with the vault files' filter and extension.
inline void ExpectOneVaultFileChooser(const UiScript& script, UiScript::ChooserKind kind, const QString& initialName)
{
    ASSERT_EQ(script.Choosers().size(), 1u);
    const UiScript::ChooserRequest& request = script.Choosers().front();
    EXPECT_EQ(request.kind, kind);
    EXPECT_EQ(request.filter, QStringLiteral("Karvola Files (*.kvf)|*.kvf|All Files (*.*)|*.*||"));
    EXPECT_EQ(request.defaultExtension, QStringLiteral("kvf"));
    EXPECT_EQ(request.initialName, initialName);
}

// The texts of a dialog's labels.
// The texts of a dialog's labels as the user reads them (a buddy label's mnemonic marker gone).
inline QStringList LabelTexts(const CDialog& dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts.push_back(label->buddy() ? WithoutMnemonic(label->text()) : label->text());
    return texts;
}

// The items of a combo box, in the order it lists them.
inline QStringList ComboItems(const CDialog& dialog, int id)
{
    QStringList items;
    if (const auto* combo = dialog.GetDlgItemAs<QComboBox>(id)) {
        for (int i = 0; i < combo->count(); ++i)
            items.push_back(combo->itemText(i));
    }
    return items;
}

// The controls the keyboard reaches, in the order Tab visits them.
inline std::vector<int> TabOrder(const CDialog& dialog)
{
    std::vector<int> visited;
    for (QWidget* w = dialog.nextInFocusChain(); w && w != &dialog; w = w->nextInFocusChain()) {
        if (dialog.isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && dialog.GetDlgCtrlID(w) != IDC_STATIC)
            visited.push_back(dialog.GetDlgCtrlID(w));
    }
    return visited;
}

using testsupport::FileSizeLimit;

// What a category tree shows: root texts, each followed by its children's texts indented by
// two spaces.
inline QStringList TreeTexts(const CLeftView& tree)
{
    QStringList texts;
    const CCategoryTreeModel& model = *tree.Model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex root = model.index(row, 0);
        texts << root.data().toString();
        for (int child = 0; child < model.rowCount(root); ++child)
            texts << QStringLiteral("  ") + model.index(child, 0, root).data().toString();
    }
    return texts;
}

// Every test gets its own folder and its own settings store.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_settingsDir.isValid());
        qputenv("KARVOLA_REGISTRY", m_settingsDir.filePath(QStringLiteral("registry")).toLocal8Bit());
    }

    std::string Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)).toStdString(); }
    QString Dir() const { return m_dir.path(); }

    // A vault file holding text under password.
    std::string MakeVault(const char* name, const std::string& text, const std::string& password = "secret")
    {
        const std::string path = Path(name);
        EXPECT_TRUE(SaveDatabase(path, password, text));
        return path;
    }

    QTemporaryDir m_dir;          // vault files
    QTemporaryDir m_settingsDir;  // the settings store, apart from the vaults
};

// A logon entry's record text.
inline std::string Entry(const std::string& header, const std::string& description, const std::string& extra = {})
{
    return "<Header>" + header + "</Header><Description>" + description + "</Description>" + extra;
}

// A vault text of these records in saved form.
inline std::string VaultText(std::initializer_list<std::string> records)
{
    std::string text = "<Version>1.1</Version>";
    for (const std::string& record : records)
        text += "<Entry>" + record + "</Entry>";
    return text;
}

// The question a new vault password below Good draws before it is used (app/StrengthMeter.h):
// password as the dialog holds it (Windows-1252), the vault file's path as the file system has it.
inline QString WeakVaultPasswordQuestion(const std::string& password, const std::string& vaultPath)
{
    return QStringLiteral("This password is weak: %1. Use it anyway?")
        .arg(QString::fromStdString(StrengthText(RateVaultPassword(password, VaultTextEncoding::Cp1252, vaultPath))));
}

// A vault password no meter calls weak, for tests about other things.
inline const char* const kStrongVaultPassword = "orbit-kettle-mango-velvet-quiet-lantern";

}  // namespace apptest
