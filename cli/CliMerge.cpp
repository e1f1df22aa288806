// karvola-cli merge: another copy of a vault (a sync tool's conflict copy, a backup, the vault
// from another device) merged into it by core/VaultMerge.

#include "cli/CliCommandSets.h"
#include "cli/CliSupport.h"
#include "core/Clock.h"
#include "core/ConflictCopies.h"
#include "core/SecureWipe.h"
#include "core/VaultFile.h"
#include "core/VaultMerge.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {

// Printed for a wrong word count; the longer help text is the one registered in MergeCommands.
constexpr const char* kMergeUsage = "usage: karvola-cli merge [--dry-run] VAULT OTHER\n";

// Reads OTHER with the vault's password or, when that does not open it, with one asked for.
std::optional<std::string> ReadOther(CommandContext& ctx, const std::string& path, const std::string& vaultPassword,
                                     Secret& otherPassword)
{
    // The vault's password is tried first, and only a WrongPassword result leads to the prompt.
    // Any other result keeps the vault's password in otherPassword, so the caller always has a
    // password to write with. The key from this read is never returned.
    std::string text;
    std::unique_ptr<VaultKey> key;
    VaultRead read = ReadVaultFile(path, vaultPassword, text, key);
    if (read.result == VaultReadResult::WrongPassword) {
        ctx.err << path << " does not open with the vault's password.\n";
        if (!ReadPassword(ctx, "Password of the other vault: ", otherPassword))
            return std::nullopt;
        key.reset();
        read = ReadVaultFile(path, otherPassword.Value(), text, key);
    } else {
        otherPassword.Value() = vaultPassword;
    }
    if (!read.IsRead()) {
        ReportReadFailure(ctx, path, read);
        return std::nullopt;
    }
    return text;
}

// The steps run in this order: check both paths, ask for the password, lock (real merges only),
// read and decrypt the vault, refuse a legacy vault, read the other copy, merge, print, write. The
// lock is held in the optional until the function returns, so the vault cannot change between read
// and write.
int CommandMerge(CommandContext& ctx)
{
    if (ctx.call.words.size() != 2) {
        ctx.err << kMergeUsage;
        return kExitUsage;
    }
    const std::string& path = ctx.call.words[0];
    const std::string& otherPath = ctx.call.words[1];
    const bool dryRun = ctx.call.options.count("--dry-run") != 0;
    if (!CheckVault(ctx, path) || !CheckVault(ctx, otherPath))
        return kExitIo;
    Secret password;
    if (!ReadPassword(ctx, "Password: ", password))
        return kExitFailed;
    // A real merge holds the lock from reading the vault to writing it, as every writer does.
    std::optional<VaultFileLock> lock;
    if (!dryRun && !TakeVaultLock(ctx, path, lock))
        return kExitLocked;
    std::unique_ptr<VaultKey> key;
    VaultRead read;
    std::optional<std::string> vaultText = ReadVault(ctx, path, password.Value(), key, read);
    if (!vaultText)
        return read.result == VaultReadResult::FileError ? kExitIo : kExitWrongPassword;
    const DecryptedVault vault(std::move(*vaultText));
    // The format is known only once the vault has been read, so this refusal comes after
    // decryption; no file has been touched yet.
    if (read.format == VaultFormat::Legacy) {
        ctx.err << "karvola-cli: " << path
                << " is a legacy vault, which cannot hold what a merge records; strengthen it first with "
                   "'karvola-cli upgrade "
                << path << "'. Nothing was changed.\n";
        return kExitFailed;
    }
    Secret otherPassword;
    std::optional<std::string> otherText = ReadOther(ctx, otherPath, password.Value(), otherPassword);
    if (!otherText)
        return kExitWrongPassword;
    const DecryptedVault other(std::move(*otherText));

    VaultMergeResult merged = MergeVaultTexts(vault.Text(), other.Text(), Clock::Now());
    const DecryptedVault mergedText(std::move(merged.text));
    // Set before the change lines go through Shown, so their text is treated as UTF-8; the legacy
    // check above keeps every merged vault in the strong format.
    ctx.encoding = VaultTextEncoding::Utf8;
    for (const MergeChange& change : merged.changes)
        ctx.out << Shown(ctx, DescribeMergeChange(change)) << "\n";
    if (merged.passwordFromOther)
        ctx.out << "password: the other vault's password is newer and becomes the vault's\n";
    // When nothing changed, a successful run writes nothing, whether or not this is a dry run.
    if (!merged.changed) {
        ctx.err << "Nothing to merge: " << path << " holds everything " << otherPath
                << " holds. Nothing was written.\n";
        return kExitOk;
    }
    if (dryRun) {
        ctx.err << "Dry run: nothing was written.\n";
        return kExitOk;
    }
    std::unique_ptr<VaultKey> writeKey;
    // The newer password wins. With the other vault's password, a fresh key is derived from
    // figures at least as strong as both the vault key's and the configured ones. Otherwise the
    // key from reading the vault is reused.
    const std::string& writePassword = merged.passwordFromOther ? otherPassword.Value() : password.Value();
    if (merged.passwordFromOther)
        writeKey = NewVaultKey(writePassword, StrongerKdfFigures(key->Figures(), ConfiguredKdfFigures()));
    else
        writeKey = std::move(key);
    if (!writeKey) {
        ctx.err << "karvola-cli: not enough memory to derive the key; the vault was left as it was\n";
        return kExitFailed;
    }
    // The merged text is always written in Format2.
    if (const FileStatus saved = WriteVaultFile(path, writePassword, mergedText.Text(), VaultFormat::Format2, writeKey);
        !saved.IsOk()) {
        ReportWriteFailure(ctx, path, saved, true);
        return kExitIo;
    }
    ctx.err << "Merged " << merged.changes.size() << (merged.changes.size() == 1 ? " change" : " changes") << " into "
            << path << ".\n";
    return kExitOk;
}

}  // namespace

// Writes one line to err for each conflict copy found beside the vault, each with the merge
// command that would fold it in; it prints nothing when there are none.
void ReportConflictCopies(CommandContext& ctx, const std::string& path)
{
    const std::vector<ConflictCopy> copies = FindConflictCopies(path);
    for (const ConflictCopy& copy : copies) {
        ctx.err << "karvola-cli: a sync tool left a conflict copy of " << path << " beside it: " << copy.path
                << "; 'karvola-cli merge " << path << " " << copy.path << "' merges it\n";
    }
}

// --dry-run takes no value.
std::vector<Command> MergeCommands()
{
    return {
        {"merge",
         CommandMerge,
         {{"--dry-run", false}},
         "usage: karvola-cli merge [--dry-run] VAULT OTHER\n\n"
         "Merges OTHER, another copy of the same vault (a sync tool's conflict copy, a copy from\n"
         "another device), into VAULT and prints what changed, one line each: 'added:', 'updated:',\n"
         "'deleted:' and 'conflict copy:'. Entries are matched by their ids (by category and\n"
         "description where a vault has none). Where both changed an entry, the newer change wins\n"
         "and the other stays as a second entry marked '(conflict copy from ...)'; a deletion newer\n"
         "than the other side's change removes the entry. OTHER is read with VAULT's password, or\n"
         "with its own when that does not open it; the newer of the two passwords becomes VAULT's.\n"
         "With --dry-run nothing is written. VAULT must use the strong format.\n"
         "Example: karvola-cli merge --dry-run v.kvf \"v.sync-conflict-20261217-101500-ABCDEFG.kvf\"\n"},
    };
}
