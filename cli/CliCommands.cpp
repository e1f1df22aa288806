/*
 * The command-line front end and its basic commands. RunCli answers help and version itself, looks
 * up the first word in the table that Commands() builds once, and lets ParseInvocation split the
 * remaining words into positional words and options before calling the command's run function with
 * a CommandContext. The basic commands either read the vault and print from its record list (ls,
 * show, export) or rewrite the file (create, passwd, upgrade). Each of the rewriting commands
 * reads its passwords first and then takes the vault lock, so its write happens under that lock.
 * Each command returns one of the exit statuses the usage text lists. Where a helper has already
 * reported a failure, the command returns ctx.failure.
 */
#include "cli/CliCommands.h"

#include "cli/CliCommandSets.h"
#include "cli/CliEntryName.h"
#include "cli/CliJson.h"
#include "cli/CliSupport.h"
#include "cli/CliTerminal.h"
#include "cli/TerminalText.h"
#include "core/Clock.h"
#include "core/Cp1252.h"
#include "core/EntryFields.h"
#include "core/Expiry.h"
#include "core/LegacyCopies.h"
#include "core/PasswordStrength.h"
#include "core/RecordList.h"
#include "core/SecureWipe.h"
#include "core/VaultFile.h"
#include "core/VaultFileGuard.h"
#include "core/VaultPassword.h"
#include "core/VaultRevision.h"
#include "core/VaultText.h"
#include "core/Version.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

namespace {

// Goes to standard output when help is asked for with exit 0. Goes to standard error with exit 2
// when no command or an unknown command is given.
constexpr const char* kUsage =
    "usage: karvola-cli COMMAND [OPTIONS] VAULT ...\n"
    "\n"
    "Commands:\n"
    "  ls VAULT                        list categories and entries\n"
    "  show VAULT ENTRY                show one entry's fields\n"
    "  export VAULT --format csv       write every entry as CSV to standard output\n"
    "  create VAULT                    create a new vault\n"
    "  passwd VAULT                    give a vault a new password\n"
    "  upgrade [--keep-legacy] VAULT   rewrite a legacy vault in the strong format\n"
    "  add VAULT --category C --description D   add a logon entry\n"
    "  add-card VAULT --category C --description D   add a credit card entry\n"
    "  edit VAULT ENTRY                change the fields given of one entry\n"
    "  rm VAULT ENTRY                  remove one entry\n"
    "  rmcat VAULT CATEGORY            remove a category\n"
    "  mv VAULT ENTRY CATEGORY         move an entry into another category\n"
    "  rename-cat VAULT OLD NEW        rename a category\n"
    "  generate                        print a random password\n"
    "  clip VAULT ENTRY                copy a field to the clipboard for a few seconds\n"
    "  search VAULT TERMS...           find entries as the window's search box does\n"
    "  import VAULT FILE               bring in entries from a browser's or manager's export\n"
    "  report [--json] VAULT           list weak, reused and expiring passwords\n"
    "  merge VAULT OTHER [--dry-run]   merge another copy of the vault into it\n"
    "\n"
    "'karvola-cli COMMAND --help' describes one command; 'karvola-cli --version' prints the\n"
    "version.\n"
    "Passwords are read from the terminal without echo or, when standard input is not a\n"
    "terminal, one per line.\n"
    "ENTRY is CATEGORY/DESCRIPTION (letter case ignored) or an entry's record id.\n"
    "Exit status: 0 done, 1 not found or no match, 2 usage, 3 wrong password or damaged vault,\n"
    "4 locked by another writer, 5 I/O error.\n"
    "A vault whose key asks for more work or memory than this computer's settings use is\n"
    "refused (exit status 3) unless --allow-slow-key is given.\n";

// The record list of the vault at `path` and the encoding of its text; nothing when the vault
// cannot be opened (already reported, ctx.failure set).
std::optional<RecordList> ReadListOf(CommandContext& ctx, const std::string& path, VaultTextEncoding& encoding)
{
    // The window's open pipeline: read a piece at a time, the tag verified before any record.
    auto list = ReadRecordList(ctx, path);
    // Only a successful read overwrites the caller's encoding with ctx.encoding. On failure the
    // caller keeps the value it set beforehand, which is Cp1252 in ls and show.
    if (list)
        encoding = ctx.encoding;
    return list;
}

bool WantsSecrets(const CommandContext& ctx)
{
    // show accepts both names. ls lists only --show-secrets in its option table, and
    // ParseInvocation refuses unknown options, so for ls only that name can get here.
    return ctx.call.options.count("--show-secrets") != 0 || ctx.call.options.count("--show-password") != 0;
}

// A new vault password below Good is refused unless --weak-password-ok says to use it (then
// silently: the user has answered the question already). The refusal is a refused value (exit
// 2), as a mismatched or empty password is.
bool RefuseWeakVaultPassword(CommandContext& ctx, const std::string& password, const std::string& path)
{
    // The rating always uses Cp1252, whatever format the vault has or will have. The path is
    // passed along so the vault's file name can count as a weak word, as the create help
    // describes.
    const PasswordStrength strength = RateVaultPassword(password, VaultTextEncoding::Cp1252, path);
    // A false return means the password may be used. A true return means the refusal has been
    // printed and the caller exits with kExitUsage.
    if (!NeedsWeakPasswordConfirmation(strength) || ctx.call.options.count("--weak-password-ok") != 0)
        return false;
    ctx.err << "Error, this password is weak: " << StrengthText(strength)
            << ". Choose a stronger one, or give --weak-password-ok to use it anyway.\n";
    return true;
}

// Shared by create --legacy and by passwd on a legacy vault when the new password holds characters
// that Windows-1252 cannot store.
constexpr const char* kLegacyPasswordText =
    "Error, a legacy vault holds Western European characters only, and so does its password. "
    "'karvola-cli upgrade VAULT' strengthens the vault to hold any text.\n";

int CommandList(CommandContext& ctx)
{
    // Options are never counted here: ParseInvocation moves them into call.options, so "ls --json
    // v.kvf" still has exactly one word.
    if (ctx.call.words.size() != 1) {
        ctx.err << "usage: karvola-cli ls [--json [--show-secrets]] VAULT\n";
        return kExitUsage;
    }
    VaultTextEncoding encoding = VaultTextEncoding::Cp1252;
    const auto list = ReadListOf(ctx, ctx.call.words[0], encoding);
    if (!list)
        return ctx.failure;
    // Conflict copies are reported on standard error before anything is written, so standard
    // output holds only the listing or the JSON.
    ReportConflictCopies(ctx, ctx.call.words[0]);
    if (ctx.call.options.count("--json") != 0) {
        // Views into list->records stay valid while the list lives, which covers the write below.
        // They follow the categories and then each category's entries, which is the program's
        // display order rather than the order of the records in the file.
        std::vector<std::string_view> entries;
        for (const auto& category : list->categories) {
            for (const auto& entry : category.entries)
                entries.push_back(list->records[entry.record]);
        }
        WriteEntriesJson(ctx.out, entries, encoding, WantsSecrets(ctx));
        return kExitOk;
    }
    for (const auto& category : list->categories) {
        ctx.out << Shown(ctx, category.name) << "\n";
        for (const auto& entry : category.entries) {
            ctx.out << "  " << Shown(ctx, GetTagValue(list->records[entry.record], Tag::Description));
            // The expired flag comes from the record list, so ls does no date work of its own.
            if (entry.expired)
                ctx.out << "  [password expired]";
            ctx.out << "\n";
        }
    }
    return kExitOk;
}

void PrintField(std::ostream& out, std::string_view label, const std::string& value)
{
    // Labels are padded to 20 columns. "Password" (8 characters) gets 12 spaces. A label of 20 or
    // more characters still gets one space, so it never runs into its value.
    constexpr std::size_t kLabelWidth = 20;
    std::string pad(kLabelWidth > label.size() ? kLabelWidth - label.size() : 1, ' ');
    out << label << pad;
    // Continuation lines of a multi-line value line up under the first.
    for (const char c : value) {
        // Carriage returns are dropped, so a value stored with CRLF line ends prints one line per
        // LF.
        if (c == '\r')
            continue;
        out << c;
        if (c == '\n')
            out << std::string(kLabelWidth, ' ');
    }
    // A value that ends in a newline leaves a line of 20 spaces before this final newline.
    out << "\n";
}

// Prints an entry's fields as the detail view shows them. Secret fields are hidden unless
// showSecrets.
void PrintEntry(CommandContext& ctx, const std::string& record, bool showSecrets)
{
    // The kind selects which rows of kEntryDisplayFields apply. Rows marked EntryKind::Any apply
    // to every entry.
    const EntryKind kind = EntryKindOf(record);
    const std::string hidden = "(hidden, --show-secrets shows it)";
    for (const EntryDisplayField& field : kEntryDisplayFields) {
        if (field.kind != EntryKind::Any && field.kind != kind)
            continue;
        // The order of the branches matters. The expiry and the previous password always print,
        // even when empty. A card's empty fields are skipped before the secret check, so an empty
        // card number is not shown as hidden. A logon's empty password is still shown as hidden.
        std::string value = Shown(ctx, GetTagValue(record, field.tag), true);
        if (field.tag == Tag::Expires) {
            // ExpiryDisplayText needs an out parameter for the expired flag, but PrintEntry does
            // not use it.
            bool expired = false;
            // The expiry is re-read from the raw tag, because ExpiryDisplayText formats the stored
            // value rather than the terminal text.
            value = ExpiryDisplayText(GetTagValue(record, Tag::Expires), expired);
        } else if (field.tag == Tag::PasswordOld && value.empty()) {
            value = kNoPreviousPasswordText;
        } else if (value.empty() && kind == EntryKind::CreditCard) {
            continue;  // a card's empty fields are not shown
        } else if (field.secret && !showSecrets) {
            // The secret is wiped before the placeholder replaces it, so its bytes are overwritten
            // and not simply released.
            SecureWipe(value);
            value = hidden;
        }
        PrintField(ctx.out, field.label, value);
        // Every printed value is wiped afterwards, including the ones that are not secret.
        SecureWipe(value);
    }
}

int CommandShow(CommandContext& ctx)
{
    if (ctx.call.words.size() != 2) {
        ctx.err << "usage: karvola-cli show [--show-secrets] [--json] VAULT ENTRY\n";
        return kExitUsage;
    }
    VaultTextEncoding encoding = VaultTextEncoding::Cp1252;
    const auto list = ReadListOf(ctx, ctx.call.words[0], encoding);
    if (!list)
        return ctx.failure;
    ReportConflictCopies(ctx, ctx.call.words[0]);
    // ResolveEntry reports a missing or ambiguous name itself. An empty result only means the
    // command should return ctx.failure.
    const std::optional<std::size_t> index = ResolveEntry(ctx, list->records, ctx.call.words[1], encoding, true);
    if (!index)
        return ctx.failure;
    if (ctx.call.options.count("--json") != 0) {
        WriteEntryJson(ctx.out, list->records[*index], encoding, WantsSecrets(ctx));
        // The single object is ended with a newline, so the output is one complete line.
        ctx.out << "\n";
        return kExitOk;
    }
    PrintEntry(ctx, list->records[*index], WantsSecrets(ctx));
    return kExitOk;
}

// The CSV encoding --encoding names, UTF-8 when none; nothing when it names no known one.
std::optional<CsvEncoding> CsvEncodingOption(CommandContext& ctx)
{
    const auto option = ctx.call.options.find("--encoding");
    // The comparison is exact. "utf-8" or no option gives UTF-8, while "UTF-8" is reported as
    // unknown.
    if (option == ctx.call.options.end() || option->second == "utf-8")
        return CsvEncoding::Utf8;
    if (option->second == "windows-1252")
        return CsvEncoding::Windows1252;
    ctx.err << "karvola-cli: unknown encoding '" << option->second << "' (known: utf-8, windows-1252)\n";
    // An empty result makes export exit with the usage status.
    return std::nullopt;
}

// Names the entries Windows-1252 cannot hold and their fields, never their values.
void ReportUnstorableCsv(CommandContext& ctx, const CsvExportResult& result)
{
    ctx.err << "karvola-cli: Windows-1252 holds Western European characters only, and these entries hold "
               "others; nothing was exported (--encoding utf-8 keeps every character):\n";
    for (const auto& entry : result.unstorable) {
        // Each line names one entry and its tags, never their values. An entry with two unstorable
        // tags prints as "  Description: A, B".
        ctx.err << "  " << TerminalText(entry.description, false, VaultTextEncoding::Utf8) << ":";
        for (std::size_t i = 0; i < entry.tags.size(); ++i)
            ctx.err << (i ? ", " : " ") << entry.tags[i];
        ctx.err << "\n";
    }
}

int CommandExport(CommandContext& ctx)
{
    if (ctx.call.words.size() != 1) {
        ctx.err << "usage: karvola-cli export VAULT --format csv [--encoding utf-8|windows-1252]\n";
        return kExitUsage;
    }
    const auto format = ctx.call.options.find("--format");
    // Without --format, CSV is assumed. Only some other format name is refused.
    if (format != ctx.call.options.end() && format->second != "csv") {
        ctx.err << "karvola-cli: unknown export format '" << format->second << "' (known: csv)\n";
        return kExitUsage;
    }
    // The encoding is checked before the vault is read, so a bad --encoding fails before anything
    // is opened.
    const auto encoding = CsvEncodingOption(ctx);
    if (!encoding)
        return kExitUsage;
    const auto list = ReadRecordList(ctx, ctx.call.words[0]);
    if (!list)
        return ctx.failure;

    // ctx.encoding is the encoding of the vault text. *encoding is the encoding the CSV is written
    // in.
    const CsvExportResult result = WriteEntriesCsv(ctx.out, list->records, ctx.encoding, *encoding);
    if (!result.written) {
        ReportUnstorableCsv(ctx, result);
        // Nothing has been written when result.written is false, so standard output stays empty.
        return kExitFailed;
    }
    return kExitOk;
}

int CommandCreate(CommandContext& ctx)
{
    if (ctx.call.words.size() != 1) {
        ctx.err << "usage: karvola-cli create [--no-default-categories] [--legacy] [--weak-password-ok] VAULT\n";
        return kExitUsage;
    }
    const std::string& path = ctx.call.words[0];
    // Existence is checked twice: here, before any password is asked for, and again once the lock
    // is held.
    if (FileExists(path)) {
        ctx.err << "karvola-cli: " << path << " already exists; it is not replaced\n";
        return kExitFailed;
    }
    Secret password;
    Secret again;
    if (!ReadPassword(ctx, "New password: ", password))
        return ctx.failure;
    // From a pipe, the single line is copied into again, so the match check below passes by
    // construction.
    if (ctx.passwords.IsTerminal()) {
        if (!ReadPassword(ctx, "Repeat password: ", again))
            return ctx.failure;
    } else {
        again.Value() = password.Value();
    }
    // The checks run in order: match, then emptiness, then strength. Two matching empty lines are
    // therefore reported as empty, not as weak.
    if (password.Value() != again.Value()) {
        ctx.err << "Error, passwords do not match. Please re-enter passwords.\n";
        return kExitUsage;
    }
    if (password.Value().empty()) {
        ctx.err << "Error, passwords cannot be empty\n";
        return kExitUsage;
    }
    if (RefuseWeakVaultPassword(ctx, password.Value(), path))
        return kExitUsage;
    // Missing parent folders are created before the lock is taken.
    const std::string folder = FolderOfPath(path);
    if (!folder.empty() && !FolderExists(folder))
        CreateFolderPath(folder);
    // The lock lives in this optional until the command returns, so the second existence check and
    // the write both happen under it.
    std::optional<VaultFileLock> lock;
    if (!TakeVaultLock(ctx, path, lock))
        return ctx.failure;
    // Made by someone else while the password was typed: still not replaced.
    if (FileExists(path)) {
        ctx.err << "karvola-cli: " << path << " already exists; it is not replaced\n";
        return kExitFailed;
    }
    const bool withCategories = ctx.call.options.count("--no-default-categories") == 0;
    const bool legacy = ctx.call.options.count("--legacy") != 0;
    // A legacy vault's password must convert from UTF-8 to Windows-1252. If it cannot, the command
    // exits with status 1 and nothing is written.
    if (legacy && !Utf8ToCp1252(PasswordAsUtf8(password.Value()))) {
        ctx.err << kLegacyPasswordText;
        return kExitFailed;
    }
    // This is only a warning, and the vault is still created. Two passwords that differ only after
    // byte 32 open the same legacy vault.
    if (legacy)
        ctx.err << "Warning: a legacy vault uses only the first 32 bytes of its password; any further characters "
                   "do not count.\n";
    std::unique_ptr<VaultKey> key;
    // A format-2 vault starts in the UTF-8 revision; a legacy one stays Windows-1252.
    std::string text = MakeNewVaultText(withCategories);
    if (!legacy)
        text = ConvertVaultTextToUtf8Revision(text);
    if (const FileStatus saved =
            WriteVaultFile(path, password.Value(), text, legacy ? VaultFormat::Legacy : VaultFormat::Format2, key);
        !saved.IsOk()) {
        // The short message comes first, then ReportWriteFailure adds the details and sets the
        // status returned below.
        ctx.err << "Error, failed to save database... " << path << "\n";
        ReportWriteFailure(ctx, path, saved, false);
        return ctx.failure;
    }
    ctx.err << "Database created. Write the password down and keep it somewhere safe.\n";
    return kExitOk;
}

int CommandPasswd(CommandContext& ctx)
{
    if (ctx.call.words.size() != 1) {
        ctx.err << "usage: karvola-cli passwd [--weak-password-ok] VAULT\n";
        return kExitUsage;
    }
    const std::string& path = ctx.call.words[0];
    // The vault check and the slow-key refusal (exit 3) come before any password is read, so a
    // refused vault costs the user no typing.
    if (!CheckVault(ctx, path))
        return ctx.failure;
    if (RefusesSlowKey(ctx, path))
        return kExitWrongPassword;
    Secret current;
    Secret fresh;
    Secret again;
    // All three passwords are read before anything is compared. From standard input, three lines
    // are always consumed whenever the reads succeed.
    if (!ReadPassword(ctx, "Current password: ", current) || !ReadPassword(ctx, "New password: ", fresh) ||
        !ReadPassword(ctx, "Repeat new password: ", again))
        return ctx.failure;
    if (fresh.Value() != again.Value()) {
        ctx.err << "Error, new passwords do not match. Please try again.\n";
        return kExitUsage;
    }
    if (fresh.Value().empty()) {
        ctx.err << "Error, passwords cannot be empty\n";
        return kExitUsage;
    }
    // Strength is judged before the current password is verified. A weak new password is refused
    // even when the current one is wrong.
    if (RefuseWeakVaultPassword(ctx, fresh.Value(), path))
        return kExitUsage;
    std::optional<VaultFileLock> lock;
    if (!TakeVaultLock(ctx, path, lock))
        return ctx.failure;
    std::string text;
    std::unique_ptr<VaultKey> key;
    // The read happens under the lock, so no other writer can change the file between this read
    // and the write below.
    const VaultRead read = ReadVaultFile(path, current.Value(), text, key, CliKeyDeriver(ctx, path));
    if (read.result == VaultReadResult::FileError) {
        ReportOpenFailure(ctx, path, read.file);
        return ctx.failure;
    }
    // The text is moved into the DecryptedVault right after the read, before the result is
    // checked, so every return below leaves it in that holder.
    const DecryptedVault vault(std::move(text));
    if (read.result == VaultReadResult::WrongPassword) {
        ctx.err << "Error, database password incorrect, please try again.\n";
        return kExitWrongPassword;
    }
    if (!read.IsRead()) {
        ReportReadFailure(ctx, path, read);
        return ctx.failure;
    }
    // A legacy vault's new password is checked for Windows-1252 only after the current password
    // has proved right.
    if (read.format == VaultFormat::Legacy && !Utf8ToCp1252(PasswordAsUtf8(fresh.Value()))) {
        ctx.err << kLegacyPasswordText;
        return kExitFailed;
    }
    // The vault keeps its format; a format-2 vault gets a new salt, with figures no weaker
    // than it had, its text the UTF-8 revision and the time of the change, which a merge with
    // a copy under the old password goes by.
    std::unique_ptr<VaultKey> freshKey;
    std::string marked;
    if (read.format == VaultFormat::Format2) {
        // The text is first converted to the UTF-8 revision and then stamped with the current
        // time.
        marked = MarkPasswordChanged(ConvertVaultTextToUtf8Revision(vault.Text()), Clock::Now());
        // The new figures are the stronger of the old key's and the configured ones. This relies
        // on the read having filled key for a format-2 vault.
        freshKey = NewVaultKey(fresh.Value(), StrongerKdfFigures(key->Figures(), ConfiguredKdfFigures()));
        if (!freshKey) {
            ctx.err << "karvola-cli: not enough memory to derive the new key; the vault was left as it was\n";
            return kExitIo;
        }
    }
    // A legacy vault is written with its text unchanged and with freshKey still empty. A format-2
    // vault is written with the marked text.
    const DecryptedVault written(read.format == VaultFormat::Format2 ? std::move(marked) : vault.Text());
    if (const FileStatus saved = WriteVaultFile(path, fresh.Value(), written.Text(), read.format, freshKey);
        !saved.IsOk()) {
        ctx.err << "Error saving new password.\n";
        ReportWriteFailure(ctx, path, saved, true);
        return ctx.failure;
    }
    ctx.err << "New password saved OK\n";
    return kExitOk;
}

// After an upgrade: the legacy copy is as weak as the vault was. It is deleted once the strong
// vault has read back with the password, unless keepLegacy; older weak copies are named.
int ReportLegacyCopy(CommandContext& ctx, const std::string& path, const std::string& keptCopy,
                     const std::string& password, std::unique_ptr<VaultKey>& key, bool keepLegacy)
{
    // Older legacy copies are named first, whatever happens to the copy kept by this upgrade.
    for (const std::string& older : EarlierLegacyCopies(path, keptCopy, password))
        ctx.err << "Warning: " << older << " is an older copy of the vault in the legacy format, as weak as before.\n";
    // If the strong vault cannot be read back, the copy stays in place and the command exits with
    // the wrong-password status.
    if (!ReadsBackStrong(path, password, key)) {
        ctx.err << "karvola-cli: " << path << " does not read back as a strong vault; the legacy file was kept as "
                << keptCopy << "\n";
        return kExitWrongPassword;
    }
    if (keepLegacy) {
        ctx.err << "The legacy file was kept as " << keptCopy
                << ". It is as weak as before: whoever gets it can still try passwords against it as fast as "
                   "ever. Delete it when you no longer need it.\n";
        return kExitOk;
    }
    // The copy is deleted only after the read-back succeeded and only without --keep-legacy. If
    // the deletion fails, the command exits with the I/O status and the user is told to delete it.
    if (const FileStatus deleted = DeleteLegacyCopy(keptCopy); !deleted.IsOk()) {
        ctx.err << "karvola-cli: cannot delete the legacy copy " << keptCopy << ": " << deleted.Reason()
                << "; delete it yourself, it is as weak as before\n";
        return kExitIo;
    }
    ctx.err << "The legacy copy was deleted once the strong vault had read back with the password.\n";
    return kExitOk;
}

int CommandUpgrade(CommandContext& ctx)
{
    if (ctx.call.words.size() != 1) {
        ctx.err << "usage: karvola-cli upgrade [--keep-legacy] VAULT\n";
        return kExitUsage;
    }
    const bool keepLegacy = ctx.call.options.count("--keep-legacy") != 0;
    const std::string& path = ctx.call.words[0];
    if (!CheckVault(ctx, path))
        return ctx.failure;
    Secret password;
    if (!ReadPassword(ctx, "Password: ", password))
        return ctx.failure;
    std::optional<VaultFileLock> lock;
    if (!TakeVaultLock(ctx, path, lock))
        return ctx.failure;
    std::unique_ptr<VaultKey> key;
    // The key is passed in for the upgrade to fill. ReportLegacyCopy then uses it in its
    // read-back.
    const VaultUpgrade upgrade = UpgradeVaultFile(path, password.Value(), key);
    switch (upgrade.outcome) {
    case UpgradeOutcome::Upgraded:
        ctx.err << "Vault encryption strengthened. Older programs can no longer open " << path << ".\n";
        return ReportLegacyCopy(ctx, path, upgrade.backupPath, password.Value(), key, keepLegacy);
    case UpgradeOutcome::AlreadyStrong:
        ctx.err << path << " already uses the strong format; nothing was changed.\n";
        return kExitOk;
    case UpgradeOutcome::ReadFailed:
        ReportReadFailure(ctx, path, upgrade.read);
        return ctx.failure;
    // A failed backup comes before any write, so the legacy vault is untouched.
    case UpgradeOutcome::BackupFailed:
        ctx.err << "karvola-cli: cannot keep a copy of the legacy file beside " << path << ": " << upgrade.file.Reason()
                << "; the vault was left as it was\n";
        return kExitIo;
    case UpgradeOutcome::WriteFailed:
        ReportWriteFailure(ctx, path, upgrade.file, true);
        return ctx.failure;
    }
    // Reached only for an outcome outside the enumerators handled above.
    return kExitFailed;
}

std::vector<Command> BasicCommands()
{
    // Each entry gives a name, a run function, an option table and the help text. The option table
    // maps each option to whether it takes a value, as ParseInvocation reads it.
    return {
        {"ls",
         CommandList,
         {{"--json", false}, {"--show-secrets", false}},
         "usage: karvola-cli ls [--json [--show-secrets]] VAULT\n\n"
         "Lists the vault's categories in the order the program shows them, each followed by its\n"
         "entries' descriptions, indented. An entry whose password has expired is marked\n"
         "'[password expired]'. The vault is only read, never written.\n"
         "--json writes {\"entries\":[...]} instead, every entry in that order as one JSON object in\n"
         "UTF-8 (the shape is described under JSON below); the secret fields only with --show-secrets.\n"
         "Example: karvola-cli ls --json v.kvf | python3 -m json.tool\n"},
        {"show",
         CommandShow,
         {{"--show-password", false}, {"--show-secrets", false}, {"--json", false}},
         "usage: karvola-cli show [--show-secrets] [--json] VAULT ENTRY\n\n"
         "Shows the fields of one entry. ENTRY is CATEGORY/DESCRIPTION (letter case ignored), the\n"
         "entry's record id, or its description alone; a name that fits several entries is refused\n"
         "with each of them listed. The secret fields stay hidden unless --show-secrets (or its older\n"
         "name --show-password) is given: the password and the previous password of a logon, the\n"
         "card number and the verification number of a credit card. --json writes the entry as one\n"
         "JSON object. The vault is only read.\n"
         "Example: karvola-cli show --json v.kvf 'Web sites/Forum'\n"},
        {"export",
         CommandExport,
         {{"--format", true}, {"--encoding", true}},
         "usage: karvola-cli export VAULT --format csv [--encoding utf-8|windows-1252]\n\n"
         "Writes every entry as RFC 4180 CSV (UTF-8) to standard output: a header row of the field\n"
         "tags, then one row per entry in the order the program shows them. The output holds the\n"
         "passwords in the clear: keep it safe. The vault is only read. The expiry is written as a\n"
         "date, YYYY-MM-DD. --encoding windows-1252 writes Windows-1252 instead, for programs that\n"
         "read nothing else; when an entry holds characters outside it, nothing is written and the\n"
         "entries and fields are named.\n"
         "Example: karvola-cli export v.kvf --format csv > entries.csv\n"},
        {"create",
         CommandCreate,
         {{"--no-default-categories", false}, {"--legacy", false}, {"--weak-password-ok", false}},
         "usage: karvola-cli create [--no-default-categories] [--legacy] [--weak-password-ok] VAULT\n\n"
         "Creates a new vault, with the categories 'Email accounts', 'Web sites' and 'Credit Cards'\n"
         "unless --no-default-categories is given. An existing file is never replaced. On a\n"
         "terminal the password is asked twice; otherwise one line is read.\n"
         "The vault is written in the strong format (an Argon2id key, authenticated encryption).\n"
         "--legacy writes the older, weaker format instead, for vaults shared with older programs;\n"
         "it uses only the first 32 bytes of the password.\n"
         "A password rated below Good (under 75 bits, as zxcvbn estimates it with the vault's file\n"
         "name counted as weak) is refused with exit status 2 unless --weak-password-ok is given.\n\n"
         "Example: echo \"$VAULT_PW\" | karvola-cli create --no-default-categories v.kvf\n"},
        {"passwd",
         CommandPasswd,
         {{"--weak-password-ok", false}},
         "usage: karvola-cli passwd [--weak-password-ok] VAULT\n\n"
         "Gives the vault a new password. Reads the current password, then the new one twice\n"
         "(from the terminal, or three lines of standard input). With a wrong current password\n"
         "the file is left as it was. The vault keeps its format.\n"
         "A new password rated below Good is refused with exit status 2, the file left as it was,\n"
         "unless --weak-password-ok is given.\n\n"
         "Example: printf '%s\\n%s\\n%s\\n' \"$OLD\" \"$NEW\" \"$NEW\" | karvola-cli passwd v.kvf\n"},
        {"upgrade",
         CommandUpgrade,
         {{"--keep-legacy", false}},
         "usage: karvola-cli upgrade [--keep-legacy] VAULT\n\n"
         "Rewrites a legacy vault in the strong format, under the same password. A copy of the\n"
         "legacy file is kept beside it first, as VAULT.legacy, and deleted once the strong vault\n"
         "has read back with the password; --keep-legacy keeps it (it is as weak as before).\n"
         "Older copies in the legacy format found beside it are named. Older programs can no\n"
         "longer open the vault afterwards.\n\n"
         "Example: karvola-cli upgrade v.kvf\n"},
    };
}

// Every command RunCli knows: the basic ones, then each further set (cli/CliCommandSets.h).
const std::vector<Command>& Commands()
{
    // The table is built on the first call and shared afterwards: the basic commands first, then
    // each set in this order. RunCli takes the first command whose name matches, so a name
    // repeated in a later set would never run.
    static const std::vector<Command> commands = [] {
        std::vector<Command> all = BasicCommands();
        for (auto set : {WriteCommands, GenerateCommands, ClipCommands, SearchCommands, ImportCommands, ReportCommands,
                         MergeCommands}) {
            std::vector<Command> more = set();
            all.insert(all.end(), more.begin(), more.end());
        }
        return all;
    }();
    return commands;
}

// Splits the words after the command name into positional words and known options.
bool ParseInvocation(const Command& command, const std::vector<std::string>& args, Invocation& call, std::ostream& err)
{
    // The loop starts at 1 because args[0] is the command name, which RunCli has already matched.
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        // A lone "-" and any word without a leading dash are positional. After "--", every word is
        // positional: "rm v.kvf -- -odd" gives the words v.kvf and -odd.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            call.words.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help" || word == "-h") {
            // Parsing goes on after --help, so an unknown option later in the line still fails and
            // the help goes to standard error.
            call.help = true;
        } else {
            std::string name = word;
            std::string value;
            // "--field=user" splits into the name "--field" and the value "user". "--field=" gives
            // an empty value and does not consume the next word.
            const auto equals = word.find('=');
            if (equals != std::string::npos) {
                name = word.substr(0, equals);
                value = word.substr(equals + 1);
            }
            // kAllowSlowKeyOption is accepted by every command, but only in its bare form. With
            // "=" it falls through to the command's own table.
            if (name == kAllowSlowKeyOption && equals == std::string::npos) {
                call.options[name] = std::string();  // every command takes it
                continue;
            }
            const auto known = command.options.find(name);
            if (known == command.options.end()) {
                err << "karvola-cli " << command.name << ": unknown option '" << name << "'\n";
                return false;
            }
            // An option that takes a value and has no "=" consumes the next word, even one with a
            // leading dash: "--seconds -5" takes "-5". An option that takes no value but is
            // written with "=" keeps the text after the "=".
            if (known->second && equals == std::string::npos) {
                if (i + 1 >= args.size()) {
                    err << "karvola-cli " << command.name << ": " << name << " needs a value\n";
                    return false;
                }
                value = args[++i];
            }
            // A repeated option keeps its last value.
            call.options[name] = value;
        }
    }
    return true;
}

}  // namespace

std::vector<std::string> CliCommandNames()
{
    // Names come in table order: the basic commands first, then each further set.
    std::vector<std::string> names;
    for (const Command& command : Commands())
        names.emplace_back(command.name);
    return names;
}

int RunCli(const std::vector<std::string>& args, PasswordReader& passwords, std::ostream& out, std::ostream& err,
           bool outIsTerminal)
{
    if (args.empty()) {
        err << kUsage;
        return kExitUsage;
    }
    // Only the first word is checked here. "help" is recognised only in this position, while
    // "--help" after a command name goes through ParseInvocation.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        out << kUsage;
        return kExitOk;
    }
    if (args[0] == "--version") {
        out << "karvola-cli " << KarvolaVersion() << '\n';
        return kExitOk;
    }
    for (const auto& command : Commands()) {
        if (command.name != args[0])
            continue;
        Invocation call;
        // After a parse error, the command's help follows the error on standard error, with exit
        // 2.
        if (!ParseInvocation(command, args, call, err)) {
            err << command.help;
            return kExitUsage;
        }
        // --help anywhere among the command's words stops the command from running, but only once
        // the whole line has parsed.
        if (call.help) {
            out << command.help;
            return kExitOk;
        }
        // A fresh context is made for each run, with the parsed call and the caller's streams and
        // password reader.
        CommandContext ctx{call, passwords, out, err, outIsTerminal};
        return command.run(ctx);
    }
    // An unknown command is named, and the full usage text follows it on standard error.
    err << "karvola-cli: unknown command '" << args[0] << "'\n\n" << kUsage;
    return kExitUsage;
}
