#pragma once

// Helpers shared by the main program's tests: a fresh settings store and folder per test,
// vault files, and running posted events without a real event loop.

#include "core/Settings.h"
#include "core/VaultFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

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

// The identity of a file: a save replaces the file, so its inode changes.
inline ino_t InodeOf(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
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

}  // namespace apptest
