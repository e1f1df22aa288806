#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// RFC 4180 CSV as browsers and password managers export it: fields separated by commas, rows
// by LF or CR LF, a field in double quotes may hold commas, line breaks and doubled quotes.
// Every row remembers the line it starts on, so that a message can point at it.

struct CsvRow {
    std::size_t line = 0;  // 1-based line of the file the row starts on
    std::vector<std::string> fields;
};

struct CsvError {
    std::size_t line = 0;
    std::string message;  // never holds a field's text: fields may be passwords
};

struct CsvTable {
    std::vector<CsvRow> rows;  // the header row first; rows with no text at all are left out
    std::optional<CsvError> error;

    CsvTable() = default;
    CsvTable(CsvTable&&) = default;
    CsvTable& operator=(CsvTable&&) = default;
    CsvTable(const CsvTable&) = delete;
    CsvTable& operator=(const CsvTable&) = delete;
    ~CsvTable();  // fields may be passwords: wiped
};

// Reads the whole text. An unbalanced quote, text after a closing quote, or a row whose number
// of fields differs from the header's gives an error naming its line, and no rows.
CsvTable ReadCsv(std::string_view text);
