#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <utility>

// Gives a test its own HOME, XDG config folder and store file, so that no test
// touches the real home folder; the environment is put back afterwards.
class TempHomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        for (auto& [name, saved] : m_saved) {
            if (qEnvironmentVariableIsSet(name))
                saved = qgetenv(name);
        }
        qputenv("HOME", Home().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", ConfigHome().toLocal8Bit());
        qputenv("KARVOLA_REGISTRY", StorePath().toLocal8Bit());
    }

    void TearDown() override
    {
        for (const auto& [name, saved] : m_saved) {
            if (saved)
                qputenv(name, *saved);
            else
                qunsetenv(name);
        }
    }

    QString Home() const { return m_folder.path(); }
    QString ConfigHome() const { return m_folder.filePath(QStringLiteral("config")); }
    // Not yet there: the first write creates its folder.
    QString StorePath() const { return m_folder.filePath(QStringLiteral("store/registry")); }

private:
    QTemporaryDir m_folder;
    std::array<std::pair<const char*, std::optional<QByteArray>>, 3> m_saved{
        {{"HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}, {"KARVOLA_REGISTRY", std::nullopt}}};
};
