/*
 * Parses CSV text into rows in one pass. CsvScanner walks the text with one position and a line
 * counter, reading fields until a line break ends the row, and counts line feeds inside quoted
 * fields so that each row's line stays right. ReadCsv drops blank rows and holds every other row
 * to the header's field count. On the first error it empties the table and keeps only the
 * CsvError. Field text is wiped on the error paths and by the table's destructor, and messages
 * carry line numbers only.
 */
#include "core/CsvReader.h"

#include "core/SecureWipe.h"

#include <utility>

CsvTable::~CsvTable()
{
    // Wipes each field before the vectors free their memory.
    for (CsvRow& row : rows)
        for (std::string& field : row.fields)
            SecureWipe(field);
}

namespace {

// Reads rows one at a time, counting lines as it goes.
class CsvScanner {
public:
    explicit CsvScanner(std::string_view text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }

    // The next row, starting at the current position; an error for a malformed one.
    bool NextRow(CsvRow& row, std::optional<CsvError>& error)
    {
        // The row's line is the line where it starts, even when a quoted field carries it across
        // several lines.
        row.line = m_line;
        row.fields.clear();
        std::string field;
        while (true) {
            // A quote only opens a quoted field as the first character of a field. Leading spaces
            // make the field unquoted, and a later quote is then an error.
            if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                // Saved before reading, so an unclosed quote is reported at the line where it
                // opened, not at the end of the text.
                const std::size_t openedOn = m_line;
                if (!ReadQuoted(field)) {
                    error = CsvError{openedOn, "a quoted field is never closed"};
                    SecureWipe(field);
                    return false;
                }
                // After the closing quote, only a comma, a line break or the end of the text may
                // follow; `"a"b` is refused.
                if (m_pos < m_text.size() && m_text[m_pos] != ',' && m_text[m_pos] != '\n' && m_text[m_pos] != '\r') {
                    error = CsvError{m_line, "text follows a closing quote inside a field"};
                    SecureWipe(field);
                    return false;
                }
            } else {
                while (m_pos < m_text.size() && m_text[m_pos] != ',' && m_text[m_pos] != '\n' &&
                       m_text[m_pos] != '\r') {
                    if (m_text[m_pos] == '"') {
                        error = CsvError{m_line, "a quote stands inside a field that does not begin with one"};
                        SecureWipe(field);
                        return false;
                    }
                    field += m_text[m_pos++];
                }
            }
            // A trailing comma at the end of the text still pushes one more empty field, since the
            // loop runs again after the comma.
            row.fields.push_back(std::move(field));
            field.clear();
            if (m_pos < m_text.size() && m_text[m_pos] == ',') {
                ++m_pos;
                continue;
            }
            // Reached at a line break or at the end of the text, so a last row without a line
            // break is still complete.
            EndLine();
            return true;
        }
    }

private:
    // A field in quotes, the opening quote at m_pos; false when it is never closed.
    bool ReadQuoted(std::string& field)
    {
        ++m_pos;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '"') {
                // A doubled quote inside quotes stands for one quote character and does not close
                // the field.
                if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"') {
                    field += '"';
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return true;
            }
            // Only LF advances the count, so a CR LF inside quotes counts once.
            if (c == '\n')
                ++m_line;
            field += c;
            ++m_pos;
        }
        return false;
    }

    void EndLine()
    {
        // Takes an optional CR, then an optional LF, so CR LF, a lone LF and a lone CR each end
        // one line.
        if (m_pos < m_text.size() && m_text[m_pos] == '\r')
            ++m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == '\n')
            ++m_pos;
        ++m_line;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_line = 1;
};

bool IsBlank(const CsvRow& row)
{
    // An empty line reads as a row of one empty field, and so does a line holding only "".
    return row.fields.size() == 1 && row.fields[0].empty();
}

}  // namespace

CsvTable ReadCsv(std::string_view text)
{
    CsvTable table;
    CsvScanner scanner(text);
    CsvRow row;
    while (!scanner.AtEnd()) {
        if (!scanner.NextRow(row, table.error)) {
            table.rows.clear();
            return table;
        }
        if (IsBlank(row))
            continue;
        // The first row kept is the header, and every later row must have exactly as many fields.
        if (!table.rows.empty() && row.fields.size() != table.rows.front().fields.size()) {
            table.error = CsvError{row.line, "the row has " + std::to_string(row.fields.size()) +
                                                 " fields where the header has " +
                                                 std::to_string(table.rows.front().fields.size())};
            for (std::string& field : row.fields)
                SecureWipe(field);
            table.rows.clear();
            return table;
        }
        table.rows.push_back(std::move(row));
        // Resets the moved-from row, so the next NextRow starts from a known empty state.
        row = CsvRow{};
    }
    return table;
}
