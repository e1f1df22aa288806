// karvola-cli report: the vault's password health, as the window's Password Report shows it,
// in text or JSON. It names entries and never prints a password.

#include "cli/CliCommandSets.h"
#include "cli/CliSupport.h"
#include "core/Clock.h"
#include "core/Expiry.h"
#include "core/PasswordReport.h"
#include "core/VaultText.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Today's vault texts are Windows-1252 (cli/CliSupport.h: ToUtf8).

std::string JsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Holds references to ctx and the record list, which must outlive it; every index in a
// PasswordReport is a position in that list.
class ReportWriter {
public:
    ReportWriter(CommandContext& ctx, const std::vector<std::string>& records) : m_ctx(ctx), m_records(records) {}

    // "Category / Description", escaped for a terminal.
    std::string Name(std::size_t record) const
    {
        const std::string& text = m_records[record];
        const std::string header = GetTagValue(text, Tag::Header);
        const std::string description = Shown(m_ctx, GetTagValue(text, Tag::Description));
        // A record with no category is named by its description alone.
        return header.empty() ? description : Shown(m_ctx, header) + " / " + description;
    }

    // Leaves the object open. Each caller appends its own members and the closing brace, as in
    // {"category": "Web", "description": "Mail", "band": "Poor", "bits": ...}.
    std::string JsonEntry(std::size_t record) const
    {
        const std::string& text = m_records[record];
        return "{\"category\": " + JsonString(ToUtf8(GetTagValue(text, Tag::Header))) +
               ", \"description\": " + JsonString(ToUtf8(GetTagValue(text, Tag::Description)));
    }

    std::string ExpiryDate(std::size_t record) const
    {
        // FormatExpiry's expired flag is dropped; the report's own ExpiringEntry::expired decides
        // "expired" or "expires".
        bool expired = false;
        return FormatExpiry(GetTagValue(m_records[record], Tag::Expires), expired);
    }

    void Text(const PasswordReport& report) const
    {
        std::ostream& out = m_ctx.out;
        out << "Password strength, weakest first:\n";
        for (const RatedEntry& entry : report.rated) {
            std::string strength = StrengthText(entry.strength);
            // Pads the strength text to 20 characters so the names line up; a longer text is kept
            // whole.
            strength.resize(std::max<std::size_t>(strength.size(), 20), ' ');
            out << "  " << strength << "  " << Name(entry.record) << "\n";
        }
        if (report.rated.empty())
            out << "  none\n";

        out << "Passwords used by more than one entry:\n";
        for (std::size_t group = 0; group < report.reused.size(); ++group) {
            out << "  shared password " << group + 1 << ":";
            for (const std::size_t record : report.reused[group])
                out << (record == report.reused[group].front() ? " " : ", ") << Name(record);
            out << "\n";
        }
        if (report.reused.empty())
            out << "  none\n";

        out << "Expired or expiring within 30 days:\n";
        for (const ExpiringEntry& entry : report.expiring) {
            out << "  " << (entry.expired ? "expired " : "expires ") << ExpiryDate(entry.record) << "  "
                << Name(entry.record) << "\n";
        }
        if (report.expiring.empty())
            out << "  none\n";

        out << "Unchanged for over a year:\n";
        // Without change times, this line replaces "none", so an unknown result is never shown as
        // an empty one.
        if (!report.changeTimesKnown)
            out << "  not known: this vault does not record when passwords change\n";
        for (const std::size_t record : report.unchanged)
            out << "  " << Name(record) << "\n";
        if (report.changeTimesKnown && report.unchanged.empty())
            out << "  none\n";
    }

    void Json(const PasswordReport& report) const
    {
        std::ostream& out = m_ctx.out;
        // An empty list prints as []; otherwise each item goes on its own indented line and the
        // bracket closes on a line of its own.
        const auto list = [&out](const auto& items, const auto& write) {
            out << "[";
            for (std::size_t i = 0; i < items.size(); ++i) {
                out << (i == 0 ? "\n    " : ",\n    ");
                write(items[i]);
            }
            out << (items.empty() ? "]" : "\n  ]");
        };
        out << "{\n  \"entries\": ";
        list(report.rated, [&](const RatedEntry& entry) {
            out << JsonEntry(entry.record) << ", \"band\": " << JsonString(BandName(entry.strength.band))
                << ", \"bits\": " << ShownBits(entry.strength.bits) << "}";
        });
        out << ",\n  \"reused\": ";
        list(report.reused, [&](const std::vector<std::size_t>& group) {
            out << "[";
            for (const std::size_t record : group)
                out << (record == group.front() ? "" : ", ") << JsonEntry(record) << "}";
            out << "]";
        });
        out << ",\n  \"expiring\": ";
        list(report.expiring, [&](const ExpiringEntry& entry) {
            out << JsonEntry(entry.record) << ", \"expired\": " << (entry.expired ? "true" : "false")
                << ", \"expires\": " << JsonString(ExpiryDate(entry.record)) << "}";
        });
        out << ",\n  \"unchanged\": ";
        if (report.changeTimesKnown)
            list(report.unchanged, [&](std::size_t record) { out << JsonEntry(record) << "}"; });
        else
            out << "null";
        out << "\n}\n";
    }

private:
    CommandContext& m_ctx;
    const std::vector<std::string>& m_records;
};

int CommandReport(CommandContext& ctx)
{
    if (ctx.call.words.size() != 1) {
        ctx.err << "usage: karvola-cli report [--json] VAULT\n";
        return kExitUsage;
    }
    const auto list = ReadRecordList(ctx, ctx.call.words[0]);
    if (!list)
        return kExitFailed;
    // Uses the records' encoding from ctx and the current time in seconds, which the expiry and
    // unchanged-for-a-year lists are measured against.
    const PasswordReport report = BuildPasswordReport(list->records, ctx.encoding, Clock::NowSeconds());
    const ReportWriter writer(ctx, list->records);
    if (ctx.call.options.count("--json") != 0)
        writer.Json(report);
    else
        writer.Text(report);
    return kExitOk;
}

}  // namespace

// --json is a plain switch that takes no value.
std::vector<Command> ReportCommands()
{
    return {
        {"report",
         CommandReport,
         {{"--json", false}},
         "usage: karvola-cli report [--json] VAULT\n\n"
         "Reports the vault's password health, as the window's Tools > Password Report does: every\n"
         "logon entry's password strength (Poor below 40 bits, Weak below 75, Good below 100,\n"
         "Excellent from 100, as zxcvbn estimates it with the entry's own words counted as weak),\n"
         "weakest first; the entries that share a password; the passwords expired or expiring\n"
         "within 30 days; and, where the vault records when passwords change, those unchanged for\n"
         "over a year. Entries are named by category and description; no password is ever printed.\n"
         "--json writes the same as one JSON object (UTF-8). The vault is only read.\n"
         "Example: karvola-cli report --json v.kvf | python3 -m json.tool\n"},
    };
}
