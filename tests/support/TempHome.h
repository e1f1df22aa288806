#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <utility>

namespace testsupport {

// A home folder of its own for the lifetime of the object: HOME, the XDG config, data, cache
// and runtime folders and the settings store file all point into a temporary folder, so that
// nothing reaches the real home folder or meets a running copy of the program. The environment
// is put back afterwards.
class TempHome {
public:
    TempHome()
    {
        if (!m_folder.isValid())
            return;
        const QDir root(m_folder.path());
        for (const char* folder : {"config", "data", "cache", "runtime"})
            root.mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        for (auto& [name, saved] : m_saved) {
            if (qEnvironmentVariableIsSet(name))
                saved = qgetenv(name);
        }
        Set("HOME", Home());
        Set("XDG_CONFIG_HOME", ConfigHome());
        Set("XDG_DATA_HOME", root.filePath(QStringLiteral("data")));
        Set("XDG_CACHE_HOME", root.filePath(QStringLiteral("cache")));
        Set("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("runtime")));
        Set("KARVOLA_REGISTRY", StorePath());
    }
    ~TempHome()
    {
        if (!m_folder.isValid())
            return;
        for (const auto& [name, saved] : m_saved) {
            if (saved)
                qputenv(name, *saved);
            else
                qunsetenv(name);
        }
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    bool IsValid() const { return m_folder.isValid(); }
    QString Home() const { return m_folder.path(); }
    QString ConfigHome() const { return m_folder.filePath(QStringLiteral("config")); }
    // Not yet there: the first write creates its folder.
    QString StorePath() const { return m_folder.filePath(QStringLiteral("store/registry")); }

private:
    static void Set(const char* name, const QString& value) { qputenv(name, QFile::encodeName(value)); }

    QTemporaryDir m_folder;
    std::array<std::pair<const char*, std::optional<QByteArray>>, 6> m_saved{{{"HOME", std::nullopt},
                                                                              {"XDG_CONFIG_HOME", std::nullopt},
                                                                              {"XDG_DATA_HOME", std::nullopt},
                                                                              {"XDG_CACHE_HOME", std::nullopt},
                                                                              {"XDG_RUNTIME_DIR", std::nullopt},
                                                                              {"KARVOLA_REGISTRY", std::nullopt}}};
};

// Gives each test its own home folder (TempHome).
class TempHomeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.IsValid()); }

    QString Home() const { return m_home.Home(); }
    QString ConfigHome() const { return m_home.ConfigHome(); }
    QString StorePath() const { return m_home.StorePath(); }

private:
    TempHome m_home;
};

}  // namespace testsupport
