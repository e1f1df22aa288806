#include "cli/CliSupport.h"

#include "cli/CliJson.h"
#include "cli/CliTerminal.h"
#include "cli/TerminalText.h"
#include "core/Cp1252.h"
#include "core/VaultRevision.h"
#include "core/VaultTextEncoding.h"

#include <algorithm>
#include <cmath>
#include <ostream>

std::string ToUtf8(std::string_view bytes, VaultTextEncoding encoding)
{
    return VaultTextToUtf8(bytes, encoding);
}

// Vault text for `out`: escaped where it is a terminal (TerminalText), else exactly as it is.
std::string Shown(const CommandContext& ctx, std::string_view bytes, bool lineBreaks)
{
    return ctx.outIsTerminal ? TerminalText(bytes, lineBreaks, ctx.encoding) : ToUtf8(bytes, ctx.encoding);
}

bool ReadPassword(CommandContext& ctx, const char* prompt, Secret& into)
{
    std::string error;
    auto value = ctx.passwords.Read(prompt, error);
    if (!value) {
        ctx.err << "karvola-cli: " << error << "\n";
        ctx.failure = kExitUsage;
        return false;
    }
    into.Value() = std::move(*value);
    SecureWipe(*value);
    return true;
}

// Says why the vault at `path` cannot be opened.
void ReportOpenFailure(CommandContext& ctx, const std::string& path, const FileStatus& status)
{
    ctx.failure = kExitIo;
    switch (status.Problem()) {
    case FileProblem::Missing:
        ctx.err << "karvola-cli: no such file: " << path << "\n";
        break;
    case FileProblem::IsFolder:
        ctx.err << "karvola-cli: " << path << " is a folder, not a vault\n";
        break;
    default:
        ctx.err << "karvola-cli: cannot open " << path << ": " << status.Reason() << "\n";
        break;
    }
}

// Checks that the file at `path` can be opened as a vault before any password is asked
// for; says why not when it cannot.
bool CheckVault(CommandContext& ctx, const std::string& path)
{
    const FileStatus status = CheckVaultFile(path);
    if (!status.IsOk())
        ReportOpenFailure(ctx, path, status);
    return status.IsOk();
}

// Says that a write failed, why, and that nothing changed.
void ReportWriteFailure(CommandContext& ctx, const std::string& path, const FileStatus& status, bool existed)
{
    ctx.failure = kExitIo;
    ctx.err << "karvola-cli: cannot write " << path << ": " << status.Reason() << "; "
            << (existed ? "the vault was left as it was" : "no vault was created") << "\n";
}

// Says why the vault at `path` did not read as a vault.
void ReportReadFailure(CommandContext& ctx, const std::string& path, const VaultRead& read)
{
    ctx.failure = ExitCodeOf(read);
    switch (read.result) {
    case VaultReadResult::Read:
        break;
    case VaultReadResult::FileError:
        ReportOpenFailure(ctx, path, read.file);
        break;
    case VaultReadResult::WrongPassword:
        if (read.format == VaultFormat::Format2)
            ctx.err << "karvola-cli: wrong password, or the vault file was changed\n";
        else
            ctx.err << "karvola-cli: wrong password, or " << path << " is not a Karvola vault\n";
        break;
    case VaultReadResult::Damaged:
        ctx.err << "karvola-cli: " << path
                << " is damaged: its text was cut short or altered; nothing was read or written\n";
        break;
    case VaultReadResult::BadHeader:
        ctx.err << "karvola-cli: " << path
                << " is damaged: its header is cut short or names key figures no vault uses; no key was derived\n";
        break;
    case VaultReadResult::NoMemory:
        ctx.err << "karvola-cli: not enough memory to derive the key of " << path << "\n";
        break;
    case VaultReadResult::KeyDeclined:
        break;  // the deriver said why
    }
}

namespace {

void SaySlowKeyRefused(CommandContext& ctx, const std::string& path, KdfFigures figures)
{
    ctx.err << "karvola-cli: " << path << " asks for a key derived with " << figures.iterations << " iterations over "
            << figures.memoryKiB / 1024 << " MiB of memory, more than this computer's settings use (about "
            << std::lround(std::ceil(EstimatedDerivationSeconds(figures))) << " s or more); nothing was read. Give "
            << kAllowSlowKeyOption << " to derive it anyway, if you trust the file.\n";
    ctx.failure = kExitWrongPassword;
}

bool SlowKeyAllowed(const CommandContext& ctx)
{
    return ctx.call.options.count(std::string(kAllowSlowKeyOption)) != 0;
}

}  // namespace

bool RefusesSlowKey(CommandContext& ctx, const std::string& path)
{
    const std::optional<KdfFigures> figures = VaultFileKdfFigures(path);
    if (!figures || SlowKeyAllowed(ctx) || !KdfFiguresAboveConfigured(*figures))
        return false;
    SaySlowKeyRefused(ctx, path, *figures);
    return true;
}

VaultKeyDeriver CliKeyDeriver(CommandContext& ctx, const std::string& path)
{
    return [&ctx, path](std::string_view password, const VaultSalt& salt, KdfFigures figures, bool& declined) {
        declined = !SlowKeyAllowed(ctx) && KdfFiguresAboveConfigured(figures);
        if (declined) {
            SaySlowKeyRefused(ctx, path, figures);
            return std::unique_ptr<VaultKey>();
        }
        return VaultKey::Derive(password, salt, figures);
    };
}

// Reads the vault at `path` with `password`; anything that is no vault is reported and gives
// nothing. `read` says what was found.
std::optional<std::string> ReadVault(CommandContext& ctx, const std::string& path, const std::string& password,
                                     std::unique_ptr<VaultKey>& key, VaultRead& read)
{
    std::string text;
    read = ReadVaultFile(path, password, text, key, CliKeyDeriver(ctx, path));
    if (!read.IsRead()) {
        ReportReadFailure(ctx, path, read);
        return std::nullopt;
    }
    return text;
}

// Reads the vault at `path` with a password from the user. Anything that does not pass the
// version test is reported and gives nothing.
// Every command that writes a vault holds its lock from reading or checking the file to
// renaming the new one over it, as the window does; another writer holding it beyond a few
// seconds stops the command before anything is read or written.
bool TakeVaultLock(CommandContext& ctx, const std::string& path, std::optional<VaultFileLock>& lock)
{
    lock.emplace(path, VaultFileLock::kPatience);
    if (!lock->Busy())
        return true;
    ReportBusy(ctx, path);
    return false;
}

void ReportBusy(CommandContext& ctx, const std::string& path)
{
    ctx.err << "Error, another program is changing " << path << " (it holds the lock " << VaultLockPath(path)
            << "). Nothing was changed; try again when it has finished.\n";
    ctx.failure = kExitLocked;
}

namespace {

// The password of the vault at `path`, asked for once the file is known to open as a vault and
// its key figures pass; false when one of them fails (already said).
bool ReadVaultPassword(CommandContext& ctx, const std::string& path, Secret& password)
{
    return CheckVault(ctx, path) && !RefusesSlowKey(ctx, path) && ReadPassword(ctx, "Password: ", password);
}

}  // namespace

std::optional<std::string> OpenVault(CommandContext& ctx, const std::string& path)
{
    Secret password;
    if (!ReadVaultPassword(ctx, path, password))
        return std::nullopt;
    std::unique_ptr<VaultKey> key;
    VaultRead read;
    return ReadVault(ctx, path, password.Value(), key, read);
}

// The record list of the vault at `path`, as the program shows it; nothing when the vault
// cannot be opened (already reported). Read as the window reads it: a piece at a time, the
// records split out as the text is decrypted, never the whole text at once.
std::optional<RecordList> ReadRecordList(CommandContext& ctx, const std::string& path)
{
    Secret password;
    if (!ReadVaultPassword(ctx, path, password))
        return std::nullopt;
    std::unique_ptr<VaultKey> key;
    VaultRecords records;
    const VaultRead read = ReadVaultFileRecords(path, password.Value(), records, key, CliKeyDeriver(ctx, path));
    if (!read.IsRead()) {
        ReportReadFailure(ctx, path, read);
        return std::nullopt;
    }
    // The Version value tells the text's revision and encoding.
    ctx.encoding = VaultTextEncodingOf("<Version>" + records.version + "</Version>");
    return BuildRecordListFromRecords(std::move(records.records));
}

int ExitCodeOf(const VaultRead& read)
{
    switch (read.result) {
    case VaultReadResult::Read:
        return kExitOk;
    case VaultReadResult::WrongPassword:
    case VaultReadResult::Damaged:
    case VaultReadResult::BadHeader:
        return kExitWrongPassword;
    case VaultReadResult::KeyDeclined:
        return kExitWrongPassword;  // refused before any work, as --allow-slow-key says
    case VaultReadResult::FileError:
    case VaultReadResult::NoMemory:
        break;
    }
    return kExitIo;
}

// The revision that carries record ids holds UTF-8 and says so in its own Version value.
VaultTextEncoding VaultEncodingOf(std::string_view vaultText)
{
    return VaultTextEncodingOf(vaultText);
}

std::optional<std::string> FromArgument(std::string_view utf8, VaultTextEncoding encoding)
{
    if (encoding == VaultTextEncoding::Cp1252)
        return Utf8ToCp1252(utf8);
    if (!IsValidUtf8(utf8))
        return std::nullopt;
    return std::string(utf8);
}
