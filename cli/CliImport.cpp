// karvola-cli import: entries from a browser's or another password manager's export, through
// the same write road as every other change of a vault.

#include "cli/CliCommandSets.h"
#include "cli/CliJson.h"
#include "core/FileStatus.h"
#include "core/ImportFile.h"
#include "core/ImportPlan.h"
#include "core/SecureWipe.h"
#include "core/VaultSession.h"
#include "core/VaultWriteRoad.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace {

// "description=Title,user=Login" -> {description: Title, user: Login}; false on a malformed one.
bool ParseMapping(std::string_view pairs, std::map<std::string, std::string>& mapping)
{
    // Pairs are split at commas and each pair at its first '=', which must have a name before it
    // and a value after it, or the whole mapping is refused. For example,
    // "user=Login,password=Pass" yields pair "user=Login" (equals at 4), then start moves to 11
    // and "password=Pass" ends the loop. A repeated field keeps the last column given. A trailing
    // comma ends the loop with start equal to the size, so "user=Login," is accepted, while an
    // empty pair such as ",," fails the '=' check.
    std::size_t start = 0;
    while (start < pairs.size()) {
        const auto comma = pairs.find(',', start);
        const std::string_view pair =
            pairs.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        const auto equals = pair.find('=');
        if (equals == std::string_view::npos || equals == 0 || equals + 1 == pair.size())
            return false;
        mapping[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return !mapping.empty();
}

// The import file's bytes; says why when it cannot be read.
bool ReadImportFileBytes(CommandContext& ctx, const std::string& path, std::string& bytes, int& exitCode)
{
    // stat comes before any open, so a missing path or a directory is reported as kExitIo, and the
    // size can be checked before a byte is read.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        ctx.err << "karvola-cli: cannot read " << path << ": no such file\n";
        exitCode = kExitIo;
        return false;
    }
    // An oversized file is refused with kExitFailed before it is read, so no memory is spent
    // holding it.
    if (static_cast<std::uint64_t>(info.st_size) > kMaxImportFileBytes) {
        ctx.err << "karvola-cli: " << path << " is larger than 256 MiB; nothing was imported\n";
        exitCode = kExitFailed;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator reads the stream buffer directly and does not set the stream's flags, so
    // the check below catches a stream that failed without reaching end of file, such as one that
    // could not be opened after stat saw it.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        ctx.err << "karvola-cli: cannot read " << path << "\n";
        exitCode = kExitIo;
        return false;
    }
    return true;
}

// The callers pad `what` to seven characters ("added  ", "updated", "skipped") so the names line
// up. Category and description go through Shown; the line number is printed as is.
void PrintNames(CommandContext& ctx, std::string_view what, const std::vector<ImportedName>& names)
{
    for (const ImportedName& name : names)
        ctx.out << "  " << what << "  " << Shown(ctx, name.category) << " / " << Shown(ctx, name.description)
                << "  (line " << name.line << ")\n";
}

// Starts with a comma and the key, so it only follows a member already written; in PrintPlan,
// "format" comes first. For example: ,"added":[{"category":"Web","description":"Mail","line":3}].
void PrintNamesJson(std::ostream& out, std::string_view key, const std::vector<ImportedName>& names)
{
    out << ",\"" << key << "\":[";
    for (std::size_t i = 0; i < names.size(); ++i)
        out << (i ? "," : "") << "{\"category\":" << JsonString(names[i].category)
            << ",\"description\":" << JsonString(names[i].description) << ",\"line\":" << names[i].line << "}";
    out << "]";
}

// The JSON form is one object on one line. The text form gives the three counts, then each list.
// dryRun picks "Would import" or "Imported", and the key "dryRun".
void PrintPlan(CommandContext& ctx, const ImportRead& read, const ImportPlan& plan, bool dryRun, bool json)
{
    if (json) {
        ctx.out << "{\"format\":" << JsonString(ImportFormatName(read.format))
                << ",\"dryRun\":" << (dryRun ? "true" : "false");
        PrintNamesJson(ctx.out, "added", plan.added);
        PrintNamesJson(ctx.out, "updated", plan.updated);
        PrintNamesJson(ctx.out, "skipped", plan.skipped);
        ctx.out << ",\"extrasInNotes\":" << read.extrasInNotes << "}\n";
        return;
    }
    ctx.out << (dryRun ? "Would import (" : "Imported (") << ImportFormatName(read.format) << "): " << plan.added.size()
            << " added, " << plan.updated.size() << " updated, " << plan.skipped.size() << " skipped\n";
    PrintNames(ctx, "added  ", plan.added);
    PrintNames(ctx, "updated", plan.updated);
    PrintNames(ctx, "skipped", plan.skipped);
    if (read.extrasInNotes > 0)
        ctx.out << "The notes of " << read.extrasInNotes
                << " entries keep fields that have no place of their own, one 'Name: value' line each.\n";
}

// The command parses options and reads the import file before the vault password is asked for, so
// a usage or file error never prompts. The plan is made twice. The first pass, on the text read
// here, finds problems and serves dry runs. The second pass, inside WriteThroughRoad on the
// vault's current text, is what gets written and reported.
int CommandImport(CommandContext& ctx)
{
    if (ctx.call.words.size() != 2) {
        ctx.err << "usage: karvola-cli import VAULT FILE [--from FORMAT] [--category NAME] [--dry-run]\n";
        return kExitUsage;
    }
    const std::string& vaultPath = ctx.call.words[0];
    const std::string& filePath = ctx.call.words[1];
    ImportOptions options;
    if (const auto from = ctx.call.options.find("--from"); from != ctx.call.options.end()) {
        const auto format = ImportFormatFromName(from->second);
        if (!format) {
            ctx.err << "karvola-cli: unknown import format '" << from->second << "' (known: " << ImportFormatNames()
                    << ")\n";
            return kExitUsage;
        }
        options.format = *format;
    }
    if (const auto map = ctx.call.options.find("--map"); map != ctx.call.options.end()) {
        if (!ParseMapping(map->second, options.mapping)) {
            ctx.err << "karvola-cli: --map takes FIELD=COLUMN pairs separated by commas, for example "
                       "'description=Title,user=Login,password=Pass'\n";
            return kExitUsage;
        }
        // --map without --from selects the mapped CSV format. With --from, the named format stays
        // and the mapping is passed along with it.
        if (options.format == ImportFormat::Auto)
            options.format = ImportFormat::MappedCsv;
    }
    if (const auto encoding = ctx.call.options.find("--encoding"); encoding != ctx.call.options.end()) {
        // "utf-8" leaves the options' default encoding in place; any name other than the two known
        // ones is a usage error.
        if (encoding->second == "windows-1252")
            options.encoding = ImportFileEncoding::Windows1252;
        else if (encoding->second != "utf-8") {
            ctx.err << "karvola-cli: unknown encoding '" << encoding->second << "' (known: utf-8, windows-1252)\n";
            return kExitUsage;
        }
    }
    ImportSettings settings;
    if (const auto category = ctx.call.options.find("--category"); category != ctx.call.options.end())
        settings.defaultCategory = category->second;
    // This is checked after the option is applied, so an explicit empty --category is refused;
    // without the option, ImportSettings' own default stands.
    if (settings.defaultCategory.empty()) {
        ctx.err << "karvola-cli: --category needs a name\n";
        return kExitUsage;
    }
    const bool dryRun = ctx.call.options.count("--dry-run") != 0;
    const bool json = ctx.call.options.count("--json") != 0;

    std::string bytes;
    int exitCode = kExitOk;
    if (!ReadImportFileBytes(ctx, filePath, bytes, exitCode))
        return exitCode;
    const ImportRead read = ReadImportData(bytes, options);
    // The export holds plain passwords, so its bytes are wiped as soon as they are parsed, before
    // the error return below.
    SecureWipe(bytes);
    if (read.error) {
        ctx.err << "karvola-cli: " << filePath;
        if (read.error->line > 0)
            ctx.err << " line " << read.error->line;
        ctx.err << ": " << read.error->message << "; nothing was imported\n";
        return kExitFailed;
    }

    // The vault path is checked before the password prompt, so a bad path fails without asking for
    // a password.
    if (!CheckVault(ctx, vaultPath))
        return kExitIo;
    VaultSession session;
    {
        // The braces end the Secret's life as soon as the session holds the password.
        Secret password;
        if (!ReadPassword(ctx, "Password: ", password))
            return kExitUsage;
        session.SetVault(vaultPath, password.Value());
    }
    VaultFileGuard guard;
    guard.Remember(vaultPath);
    std::string text;
    const VaultRead opened = session.ReadOpenVault(text);
    if (!opened.IsRead()) {
        ReportReadFailure(ctx, vaultPath, opened);
        // A file error maps to kExitIo; every other failed read is reported as a wrong password.
        return opened.result == VaultReadResult::FileError ? kExitIo : kExitWrongPassword;
    }
    const bool format2 = session.m_vaultFormat == VaultFormat::Format2;
    // The encoding returned for this text goes into settings. It is worked out again for the
    // current text inside the write road.
    settings.encoding = PrepareTextForImport(text, format2);
    // This planning pass passes false and discards its text; the pass inside the write road passes
    // true, and its text is what is written.
    ImportResult planned = PlanImport(text, read.entries, settings, false);
    SecureWipe(text);
    // Any single problem refuses the whole import, so a vault never receives part of a file.
    if (!planned.plan.problems.empty()) {
        ctx.err << "karvola-cli: " << planned.plan.problems.size()
                << " entries cannot go into this vault; nothing was imported:\n";
        for (const std::string& problem : planned.plan.problems)
            ctx.err << "  " << problem << "\n";
        if (session.m_vaultFormat == VaultFormat::Legacy)
            ctx.err << "A legacy vault holds Western European characters only; 'karvola-cli upgrade' strengthens "
                       "it.\n";
        return kExitFailed;
    }
    // A dry run, or a plan that does not change the vault, prints the plan as "Would import" and
    // never opens the write road.
    if (dryRun || !planned.plan.ChangesVault()) {
        PrintPlan(ctx, read, planned.plan, true, json);
        return kExitOk;
    }

    ImportPlan done;
    // The lambda gets the vault's text as it is at write time and plans again against it. `done`
    // keeps that plan for the report. The bool parameter is ignored.
    VaultWriteResult written = WriteThroughRoad(session, guard, [&](std::string& current, bool) {
        settings.encoding = PrepareTextForImport(current, format2);
        ImportResult result = PlanImport(current, read.entries, settings, true);
        done = result.plan;
        return std::move(result.text);
    });
    SecureWipe(written.document);
    switch (written.outcome) {
    case VaultWriteOutcome::Saved:
    case VaultWriteOutcome::Unchanged:
        // An Unchanged outcome is reported like a dry run, because IsSaved() is false.
        PrintPlan(ctx, read, done, !written.IsSaved(), json);
        return kExitOk;
    case VaultWriteOutcome::Busy:
        ctx.err << "Error, another program is changing " << vaultPath << ". Nothing was imported; try again when it "
                << "has finished.\n";
        return kExitLocked;
    case VaultWriteOutcome::NoLongerOpens:
        ctx.err << "karvola-cli: " << vaultPath << " changed and no longer opens with this password; nothing was "
                << "imported\n";
        return kExitWrongPassword;
    case VaultWriteOutcome::SaveFailed:
        ReportWriteFailure(ctx, vaultPath, written.file, true);
        return kExitIo;
    }
    // Reached only by an outcome value that none of the cases names.
    return kExitFailed;
}

}  // namespace

// In the option table, true marks the options that take a value (--from, --category, --map,
// --encoding); --dry-run and --json are plain switches.
std::vector<Command> ImportCommands()
{
    return {
        {"import",
         CommandImport,
         {{"--from", true},
          {"--category", true},
          {"--dry-run", false},
          {"--map", true},
          {"--encoding", true},
          {"--json", false}},
         "usage: karvola-cli import VAULT FILE [--from FORMAT] [--category NAME] [--dry-run]\n"
         "                          [--map FIELD=COLUMN,...] [--encoding utf-8|windows-1252] [--json]\n\n"
         "Brings the entries of FILE into the vault in one write. FILE is recognised by its header:\n"
         "a Chromium or Chrome CSV, a Firefox CSV, a Bitwarden CSV or unencrypted JSON export, a\n"
         "KeePassXC CSV, a KeePass 2 XML export, or karvola-cli's own CSV export. --from names the\n"
         "kind outright (chromium, firefox, bitwarden-csv, bitwarden-json, keepassxc-csv,\n"
         "keepass-xml, karvola-csv, csv). Any other CSV needs --map, which names the column of each\n"
         "field: category, description, user, password, url, notes, expires.\n"
         "Entries without a folder or group go into --category (default 'Imported'). An entry whose\n"
         "category, web site and user name match an existing one is updated when its password\n"
         "differs (the old one becomes the previous password) and skipped when it is the same, so\n"
         "importing a file twice changes nothing. --dry-run lists what would be added, updated and\n"
         "skipped and writes nothing; --json prints that list as JSON. A malformed file is refused\n"
         "with its line number and nothing is written.\n\n"
         "Example: karvola-cli import vault.kvf ~/Downloads/passwords.csv --dry-run\n"},
    };
}
