#pragma once

// What every karvola-cli command shares: its context, the exit codes, reading passwords and
// vaults, and saying why something failed. Each command set (cli/Cli*.cpp) builds on these.

#include "core/RecordList.h"
#include "core/SecureWipe.h"
#include "core/VaultFile.h"
#include "core/VaultFileGuard.h"
#include "core/VaultRecordReader.h"
#include "core/VaultTextEncoding.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class PasswordReader;

// Exit codes, documented in karvola-cli(1) and kept.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;    // not found, no match (older commands: any failure)
inline constexpr int kExitNotFound = 1;  // no such entry, category or match
inline constexpr int kExitUsage = 2;
inline constexpr int kExitWrongPassword = 3;  // wrong password or a damaged vault
inline constexpr int kExitLocked = 4;         // another writer holds the vault's lock
inline constexpr int kExitIo = 5;             // a file could not be read or written

// A decrypted vault text, kept only as long as the command needs it.
class DecryptedVault {
public:
    explicit DecryptedVault(std::string text) : m_text(std::move(text)) {}
    ~DecryptedVault() { SecureWipe(m_text); }
    DecryptedVault(const DecryptedVault&) = delete;
    DecryptedVault& operator=(const DecryptedVault&) = delete;
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// A password read for one command; wiped when the command is done with it.
class Secret {
public:
    Secret() = default;
    ~Secret() { SecureWipe(m_value); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    std::string& Value() { return m_value; }

private:
    std::string m_value;
};

// What one command was given: its positional words and the options it knows.
struct Invocation {
    std::vector<std::string> words;
    std::map<std::string, std::string> options;  // "--format" -> "csv", "--show-password" -> ""
    bool help = false;
};

struct CommandContext {
    Invocation& call;
    PasswordReader& passwords;
    std::ostream& out;
    std::ostream& err;
    bool outIsTerminal = false;
    // The exit code of the last failure a shared helper reported (ReportOpenFailure and the
    // others set it), for the command to return.
    int failure = kExitFailed;
    // The encoding of the vault text the command read, for what it shows of it.
    VaultTextEncoding encoding = VaultTextEncoding::Cp1252;
};

// Every command takes it: derive a key whose figures are above this user's own.
inline constexpr std::string_view kAllowSlowKeyOption = "--allow-slow-key";
// True, after saying why, when the format-2 vault at `path` asks for a costlier key than this
// user's settings give and --allow-slow-key was not given; the command then stops with
// kExitWrongPassword before any password is asked or any key derived.
bool RefusesSlowKey(CommandContext& ctx, const std::string& path);
// How commands derive keys: figures above the user's own are refused (and said so) unless
// --allow-slow-key was given, even when the file changed since RefusesSlowKey looked.
VaultKeyDeriver CliKeyDeriver(CommandContext& ctx, const std::string& path);

struct Command {
    std::string_view name;
    std::function<int(CommandContext&)> run;
    // Options the command takes; true when the option carries a value.
    std::map<std::string, bool> options;
    const char* help;
};

// Vault text of `encoding` as UTF-8.
std::string ToUtf8(std::string_view bytes, VaultTextEncoding encoding = VaultTextEncoding::Cp1252);
// Vault text for `out`: escaped where it is a terminal (TerminalText), else exactly as it is.
std::string Shown(const CommandContext& ctx, std::string_view bytes, bool lineBreaks = false);
bool ReadPassword(CommandContext& ctx, const char* prompt, Secret& into);
// Says why the vault at `path` cannot be opened.
void ReportOpenFailure(CommandContext& ctx, const std::string& path, const FileStatus& status);
// Checks that the file at `path` can be opened as a vault before any password is asked for;
// says why not when it cannot.
bool CheckVault(CommandContext& ctx, const std::string& path);
// Says that a write failed, why, and that nothing changed.
void ReportWriteFailure(CommandContext& ctx, const std::string& path, const FileStatus& status, bool existed);
// Says why the vault at `path` did not read as a vault.
void ReportReadFailure(CommandContext& ctx, const std::string& path, const VaultRead& read);
// Reads the vault at `path` with `password`; anything that is no vault is reported and gives
// nothing. `read` says what was found.
std::optional<std::string> ReadVault(CommandContext& ctx, const std::string& path, const std::string& password,
                                     std::unique_ptr<VaultKey>& key, VaultRead& read);
// Takes the writers' lock of the vault at `path`; says so and gives false when another writer
// keeps it.
bool TakeVaultLock(CommandContext& ctx, const std::string& path, std::optional<VaultFileLock>& lock);
// Says that another writer keeps the lock of the vault at `path` and nothing was changed.
void ReportBusy(CommandContext& ctx, const std::string& path);
// Reads the vault at `path` with a password from the user.
std::optional<std::string> OpenVault(CommandContext& ctx, const std::string& path);
// The record list of the vault at `path`, as the program shows it; nothing when the vault
// cannot be opened (already reported). The decrypted text is wiped once the list is built.
std::optional<RecordList> ReadRecordList(CommandContext& ctx, const std::string& path);

// The encoding of a vault text, by its text revision.
VaultTextEncoding VaultEncodingOf(std::string_view vaultText);
// Vault text as UTF-8, read in `encoding`.
std::string ToUtf8(std::string_view bytes, VaultTextEncoding encoding);
// A command-line word (UTF-8) as vault text in `encoding`; nothing when the encoding cannot
// hold it.
std::optional<std::string> FromArgument(std::string_view utf8, VaultTextEncoding encoding);
// The exit code of a vault that did not read.
int ExitCodeOf(const VaultRead& read);
