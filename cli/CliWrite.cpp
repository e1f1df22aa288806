// karvola-cli's writing commands: add, add-card, edit, rm, rmcat, mv and rename-cat. Each reads
// the vault once to learn its password is right, then makes its change through the write road
// (core/VaultWriteRoad.h), as the window does: under the writers' lock, applied to the file's
// text as it is at that moment, written atomically. A change another program made meanwhile
// is kept, and a running window sees the new file through its watcher.

#include "cli/CliCommandSets.h"
#include "cli/CliEntryName.h"
#include "cli/CliGenerate.h"
#include "cli/CliJson.h"
#include "cli/CliTerminal.h"
#include "core/AsciiCase.h"
#include "core/Expiry.h"
#include "core/RecordList.h"
#include "core/VaultEdits.h"
#include "core/VaultSession.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"
#include "core/VaultWriteRoad.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <span>

namespace {

// What a command's change makes of the vault text.
struct WritePlan {
    // Nothing here means the planner refused the change and has already reported why. WriteVault
    // then writes nothing, and a dry run prints nothing.
    std::optional<std::string> text;   // the text to write; nothing when the change was refused
    // These copies of entry records can hold passwords and card numbers; --dry-run prints them,
    // and the destructor wipes them.
    std::vector<std::string> touched;  // the entry records added, changed (as changed) or removed
    std::string done;                  // what to tell once it is written
    // The text and the touched records hold decrypted secrets, so both are wiped before their
    // buffers are freed; `done` holds only an entry path or a message.
    ~WritePlan()
    {
        if (text)
            SecureWipe(*text);
        for (std::string& record : touched)
            SecureWipe(record);
    }
};

// Makes the change from the vault text as the file holds it now (which it may take over).
// A refusal is reported and sets ctx.failure; the plan then holds no text.
using Planner = std::function<void(std::string& current, VaultTextEncoding encoding, WritePlan& plan)>;

// Sets a field of a record that holds secrets: the text it replaces is wiped.
void SetField(std::string& record, std::string_view tag, std::string_view value)
{
    // SetTagValue returns a new record. The old buffer is wiped before the move assignment frees
    // it, because it may hold a password.
    std::string changed = SetTagValue(record, tag, value);
    SecureWipe(record);
    record = std::move(changed);
}

// Only presence counts: a flag option maps to an empty string, so its value is never looked at.
bool Has(const CommandContext& ctx, const char* option)
{
    return ctx.call.options.count(option) != 0;
}

// The pointer is into ctx.call.options and stays valid as long as the invocation does; it is null
// when the option was not given.
const std::string* Given(const CommandContext& ctx, const char* option)
{
    const auto found = ctx.call.options.find(option);
    return found == ctx.call.options.end() ? nullptr : &found->second;
}

// It always returns false, so a check can end with `return Refuse(...)` inside a chain of &&
// steps. The code it stores in ctx.failure is what the command returns when the write road reports
// the change as unchanged.
bool Refuse(CommandContext& ctx, int code, const std::string& message)
{
    ctx.err << "karvola-cli: " << message << "; nothing was written\n";
    ctx.failure = code;
    return false;
}

// Prints what a --dry-run would change: one CATEGORY/DESCRIPTION a line, or the JSON shape.
void PrintTouched(CommandContext& ctx, const std::vector<std::string>& touched, VaultTextEncoding encoding)
{
    // The views point into `touched`, which outlives the call; --show-secrets decides whether the
    // secret fields are written.
    if (Has(ctx, "--json")) {
        std::vector<std::string_view> records(touched.begin(), touched.end());
        WriteEntriesJson(ctx.out, records, encoding, Has(ctx, "--show-secrets"));
        return;
    }
    // The Header tag holds the category, so each line reads CATEGORY/DESCRIPTION, escaped by Shown
    // when stdout is a terminal.
    for (const std::string& record : touched)
        ctx.out << Shown(ctx, FindTagValue(record, Tag::Header)) << "/"
                << Shown(ctx, FindTagValue(record, Tag::Description)) << "\n";
}

// Reads the vault at `path` with `password`, then writes the planner's change through the write
// road; with --dry-run, prints what would change instead and writes nothing.
int WriteVault(CommandContext& ctx, const std::string& path, Secret& password, const Planner& planner)
{
    // The password goes to the session, and the caller's Secret is wiped at once. From here on the
    // session alone reads and writes the vault.
    VaultSession session;
    session.SetVault(path, password.Value());
    SecureWipe(password.Value());
    // The guard learns the file only after a read succeeds, and it is then handed to the write
    // road.
    VaultFileGuard guard;
    {
        std::string text;
        // This first read only proves that the password opens the vault; the change itself is made
        // later, on the text the file holds at write time.
        const VaultRead read = session.ReadOpenVault(text);
        // Holding the text in a DecryptedVault wipes it when the block ends, including on the
        // early returns below.
        const DecryptedVault held(std::move(text));
        // ReportReadFailure sets ctx.failure, so the exit code matches the message it wrote.
        if (!read.IsRead()) {
            ReportReadFailure(ctx, path, read);
            return ctx.failure;
        }
        guard.Remember(path);
        // A dry run plans against this read's text, takes no lock and writes nothing.
        if (Has(ctx, "--dry-run")) {
            std::string copy = held.Text();
            // The encoding comes from the text's own Version value, so a legacy vault gets
            // Windows-1252 conversions and a newer one UTF-8.
            const VaultTextEncoding encoding = VaultEncodingOf(copy);
            WritePlan plan;
            planner(copy, encoding, plan);
            // The planner may have taken the copy over (moved from it); whatever is left of it is
            // wiped either way.
            SecureWipe(copy);
            // The planner refused and has already reported; its exit code is in ctx.failure.
            if (!plan.text)
                return ctx.failure;
            PrintTouched(ctx, plan.touched, encoding);
            return kExitOk;
        }
    }

    // The plan lives outside the lambda so that `done` and `touched` are still there after the
    // road returns.
    WritePlan plan;
    // The road hands the lambda the file's text as it is under the lock, and it writes whatever
    // the lambda returns. The text is moved out and the optional reset, so the road owns the only
    // copy and nothing stays engaged in `plan`. The bool argument is not used.
    VaultWriteResult result = WriteThroughRoad(session, guard, [&](std::string& current, bool) {
        planner(current, VaultEncodingOf(current), plan);
        std::optional<std::string> text = std::move(plan.text);
        plan.text.reset();
        return text;
    });
    // The road's result carries a decrypted document, and it is wiped before anything else runs.
    SecureWipe(result.document);
    switch (result.outcome) {
    // The success message goes to stderr and stdout stays empty, so a script that pipes the output
    // gets nothing extra.
    case VaultWriteOutcome::Saved:
        ctx.err << plan.done << "\n";
        return kExitOk;
    // The lambda returned nothing, meaning a refusal or, for edit, no change. ctx.failure then
    // holds the planner's code; edit sets it to kExitOk, so an edit that changes nothing exits 0.
    case VaultWriteOutcome::Unchanged:
        return ctx.failure;
    // Another writer kept the lock past the road's patience; ReportBusy sets kExitLocked.
    case VaultWriteOutcome::Busy:
        ReportBusy(ctx, path);
        return ctx.failure;
    // Between the first read and the write, the file changed so that this password no longer opens
    // it. This case returns its code directly and leaves ctx.failure untouched.
    case VaultWriteOutcome::NoLongerOpens:
        ctx.err << "karvola-cli: " << path
                << " no longer opens with this password (another program changed it); nothing was written\n";
        return kExitWrongPassword;
    case VaultWriteOutcome::SaveFailed:
        // existed is true because the vault was read successfully above, so the message says it
        // was left as it was.
        ReportWriteFailure(ctx, path, result.file, true);
        return ctx.failure;
    }
    // Reached only for an outcome that none of the cases above names.
    return kExitFailed;
}

// Reads the vault's password: the first line of piped input, or asked for on the terminal.
bool ReadVaultPassword(CommandContext& ctx, const std::string& path, Secret& password)
{
    // The file is checked first, so no password is asked for a path that cannot open. With piped
    // input, the vault password is the first line.
    return CheckVault(ctx, path) && ReadPassword(ctx, "Password: ", password);
}

// Checks the command's word count (or shows its usage) and reads the vault password.
bool StartWrite(CommandContext& ctx, std::size_t words, const char* usage, Secret& password)
{
    // The count is exact: edit and rm need 2 (VAULT ENTRY), mv and rename-cat need 3, so an extra
    // word shows the usage and exits 2.
    if (ctx.call.words.size() != words) {
        ctx.err << usage;
        ctx.failure = kExitUsage;
        return false;
    }
    // words[0] is always the vault path.
    return ReadVaultPassword(ctx, ctx.call.words[0], password);
}

// The plan that replaces the entry `old` of the current text by `record`.
void PlanReplacement(CommandContext& ctx, std::string& current, const std::string& old, std::string&& record,
                     WritePlan& plan)
{
    // The old entry's text is looked up in the current text and swapped for the new one; when it
    // is not found as it was, there is nothing to write.
    plan.text = ReplaceEntry(std::move(current), EntryTextOf(old), EntryTextOf(record));
    if (!plan.text)
        Refuse(ctx, kExitNotFound, "the entry is no longer in the vault file as it was read");
    // The record is kept even when the replacement was refused, so the plan's destructor wipes it.
    plan.touched.push_back(std::move(record));
}

// Reads a secret field of an entry: the next line of piped input, or asked for twice without
// echo on the terminal, as the editors ask for it twice.
bool ReadEntrySecret(CommandContext& ctx, const char* prompt, const char* again, Secret& into)
{
    if (!ReadPassword(ctx, prompt, into))
        return false;
    // Piped input gives each secret once, as one line; only a terminal is asked to repeat it.
    if (!ctx.passwords.IsTerminal())
        return true;
    // The second reading is a Secret too, so it is wiped when this function returns.
    Secret repeated;
    if (!ReadPassword(ctx, again, repeated))
        return false;
    // A mismatch stops the command with exit 2 before the vault is opened for writing.
    if (repeated.Value() != into.Value()) {
        ctx.err << "Error, passwords do not match please try again.\n";
        ctx.failure = kExitUsage;
        return false;
    }
    return true;
}

// A field an option sets, read from the command line in the vault's encoding.
struct OptionField {
    // The command-line option that sets the field, as matched in ctx.call.options.
    const char* option;
    // The record tag the option's value is written to.
    std::string_view tag;
};

// Fields only a logon entry takes; edit refuses them on a credit card.
constexpr OptionField kLogonFields[] = {
    {"--user", Tag::UserID},
    {"--url", Tag::URL},
    {"--notes", Tag::Notes},
};
// Fields only a credit card takes; edit refuses them on a logon.
constexpr OptionField kCardFields[] = {
    {"--card-type", Tag::CardType},
    {"--name-on-card", Tag::NameOnCard},
    {"--card-expiry", Tag::Expiredate},
    {"--bank", Tag::BankName},
    {"--billing-name", Tag::BillingName},
    {"--billing-company", Tag::BillingCompany},
    {"--billing-address1", Tag::BillingAddress1},
    {"--billing-address2", Tag::BillingAddress2},
    {"--billing-city", Tag::BillingCity},
    {"--billing-state", Tag::BillingState},
    {"--billing-postcode", Tag::BillingPostcode},
    {"--billing-country", Tag::BillingCountry},
    {"--billing-email", Tag::BillingEmail},
    {"--billing-phone", Tag::BillingPhone},
};
// Both entry kinds take these. Header is the tag that holds the category, and they are applied
// before CheckEntryName so the new name is what gets checked.
constexpr OptionField kNameFields[] = {
    {"--category", Tag::Header},
    {"--description", Tag::Description},
};

// A value for the vault: held by its encoding and free of the vault's own markup.
bool VaultValue(CommandContext& ctx, std::string_view what, std::string_view utf8, VaultTextEncoding encoding,
                std::string& into)
{
    // A Windows-1252 vault needs the UTF-8 word converted, and the conversion fails on characters
    // it cannot hold; a UTF-8 vault takes the word only when it is valid UTF-8.
    std::optional<std::string> value = FromArgument(utf8, encoding);
    if (!value)
        return Refuse(ctx, kExitUsage, std::string(what) + " holds characters this vault cannot hold");
    // A value that held the vault's own markup would change the record's structure, so it is
    // refused. The offending piece is shown back in UTF-8.
    if (const std::string_view markup = FindVaultMarkup(*value); !markup.empty()) {
        // The converted value may be secret text, so it is wiped before the refusal.
        SecureWipe(*value);
        return Refuse(ctx, kExitUsage,
                      std::string(what) + " holds '" + ToUtf8(markup, encoding) + "', which the vault uses as markup");
    }
    into = std::move(*value);
    return true;
}

// Sets the fields the options give on `record`; false (reported) when one cannot be held.
bool ApplyOptionFields(CommandContext& ctx, std::span<const OptionField> fields, VaultTextEncoding encoding,
                       std::string& record)
{
    // Fields are set in table order, and the loop stops at the first bad one. The record is then
    // partly changed, and every caller wipes and drops it.
    for (const OptionField& field : fields) {
        const std::string* given = Given(ctx, field.option);
        // An option not given leaves its field as the record has it, which is how edit changes
        // only the given fields.
        if (!given)
            continue;
        std::string value;
        if (!VaultValue(ctx, field.option, *given, encoding, value))
            return false;
        SetField(record, field.tag, value);
    }
    return true;
}

// Sets a secret read earlier on `record`.
bool ApplySecret(CommandContext& ctx, std::string_view what, Secret* secret, std::string_view tag,
                 VaultTextEncoding encoding, std::string& record)
{
    // A null secret means it was not read for this command, so the field keeps its value.
    if (!secret)
        return true;
    // Secrets are read as typed, UTF-8 (PasswordReader); a legacy vault holds Windows-1252.
    std::optional<std::string> converted = Utf8ToVaultText(secret->Value(), encoding);
    if (!converted)
        return Refuse(ctx, kExitUsage,
                      std::string(what) +
                          " holds characters this vault cannot store (a legacy vault holds "
                          "Western European characters only; 'karvola-cli upgrade' strengthens it)");
    std::string value = std::move(*converted);
    // The markup check runs on the converted bytes, the form that is actually stored.
    if (!FindVaultMarkup(value).empty()) {
        SecureWipe(value);
        return Refuse(ctx, kExitUsage, std::string(what) + " holds text the vault uses as markup");
    }
    SetField(record, tag, value);
    // SetField copied the value into the record, so the local copy is wiped.
    SecureWipe(value);
    return true;
}

// The Expires value --expires gives: "never" or a date YYYY-MM-DD.
bool ApplyExpiry(CommandContext& ctx, std::string& record)
{
    const std::string* given = Given(ctx, "--expires");
    if (!given)
        return true;
    std::string expires;
    // "never" leaves `expires` empty, and the Expires field is set to the empty value.
    if (*given != "never") {
        // ExpiresFromIsoDate gives the text to store, or nothing when the word is not a valid
        // YYYY-MM-DD date; anything else is refused with exit 2.
        const std::optional<std::string> count = ExpiresFromIsoDate(*given);
        if (!count)
            return Refuse(ctx, kExitUsage, "--expires takes a date YYYY-MM-DD or 'never', not '" + *given + "'");
        expires = *count;
    }
    SetField(record, Tag::Expires, expires);
    return true;
}

// The spelling the records already give the category `name`, or `name` itself.
std::string CategorySpelling(const std::vector<std::string>& records, const std::string& name)
{
    // The first existing spelling wins: with a category spelled "Web Sites" in the vault, the name
    // "web sites" becomes "Web Sites".
    const std::vector<std::string> spellings = CategorySpellings(records, name);
    return spellings.empty() ? name : spellings.front();
}

// Whether an entry other than `except` (a record index, or records.size() for none) and its
// copies has the category and description of `record`.
bool NameTaken(const std::vector<std::string>& records, std::string_view record, std::size_t except)
{
    // Every record equal to the `except` record counts as the entry itself, so its exact copies do
    // not make its own name taken. An `except` of records.size() turns this off, as add needs.
    const auto isSelf = [&](std::size_t i) { return except < records.size() && records[i] == records[except]; };
    const std::string_view header = FindTagValue(record, Tag::Header);
    const std::string_view description = FindTagValue(record, Tag::Description);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Only entry records are compared, and both parts ignore letter case: "Web/Forum" is taken
        // when "web/forum" exists.
        if (!isSelf(i) && IsEntryRecord(records[i]) &&
            EqualsIgnoringCase(FindTagValue(records[i], Tag::Header), header) &&
            EqualsIgnoringCase(FindTagValue(records[i], Tag::Description), description))
            return true;
    }
    return false;
}

// Checks the name of an entry about to be written: a category and a description, not those of
// another entry. The category takes the spelling the vault already gives it.
bool CheckEntryName(CommandContext& ctx, const std::vector<std::string>& records, std::size_t except,
                    VaultTextEncoding encoding, std::string& record)
{
    // The description is checked first, so a record missing both parts reports the description.
    if (FindTagValue(record, Tag::Description).empty())
        return Refuse(ctx, kExitUsage, "Error, you must enter a description (--description)");
    if (FindTagValue(record, Tag::Header).empty())
        return Refuse(ctx, kExitUsage, "Error, you must choose a category (--category)");
    // GetTagValue returns a copy, and the new spelling is built before SetField wipes the record.
    // The spelling is fixed before NameTaken, so the clash check sees the final category.
    SetField(record, Tag::Header, CategorySpelling(records, GetTagValue(record, Tag::Header)));
    // A name clash exits 1 (kExitNotFound), not 2.
    if (NameTaken(records, record, except))
        return Refuse(ctx, kExitNotFound, "an entry named '" + EntryPathOf(record, encoding) + "' already exists");
    return true;
}

// --- add and add-card ---

// The secrets an add or edit reads before the vault is opened for writing.
struct EntrySecrets {
    // A null pointer means the secret was not asked for; ApplySecret then leaves its field as it
    // is.
    std::unique_ptr<Secret> password;
    std::unique_ptr<Secret> cardNumber;
    std::unique_ptr<Secret> cvv;
};

bool ReadLogonPassword(CommandContext& ctx, EntrySecrets& secrets)
{
    secrets.password = std::make_unique<Secret>();
    // --generate draws the password with the generator options and reads nothing from input.
    if (Has(ctx, "--generate"))
        return GenerateFromOptions(ctx, *secrets.password);
    return ReadEntrySecret(ctx, "Entry password: ", "Repeat entry password: ", *secrets.password);
}

int AddEntry(CommandContext& ctx, bool card)
{
    // Everything but the vault path comes from options, so exactly one word is allowed.
    if (ctx.call.words.size() != 1) {
        ctx.err << (card ? "usage: karvola-cli add-card VAULT --category CATEGORY --description DESCRIPTION ...\n"
                         : "usage: karvola-cli add VAULT --category CATEGORY --description DESCRIPTION ...\n");
        return kExitUsage;
    }
    const std::string& path = ctx.call.words[0];
    Secret password;
    EntrySecrets secrets;
    // The vault password is read before the entry's secrets, so piped input gives the vault
    // password first, then the entry's lines in the order read here.
    if (!ReadVaultPassword(ctx, path, password))
        return ctx.failure;
    if (card) {
        secrets.cardNumber = std::make_unique<Secret>();
        secrets.cvv = std::make_unique<Secret>();
        // For a card, the card number is read before the verification number, as the two lines
        // after the vault password.
        if (!ReadEntrySecret(ctx, "Card number: ", "Repeat card number: ", *secrets.cardNumber) ||
            !ReadEntrySecret(ctx, "Verification number: ", "Repeat verification number: ", *secrets.cvv))
            return ctx.failure;
    } else if (!ReadLogonPassword(ctx, secrets)) {
        return ctx.failure;
    }

    // The planner runs on the text the file holds at write time, so an entry another program added
    // meanwhile is seen by the name check and kept.
    return WriteVault(ctx, path, password, [&](std::string& current, VaultTextEncoding encoding, WritePlan& plan) {
        // The list is built from a reading of `current`; the text itself is consumed only by
        // AppendEntry.
        const RecordList list = BuildRecordList(current);
        // The new record starts from the record builder's defaults, and only the given options
        // change it.
        std::string record = card ? MakeCreditCardRecord({}) : MakeLogonRecord({});
        // An except of records.size() means no record counts as the entry itself.
        bool ok = ApplyOptionFields(ctx, kNameFields, encoding, record) &&
                  CheckEntryName(ctx, list.records, list.records.size(), encoding, record);
        if (card) {
            ok = ok && ApplyOptionFields(ctx, kCardFields, encoding, record) &&
                 ApplySecret(ctx, "the card number", secrets.cardNumber.get(), Tag::CardNumber, encoding, record) &&
                 ApplySecret(ctx, "the verification number", secrets.cvv.get(), Tag::CCVNumber, encoding, record);
        } else {
            ok = ok && ApplyOptionFields(ctx, kLogonFields, encoding, record) && ApplyExpiry(ctx, record) &&
                 ApplySecret(ctx, "the entry password", secrets.password.get(), Tag::Password, encoding, record);
            // Unlike edit, add always sets the lock-down flag: true with --lock-down, otherwise
            // false.
            SetField(record, Tag::LockDownBrowser, Has(ctx, "--lock-down") ? kFlagTrue : kFlagFalse);
        }
        if (!ok) {
            SecureWipe(record);
            return;
        }
        // The path is taken before the record is moved into touched.
        plan.done = "Added " + EntryPathOf(record, encoding);
        // AppendEntry takes `current` over, which is why the planner receives it by non-const
        // reference.
        plan.text = AppendEntry(std::move(current), record);
        plan.touched.push_back(std::move(record));
    });
}

// --- edit ---

int CommandEdit(CommandContext& ctx)
{
    Secret password;
    EntrySecrets secrets;
    if (!StartWrite(ctx, 2, "usage: karvola-cli edit VAULT ENTRY [--description D] [--category C] [--user U] ...\n",
                    password))
        return ctx.failure;
    const std::string& path = ctx.call.words[0];
    // Both would fill the same new password, so giving both is a usage error before any secret is
    // read.
    if (Has(ctx, "--password") && Has(ctx, "--generate")) {
        ctx.err << "karvola-cli edit: --password reads a new password and --generate draws one; give one of them\n";
        return kExitUsage;
    }
    // The secrets are read before the entry is known, so a secret read for the wrong kind of entry
    // is refused later in the planner, and nothing is written.
    if ((Has(ctx, "--password") || Has(ctx, "--generate")) && !ReadLogonPassword(ctx, secrets))
        return ctx.failure;
    if (Has(ctx, "--card-number")) {
        secrets.cardNumber = std::make_unique<Secret>();
        if (!ReadEntrySecret(ctx, "Card number: ", "Repeat card number: ", *secrets.cardNumber))
            return ctx.failure;
    }
    if (Has(ctx, "--cvv")) {
        secrets.cvv = std::make_unique<Secret>();
        if (!ReadEntrySecret(ctx, "Verification number: ", "Repeat verification number: ", *secrets.cvv))
            return ctx.failure;
    }

    return WriteVault(ctx, path, password, [&](std::string& current, VaultTextEncoding encoding, WritePlan& plan) {
        const RecordList list = BuildRecordList(current);
        // With no index the plan stays without text, so nothing is written.
        const std::optional<std::size_t> index = ResolveEntry(ctx, list.records, ctx.call.words[1], encoding);
        if (!index)
            return;
        const std::string& old = list.records[*index];
        // The entry's kind decides which options are allowed and which field table is applied.
        const bool card = IsCreditCardRecord(old);
        // For a credit card, any logon field, a new password, --expires, --lock-down or
        // --no-lock-down is refused. For a logon, any card field, card number or verification
        // number is refused.
        const bool wrongKind = card ? std::any_of(std::begin(kLogonFields), std::end(kLogonFields),
                                                  [&](const OptionField& f) { return Has(ctx, f.option); }) ||
                                          secrets.password || Has(ctx, "--expires") || Has(ctx, "--lock-down") ||
                                          Has(ctx, "--no-lock-down")
                                    : std::any_of(std::begin(kCardFields), std::end(kCardFields),
                                                  [&](const OptionField& f) { return Has(ctx, f.option); }) ||
                                          secrets.cardNumber || secrets.cvv;
        if (wrongKind) {
            Refuse(ctx, kExitUsage,
                   EntryPathOf(old, encoding) + (card ? " is a credit card: logon fields do not apply"
                                                      : " is a logon: card fields do not apply"));
            return;
        }
        // The edit works on a copy, so `old` stays as the file has it for the comparison and the
        // replacement below.
        std::string record = old;
        // The card secrets are null for a logon here, because the wrongKind check refused them, so
        // these two steps change a logon only by passing.
        bool ok =
            ApplyOptionFields(ctx, kNameFields, encoding, record) &&
            CheckEntryName(ctx, list.records, *index, encoding, record) &&
            ApplyOptionFields(
                ctx, card ? std::span<const OptionField>(kCardFields) : std::span<const OptionField>(kLogonFields),
                encoding, record) &&
            ApplySecret(ctx, "the card number", secrets.cardNumber.get(), Tag::CardNumber, encoding, record) &&
            ApplySecret(ctx, "the verification number", secrets.cvv.get(), Tag::CCVNumber, encoding, record);
        if (ok && !card) {
            ok = ApplyExpiry(ctx, record) &&
                 ApplySecret(ctx, "the entry password", secrets.password.get(), Tag::Password, encoding, record);
            // The flag changes only when one of the two options is given; with neither, the entry
            // keeps its setting.
            if (Has(ctx, "--lock-down") || Has(ctx, "--no-lock-down"))
                SetField(record, Tag::LockDownBrowser, Has(ctx, "--lock-down") ? kFlagTrue : kFlagFalse);
            // As the editor does: a password that changed leaves the one it replaces as the
            // previous password.
            std::string before = GetTagValue(old, Tag::Password);
            std::string after = GetTagValue(record, Tag::Password);
            // `ok` is checked again because ApplyExpiry or ApplySecret may just have failed.
            if (ok && after != before)
                SetField(record, Tag::PasswordOld, before);
            // Both copies hold passwords and are wiped whether or not the password changed.
            SecureWipe(before);
            SecureWipe(after);
        }
        if (!ok) {
            SecureWipe(record);
            return;
        }
        // ctx.failure is set to kExitOk, so the unchanged outcome, and a dry run with no plan
        // text, both exit 0.
        if (record == old) {
            // Nothing given changes anything: nothing to write.
            SecureWipe(record);
            ctx.err << "karvola-cli: " << EntryPathOf(old, encoding) << " already is as given; nothing was written\n";
            ctx.failure = kExitOk;
            return;
        }
        plan.done = "Changed " + EntryPathOf(record, encoding);
        // The plan's text is built from `current` by replacing the old entry's text.
        PlanReplacement(ctx, current, old, std::move(record), plan);
    });
}

// --- rm and mv ---

int CommandRemove(CommandContext& ctx)
{
    Secret password;
    if (!StartWrite(ctx, 2, "usage: karvola-cli rm [--dry-run [--json]] VAULT ENTRY\n", password))
        return ctx.failure;
    const std::string& path = ctx.call.words[0];
    return WriteVault(ctx, path, password, [&](std::string& current, VaultTextEncoding encoding, WritePlan& plan) {
        const RecordList list = BuildRecordList(current);
        // An unresolved name leaves the plan without text, and nothing is written.
        const std::optional<std::size_t> index = ResolveEntry(ctx, list.records, ctx.call.words[1], encoding);
        if (!index)
            return;
        plan.done = "Removed " + EntryPathOf(list.records[*index], encoding);
        // The new text is built from the parsed record list without that one record. The
        // category's own record stays, so the category remains even when it is empty.
        plan.text = RemoveRecordFromList(list.records, list.records[*index]);
        // A copy of the removed record, for the dry-run listing.
        plan.touched.push_back(list.records[*index]);
    });
}

int CommandMove(CommandContext& ctx)
{
    Secret password;
    if (!StartWrite(ctx, 3, "usage: karvola-cli mv [--dry-run [--json]] VAULT ENTRY CATEGORY\n", password))
        return ctx.failure;
    const std::string& path = ctx.call.words[0];
    return WriteVault(ctx, path, password, [&](std::string& current, VaultTextEncoding encoding, WritePlan& plan) {
        const RecordList list = BuildRecordList(current);
        const std::optional<std::size_t> index = ResolveEntry(ctx, list.records, ctx.call.words[1], encoding);
        std::string category;
        // The category is converted only when the entry resolved, so a bad entry name is the one
        // reported.
        if (!index || !VaultValue(ctx, "the category", ctx.call.words[2], encoding, category))
            return;
        const std::string& old = list.records[*index];
        // The record is the old one with only its Header changed.
        std::string record = SetTagValue(old, Tag::Header, category);
        // CheckEntryName gives the new category an existing spelling and refuses a clash with
        // another entry, ignoring the entry itself by its index.
        if (!CheckEntryName(ctx, list.records, *index, encoding, record)) {
            SecureWipe(record);
            return;
        }
        // The message uses the respelled Header, so it names the category as it is stored.
        plan.done =
            "Moved " + EntryPathOf(old, encoding) + " to " + ToUtf8(FindTagValue(record, Tag::Header), encoding);
        PlanReplacement(ctx, current, old, std::move(record), plan);
    });
}

// --- rmcat and rename-cat ---

// The entry records of the category whose spellings are given.
std::vector<std::string> EntriesOf(const std::vector<std::string>& records, const std::vector<std::string>& spellings)
{
    // The spellings are exact strings, so this plain comparison finds the entries of every case
    // variant.
    std::vector<std::string> entries;
    for (const std::string& record : records) {
        if (IsEntryRecord(record) &&
            std::find(spellings.begin(), spellings.end(), FindTagValue(record, Tag::Header)) != spellings.end())
            entries.push_back(record);
    }
    return entries;
}

int CommandRemoveCategory(CommandContext& ctx)
{
    Secret password;
    if (!StartWrite(ctx, 2, "usage: karvola-cli rmcat [--force] [--dry-run [--json]] VAULT CATEGORY\n", password))
        return ctx.failure;
    const std::string& path = ctx.call.words[0];
    return WriteVault(ctx, path, password, [&](std::string& current, VaultTextEncoding encoding, WritePlan& plan) {
        const RecordList list = BuildRecordList(current);
        std::string name;
        // The name is converted to the vault's encoding so that it can be compared with the stored
        // Header values.
        if (!VaultValue(ctx, "the category", ctx.call.words[1], encoding, name))
            return;
        // Every spelling the records give this name, ignoring case; none means there is no such
        // category and the command exits 1.
        const std::vector<std::string> spellings = CategorySpellings(list.records, name);
        if (spellings.empty()) {
            Refuse(ctx, kExitNotFound, "no category is named '" + ctx.call.words[1] + "'");
            return;
        }
        // The entries are listed before the --force check, so a dry run prints exactly what
        // --force would remove.
        plan.touched = EntriesOf(list.records, spellings);
        // A dry run lists what --force would remove.
        if (!plan.touched.empty() && !Has(ctx, "--force") && !Has(ctx, "--dry-run")) {
            Refuse(ctx, kExitUsage,
                   "the category '" + ctx.call.words[1] + "' holds " + std::to_string(plan.touched.size()) +
                       " entries; --force removes them with it");
            return;
        }
        // Names that differ only in letter case are one category: every spelling goes.
        std::vector<std::string_view> kept;
        // Every record whose Header is one of the spellings is dropped, the category records as
        // well as the entries.
        for (const std::string& record : list.records) {
            if (std::find(spellings.begin(), spellings.end(), FindTagValue(record, Tag::Header)) == spellings.end())
                kept.push_back(record);
        }
        // The message names the first spelling found.
        plan.done = "Removed the category " + ToUtf8(spellings.front(), encoding) + " and its " +
                    std::to_string(plan.touched.size()) + " entries";
        // The new document is built from the kept records alone.
        plan.text = MakeSavedDocument(kept);
    });
}

int CommandRenameCategory(CommandContext& ctx)
{
    Secret password;
    if (!StartWrite(ctx, 3, "usage: karvola-cli rename-cat [--merge] [--dry-run [--json]] VAULT OLD NEW\n", password))
        return ctx.failure;
    const std::string& path = ctx.call.words[0];
    return WriteVault(ctx, path, password, [&](std::string& current, VaultTextEncoding encoding, WritePlan& plan) {
        // The list is not const because its records are moved into the rebuilt list below.
        RecordList list = BuildRecordList(current);
        std::string oldName;
        std::string newName;
        if (!VaultValue(ctx, "the old name", ctx.call.words[1], encoding, oldName) ||
            !VaultValue(ctx, "the new name", ctx.call.words[2], encoding, newName))
            return;
        // An empty new name is refused before the old name is looked up.
        if (newName.empty()) {
            Refuse(ctx, kExitUsage, "Error, you must enter a category name");
            return;
        }
        const std::vector<std::string> spellings = CategorySpellings(list.records, oldName);
        if (spellings.empty()) {
            Refuse(ctx, kExitNotFound, "no category is named '" + ctx.call.words[1] + "'");
            return;
        }
        // Only a change of letter case is no merge: the new name is the same category.
        const std::vector<std::string> existing = EqualsIgnoringCase(oldName, newName)
                                                      ? std::vector<std::string>()
                                                      : CategorySpellings(list.records, newName);
        // Without --merge, renaming onto another category exits 1; with it, the entries take that
        // category's existing spelling.
        if (!existing.empty()) {
            if (!Has(ctx, "--merge")) {
                Refuse(ctx, kExitNotFound,
                       "a category named '" + ToUtf8(existing.front(), encoding) +
                           "' already exists; --merge moves the entries of '" + ctx.call.words[1] + "' into it");
                return;
            }
            newName = existing.front();
        }
        // The rebuilt list keeps the original record order.
        std::vector<std::string> records;
        records.reserve(list.records.size());
        bool categoryKept = false;
        // Records outside the category are moved over unchanged, and each entry gets the new
        // Header. Of the category's own records, only the first survives as one new category
        // record, and none survives when merging, because the target already has one. With "Web"
        // and "web" records, a rename leaves a single "Sites" record.
        for (std::string& record : list.records) {
            const bool renamed =
                std::find(spellings.begin(), spellings.end(), FindTagValue(record, Tag::Header)) != spellings.end();
            if (!renamed) {
                records.push_back(std::move(record));
            } else if (IsEntryRecord(record)) {
                records.push_back(SetTagValue(record, Tag::Header, newName));
                // A copy of the renamed entry goes to `touched` for the dry-run listing.
                plan.touched.push_back(records.back());
            } else if (existing.empty() && !categoryKept) {
                // One record keeps the category; merged into one that exists, it needs none.
                records.push_back(MakeCategoryRecordInMemory(newName));
                categoryKept = true;
            }
        }
        // The message is built before the records are wiped; it names the old category by its
        // first spelling.
        plan.done = "Renamed the category " + ToUtf8(spellings.front(), encoding) + " to " + ToUtf8(newName, encoding);
        plan.text = MakeSavedDocument(records);
        // The rebuilt records hold decrypted entries, so they are wiped once the document is
        // built.
        for (std::string& record : records)
            SecureWipe(record);
    });
}

int CommandAdd(CommandContext& ctx)
{
    return AddEntry(ctx, false);
}

int CommandAddCard(CommandContext& ctx)
{
    return AddEntry(ctx, true);
}

// Options every writing command takes: a dry run lists what it would change.
std::map<std::string, bool> WithDryRun(std::map<std::string, bool> options)
{
    // insert leaves keys already present alone; all three options added here are flags without
    // values.
    options.insert({{"--dry-run", false}, {"--json", false}, {"--show-secrets", false}});
    return options;
}

// Every field option takes a value, so each is marked true. Entries already in `more` with the
// same name are overwritten.
std::map<std::string, bool> OptionsOf(std::initializer_list<std::span<const OptionField>> sets,
                                      std::map<std::string, bool> more)
{
    for (std::span<const OptionField> set : sets) {
        for (const OptionField& field : set)
            more[field.option] = true;
    }
    return WithDryRun(std::move(more));
}

}  // namespace

std::vector<Command> WriteCommands()
{
    // The generator's own options, such as --length and --exclude, are accepted by add and edit
    // for --generate.
    std::map<std::string, bool> addOptions = GeneratorOptions();
    addOptions.insert({{"--generate", false}, {"--expires", true}, {"--lock-down", false}});
    // Edit takes everything add takes, plus the options that read a new secret and --no-lock-down.
    std::map<std::string, bool> editOptions = addOptions;
    editOptions.insert({{"--password", false}, {"--no-lock-down", false}, {"--card-number", false}, {"--cvv", false}});
    // The option maps decide which options each command accepts: add takes the name and logon
    // fields, add-card the name and card fields, and edit all three sets.
    return {
        {"add", CommandAdd, OptionsOf({kNameFields, kLogonFields}, addOptions),
         "usage: karvola-cli add VAULT --category CATEGORY --description DESCRIPTION [--user USER] [--url URL]\n"
         "       [--notes NOTES] [--expires YYYY-MM-DD|never] [--lock-down] [--generate [--length N]\n"
         "       [--no-upper] [--no-lower] [--no-digits] [--no-symbols] [--exclude CHARS]] [--dry-run [--json]]\n\n"
         "Adds a logon entry. Its password is asked for twice without echo on a terminal, or read as the\n"
         "line after the vault password when standard input is not a terminal; --generate draws one\n"
         "with the generator instead (see 'generate'). The password never expires unless --expires\n"
         "gives the day it expires on. A category spelled like an existing one in another letter case\n"
         "takes the existing spelling; an entry of the same category and description is refused.\n"
         "Example: printf '%s\\n%s\\n' \"$VAULT_PW\" \"$SITE_PW\" | karvola-cli add v.kvf --category 'Web sites'\n"
         "         --description Forum --user me --url https://forum.example\n"},
        {"add-card", CommandAddCard, OptionsOf({kNameFields, kCardFields}, {}),
         "usage: karvola-cli add-card VAULT --category CATEGORY --description DESCRIPTION [--card-type T]\n"
         "       [--name-on-card N] [--card-expiry MM/YY] [--bank B] [--billing-name N] [--billing-company C]\n"
         "       [--billing-address1 A] [--billing-address2 A] [--billing-city C] [--billing-state S]\n"
         "       [--billing-postcode P] [--billing-country C] [--billing-email E] [--billing-phone P]\n"
         "       [--dry-run [--json]]\n\n"
         "Adds a credit card entry. The card number and the verification number are asked for without\n"
         "echo on a terminal, or read as the two lines after the vault password.\n"
         "Example: printf 'pw\\n4111111111111111\\n123\\n' | karvola-cli add-card v.kvf --category 'Credit Cards'\n"
         "         --description Visa --card-expiry 01/30\n"},
        {"edit", CommandEdit, OptionsOf({kNameFields, kLogonFields, kCardFields}, editOptions),
         "usage: karvola-cli edit VAULT ENTRY [--category C] [--description D] [--user U] [--url URL]\n"
         "       [--notes N] [--expires YYYY-MM-DD|never] [--lock-down|--no-lock-down]\n"
         "       [--password | --generate [generator options]] [card options] [--card-number] [--cvv]\n"
         "       [--dry-run [--json]]\n\n"
         "Changes only the fields given. ENTRY is CATEGORY/DESCRIPTION (letter case ignored) or the\n"
         "entry's record id; a name that fits several entries is refused with each of them listed.\n"
         "--password reads a new password (as 'add' does), --generate draws one; the password it\n"
         "replaces becomes the previous password, as in the window's editor. --card-number and --cvv\n"
         "read the card's secrets the same way. The card options are those of 'add-card'.\n"
         "Example: printf 'pw\\nnew-secret\\n' | karvola-cli edit v.kvf 'Web sites/Forum' --password\n"},
        {"rm", CommandRemove, WithDryRun({}),
         "usage: karvola-cli rm [--dry-run [--json]] VAULT ENTRY\n\n"
         "Removes one entry, named as for 'edit'. When it was the last of its category, the category\n"
         "stays. --dry-run lists the entry and writes nothing.\n"
         "Example: karvola-cli rm v.kvf 'Web sites/Forum'\n"},
        {"rmcat", CommandRemoveCategory, WithDryRun({{"--force", false}}),
         "usage: karvola-cli rmcat [--force] [--dry-run [--json]] VAULT CATEGORY\n\n"
         "Removes a category (letter case ignored). A category that holds entries is removed, with\n"
         "them, only with --force. --dry-run lists the entries that would go.\n"
         "Example: karvola-cli rmcat --dry-run --json v.kvf 'Old stuff'\n"},
        {"mv", CommandMove, WithDryRun({}),
         "usage: karvola-cli mv [--dry-run [--json]] VAULT ENTRY CATEGORY\n\n"
         "Moves one entry, named as for 'edit', into CATEGORY (made when there is none; an existing\n"
         "one keeps its spelling). An entry of the same description there is refused.\n"
         "Example: karvola-cli mv v.kvf 'Web sites/Forum' 'Old stuff'\n"},
        {"rename-cat", CommandRenameCategory, WithDryRun({{"--merge", false}}),
         "usage: karvola-cli rename-cat [--merge] [--dry-run [--json]] VAULT OLD NEW\n\n"
         "Renames a category and moves all its entries with it. A NEW name another category already\n"
         "has (letter case ignored) is refused unless --merge is given, which moves the entries into\n"
         "that category. A change of letter case alone is a rename.\n"
         "Example: karvola-cli rename-cat v.kvf 'Web sites' 'Sites'\n"},
    };
}
