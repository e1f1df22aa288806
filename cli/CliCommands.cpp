#include "cli/CliCommands.h"

#include "cli/CliCommandSets.h"
#include "cli/CliSupport.h"
#include "cli/CliTerminal.h"
#include "cli/TerminalText.h"
#include "core/Clock.h"
#include "core/Cp1252.h"
#include "core/EntryFields.h"
#include "core/Expiry.h"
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

constexpr const char* kUsage =
    "usage: karvola-cli COMMAND [OPTIONS] VAULT ...\n"
    "\n"
    "Commands:\n"
    "  ls VAULT                        list categories and entries\n"
    "  show VAULT DESCRIPTION          show one entry's fields\n"
    "  export VAULT --format csv       write every entry as CSV to standard output\n"
    "  create VAULT                    create a new vault\n"
    "  passwd VAULT                    give a vault a new password\n"
    "  upgrade VAULT                   rewrite a legacy vault in the strong format\n"
    "  merge VAULT OTHER [--dry-run]   merge another copy of the vault into it\n"
    "\n"
    "'karvola-cli COMMAND --help' describes one command; 'karvola-cli --version' prints the\n"
    "version.\n"
    "Passwords are read from the terminal without echo or, when standard input is not a\n"
    "terminal, one per line.\n";

constexpr const char* kLegacyPasswordText =
    "Error, a legacy vault holds Western European characters only, and so does its password. "
    "'karvola-cli upgrade VAULT' strengthens the vault to hold any text.\n";

int CommandList(CommandContext& ctx)
{
    if (ctx.call.words.size() != 1) {
        ctx.err << "usage: karvola-cli ls VAULT\n";
        return kExitUsage;
    }
    const auto list = ReadRecordList(ctx, ctx.call.words[0]);
    if (!list)
        return kExitFailed;
    ReportConflictCopies(ctx, ctx.call.words[0]);
    for (const auto& category : list->categories) {
        ctx.out << Shown(ctx, category.name) << "\n";
        for (const auto& entry : category.entries) {
            ctx.out << "  " << Shown(ctx, GetTagValue(list->records[entry.record], Tag::Description));
            if (entry.expired)
                ctx.out << "  [password expired]";
            ctx.out << "\n";
        }
    }
    return kExitOk;
}

void PrintField(std::ostream& out, std::string_view label, const std::string& value)
{
    constexpr std::size_t kLabelWidth = 20;
    std::string pad(kLabelWidth > label.size() ? kLabelWidth - label.size() : 1, ' ');
    out << label << pad;
    // Continuation lines of a multi-line value line up under the first.
    for (const char c : value) {
        if (c == '\r')
            continue;
        out << c;
        if (c == '\n')
            out << std::string(kLabelWidth, ' ');
    }
    out << "\n";
}

// Prints an entry's fields as the detail view shows them. Secret fields are hidden unless
// showSecrets.
void PrintEntry(CommandContext& ctx, const std::string& record, bool showSecrets)
{
    const EntryKind kind = EntryKindOf(record);
    const std::string hidden = "(hidden, --show-password shows it)";
    for (const EntryDisplayField& field : kEntryDisplayFields) {
        if (field.kind != EntryKind::Any && field.kind != kind)
            continue;
        std::string value = Shown(ctx, GetTagValue(record, field.tag), true);
        if (field.tag == Tag::Expires) {
            bool expired = false;
            value = ExpiryDisplayText(GetTagValue(record, Tag::Expires), expired);
        } else if (field.tag == Tag::PasswordOld && value.empty()) {
            value = kNoPreviousPasswordText;
        } else if (value.empty() && kind == EntryKind::CreditCard) {
            continue;  // a card's empty fields are not shown
        } else if (field.secret && !showSecrets) {
            SecureWipe(value);
            value = hidden;
        }
        PrintField(ctx.out, field.label, value);
        SecureWipe(value);
    }
}

int CommandShow(CommandContext& ctx)
{
    if (ctx.call.words.size() != 2) {
        ctx.err << "usage: karvola-cli show [--show-password] VAULT DESCRIPTION\n";
        return kExitUsage;
    }
    const auto list = ReadRecordList(ctx, ctx.call.words[0]);
    if (!list)
        return kExitFailed;
    ReportConflictCopies(ctx, ctx.call.words[0]);
    const auto wanted = Utf8ToVaultText(ctx.call.words[1], list->encoding);
    for (const auto& record : list->records) {
        if (!wanted || !IsEntryRecord(record) || GetTagValue(record, Tag::Description) != *wanted)
            continue;
        PrintEntry(ctx, record, ctx.call.options.count("--show-password") != 0);
        return kExitOk;
    }
    ctx.err << "karvola-cli: no entry with the description '" << ctx.call.words[1] << "'\n";
    return kExitFailed;
}

int CommandExport(CommandContext& ctx)
{
    if (ctx.call.words.size() != 1) {
        ctx.err << "usage: karvola-cli export VAULT --format csv\n";
        return kExitUsage;
    }
    const auto format = ctx.call.options.find("--format");
    if (format != ctx.call.options.end() && format->second != "csv") {
        ctx.err << "karvola-cli: unknown export format '" << format->second << "' (known: csv)\n";
        return kExitUsage;
    }
    const auto list = ReadRecordList(ctx, ctx.call.words[0]);
    if (!list)
        return kExitFailed;

    WriteEntriesCsv(ctx.out, list->records, list->encoding);
    return kExitOk;
}

int CommandCreate(CommandContext& ctx)
{
    if (ctx.call.words.size() != 1) {
        ctx.err << "usage: karvola-cli create [--no-default-categories] [--legacy] VAULT\n";
        return kExitUsage;
    }
    const std::string& path = ctx.call.words[0];
    if (FileExists(path)) {
        ctx.err << "karvola-cli: " << path << " already exists; it is not replaced\n";
        return kExitFailed;
    }
    Secret password;
    Secret again;
    if (!ReadPassword(ctx, "New password: ", password))
        return kExitFailed;
    if (ctx.passwords.IsTerminal()) {
        if (!ReadPassword(ctx, "Repeat password: ", again))
            return kExitFailed;
    } else {
        again.Value() = password.Value();
    }
    if (password.Value() != again.Value()) {
        ctx.err << "Error, passwords do not match. Please re-enter passwords.\n";
        return kExitFailed;
    }
    if (password.Value().empty()) {
        ctx.err << "Error, passwords cannot be empty\n";
        return kExitFailed;
    }
    const std::string folder = FolderOfPath(path);
    if (!folder.empty() && !FolderExists(folder))
        CreateFolderPath(folder);
    std::optional<VaultFileLock> lock;
    if (!TakeVaultLock(ctx, path, lock))
        return kExitFailed;
    // Made by someone else while the password was typed: still not replaced.
    if (FileExists(path)) {
        ctx.err << "karvola-cli: " << path << " already exists; it is not replaced\n";
        return kExitFailed;
    }
    const bool withCategories = ctx.call.options.count("--no-default-categories") == 0;
    const bool legacy = ctx.call.options.count("--legacy") != 0;
    if (legacy && !Utf8ToCp1252(PasswordAsUtf8(password.Value()))) {
        ctx.err << kLegacyPasswordText;
        return kExitFailed;
    }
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
        ctx.err << "Error, failed to save database... " << path << "\n";
        ReportWriteFailure(ctx, path, saved, false);
        return kExitFailed;
    }
    ctx.err << "Database created. Write the password down and keep it somewhere safe.\n";
    return kExitOk;
}

int CommandPasswd(CommandContext& ctx)
{
    if (ctx.call.words.size() != 1) {
        ctx.err << "usage: karvola-cli passwd VAULT\n";
        return kExitUsage;
    }
    const std::string& path = ctx.call.words[0];
    if (!CheckVault(ctx, path))
        return kExitFailed;
    Secret current;
    Secret fresh;
    Secret again;
    if (!ReadPassword(ctx, "Current password: ", current) || !ReadPassword(ctx, "New password: ", fresh) ||
        !ReadPassword(ctx, "Repeat new password: ", again))
        return kExitFailed;
    if (fresh.Value() != again.Value()) {
        ctx.err << "Error, new passwords do not match. Please try again.\n";
        return kExitFailed;
    }
    if (fresh.Value().empty()) {
        ctx.err << "Error, passwords cannot be empty\n";
        return kExitFailed;
    }
    std::optional<VaultFileLock> lock;
    if (!TakeVaultLock(ctx, path, lock))
        return kExitFailed;
    std::string text;
    std::unique_ptr<VaultKey> key;
    const VaultRead read = ReadVaultFile(path, current.Value(), text, key);
    if (read.result == VaultReadResult::FileError) {
        ReportOpenFailure(ctx, path, read.file);
        return kExitFailed;
    }
    const DecryptedVault vault(std::move(text));
    if (read.result == VaultReadResult::WrongPassword) {
        ctx.err << "Error, database password incorrect, please try again.\n";
        return kExitFailed;
    }
    if (!read.IsRead()) {
        ReportReadFailure(ctx, path, read);
        return kExitFailed;
    }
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
        marked = MarkPasswordChanged(ConvertVaultTextToUtf8Revision(vault.Text()), Clock::Now());
        freshKey = NewVaultKey(fresh.Value(), StrongerKdfFigures(key->Figures(), ConfiguredKdfFigures()));
        if (!freshKey) {
            ctx.err << "karvola-cli: not enough memory to derive the new key; the vault was left as it was\n";
            return kExitFailed;
        }
    }
    const DecryptedVault written(read.format == VaultFormat::Format2 ? std::move(marked) : vault.Text());
    if (const FileStatus saved = WriteVaultFile(path, fresh.Value(), written.Text(), read.format, freshKey);
        !saved.IsOk()) {
        ctx.err << "Error saving new password.\n";
        ReportWriteFailure(ctx, path, saved, true);
        return kExitFailed;
    }
    ctx.err << "New password saved OK\n";
    return kExitOk;
}

int CommandUpgrade(CommandContext& ctx)
{
    if (ctx.call.words.size() != 1) {
        ctx.err << "usage: karvola-cli upgrade VAULT\n";
        return kExitUsage;
    }
    const std::string& path = ctx.call.words[0];
    if (!CheckVault(ctx, path))
        return kExitFailed;
    Secret password;
    if (!ReadPassword(ctx, "Password: ", password))
        return kExitFailed;
    std::optional<VaultFileLock> lock;
    if (!TakeVaultLock(ctx, path, lock))
        return kExitFailed;
    std::unique_ptr<VaultKey> key;
    const VaultUpgrade upgrade = UpgradeVaultFile(path, password.Value(), key);
    switch (upgrade.outcome) {
    case UpgradeOutcome::Upgraded:
        ctx.err << "Vault encryption strengthened. The legacy file was kept as " << upgrade.backupPath
                << ". Older programs can no longer open " << path << ".\n";
        return kExitOk;
    case UpgradeOutcome::AlreadyStrong:
        ctx.err << path << " already uses the strong format; nothing was changed.\n";
        return kExitOk;
    case UpgradeOutcome::ReadFailed:
        ReportReadFailure(ctx, path, upgrade.read);
        return kExitFailed;
    case UpgradeOutcome::BackupFailed:
        ctx.err << "karvola-cli: cannot keep a copy of the legacy file beside " << path << ": " << upgrade.file.Reason()
                << "; the vault was left as it was\n";
        return kExitFailed;
    case UpgradeOutcome::WriteFailed:
        ReportWriteFailure(ctx, path, upgrade.file, true);
        return kExitFailed;
    }
    return kExitFailed;
}

std::vector<Command> BasicCommands()
{
    return {
        {"ls",
         CommandList,
         {},
         "usage: karvola-cli ls VAULT\n\n"
         "Lists the vault's categories in the order the program shows them, each followed by its\n"
         "entries' descriptions, indented. An entry whose password has expired is marked\n"
         "'[password expired]'. The vault is only read, never written.\n"},
        {"show",
         CommandShow,
         {{"--show-password", false}},
         "usage: karvola-cli show [--show-password] VAULT DESCRIPTION\n\n"
         "Shows the fields of the first entry whose description is DESCRIPTION (exact match).\n"
         "The secret fields stay hidden unless --show-password is given: the password and the\n"
         "previous password of a logon, the card number and the verification number of a credit\n"
         "card. The vault is only read.\n"},
        {"export",
         CommandExport,
         {{"--format", true}},
         "usage: karvola-cli export VAULT --format csv\n\n"
         "Writes every entry as RFC 4180 CSV (UTF-8) to standard output: a header row of the field\n"
         "tags, then one row per entry in the order the program shows them. The output holds the\n"
         "passwords in the clear: keep it safe. The vault is only read.\n"},
        {"create",
         CommandCreate,
         {{"--no-default-categories", false}, {"--legacy", false}},
         "usage: karvola-cli create [--no-default-categories] [--legacy] VAULT\n\n"
         "Creates a new vault, with the categories 'Email accounts', 'Web sites' and 'Credit Cards'\n"
         "unless --no-default-categories is given. An existing file is never replaced. On a\n"
         "terminal the password is asked twice; otherwise one line is read.\n"
         "The vault is written in the strong format (an Argon2id key, authenticated encryption).\n"
         "--legacy writes the older, weaker format instead, for vaults shared with older programs;\n"
         "it uses only the first 32 bytes of the password.\n"},
        {"passwd",
         CommandPasswd,
         {},
         "usage: karvola-cli passwd VAULT\n\n"
         "Gives the vault a new password. Reads the current password, then the new one twice\n"
         "(from the terminal, or three lines of standard input). With a wrong current password\n"
         "the file is left as it was. The vault keeps its format.\n"},
        {"upgrade",
         CommandUpgrade,
         {},
         "usage: karvola-cli upgrade VAULT\n\n"
         "Rewrites a legacy vault in the strong format, under the same password. A copy of the\n"
         "legacy file is kept beside it first, as VAULT.legacy. Older programs can no longer open\n"
         "the vault afterwards.\n"},
    };
}

// Every command RunCli knows: the basic ones, then each further set (cli/CliCommandSets.h).
const std::vector<Command>& Commands()
{
    static const std::vector<Command> commands = [] {
        std::vector<Command> all = BasicCommands();
        for (Command& command : MergeCommands())
            all.push_back(std::move(command));
        return all;
    }();
    return commands;
}

// Splits the words after the command name into positional words and known options.
bool ParseInvocation(const Command& command, const std::vector<std::string>& args, Invocation& call, std::ostream& err)
{
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            call.words.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help" || word == "-h") {
            call.help = true;
        } else {
            std::string name = word;
            std::string value;
            const auto equals = word.find('=');
            if (equals != std::string::npos) {
                name = word.substr(0, equals);
                value = word.substr(equals + 1);
            }
            const auto known = command.options.find(name);
            if (known == command.options.end()) {
                err << "karvola-cli " << command.name << ": unknown option '" << name << "'\n";
                return false;
            }
            if (known->second && equals == std::string::npos) {
                if (i + 1 >= args.size()) {
                    err << "karvola-cli " << command.name << ": " << name << " needs a value\n";
                    return false;
                }
                value = args[++i];
            }
            call.options[name] = value;
        }
    }
    return true;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, PasswordReader& passwords, std::ostream& out, std::ostream& err,
           bool outIsTerminal)
{
    if (args.empty()) {
        err << kUsage;
        return kExitUsage;
    }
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
        if (!ParseInvocation(command, args, call, err)) {
            err << command.help;
            return kExitUsage;
        }
        if (call.help) {
            out << command.help;
            return kExitOk;
        }
        CommandContext ctx{call, passwords, out, err, outIsTerminal};
        return command.run(ctx);
    }
    err << "karvola-cli: unknown command '" << args[0] << "'\n\n" << kUsage;
    return kExitUsage;
}
