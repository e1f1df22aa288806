// A second program writing a vault file beside the main window, for the tests of the window's
// protection against lost changes. It writes the way the two kinds of other writers do:
//
//   vault-sync-tool write PATH PASSWORD TEXT
//       as a file sync tool does: the new file is written beside the old one and renamed over
//       it, knowing nothing of any lock;
//   vault-sync-tool add-locked PATH PASSWORD CATEGORY COUNT
//       as karvola-cli does: COUNT times, under the vault's lock, reads the vault and writes it
//       back with one more entry "CATEGORY n" in CATEGORY.

#include "core/VaultFile.h"
#include "core/VaultFileGuard.h"
#include "core/VaultText.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

int WriteAsSyncTool(const std::string& path, const std::string& password, const std::string& text)
{
    const std::optional<std::string> bytes = EncryptVault(text, password);
    if (!bytes)
        return 1;
    std::string temp = FolderOfPath(path) + "/.sync-tool-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return 1;
    const bool written =
        ::write(fd, bytes->data(), bytes->size()) == static_cast<ssize_t>(bytes->size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return 1;
    }
    return 0;
}

int AddLocked(const std::string& path, const std::string& password, const std::string& category, int count)
{
    for (int i = 0; i < count; ++i) {
        const VaultFileLock lock(path, std::chrono::seconds(60));
        if (lock.Busy())
            return 1;
        std::string text = LoadDatabase(path, password);
        if (!IsVaultText(text))
            return 2;
        text += "<Entry><Header>" + category + "</Header><Description>" + category + " " + std::to_string(i) +
                "</Description></Entry>";
        if (!SaveDatabase(path, password, text))
            return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "write" && argc == 5)
        return WriteAsSyncTool(argv[2], argv[3], argv[4]);
    if (command == "add-locked" && argc == 6)
        return AddLocked(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    std::fprintf(stderr, "usage: vault-sync-tool write PATH PASSWORD TEXT | add-locked PATH PASSWORD CATEGORY COUNT\n");
    return 64;
}
