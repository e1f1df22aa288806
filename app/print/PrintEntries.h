#pragma once

#include "app/print/PrintLayout.h"

#include <array>
#include <string>
#include <string_view>

class CMainFrame;

// What printing reads of an entry text: the values of the six columns in column order
// (category, description, username, password, web site, notes) and the credit card mark.
// Every field printing shows is read here. The values are wiped when the fields go: they
// hold passwords.
struct PrintFields {
    std::array<std::string, CPrintLayout::kColumnCount> columns;
    bool creditCard = false;

    PrintFields() = default;
    PrintFields(const PrintFields&) = delete;
    PrintFields& operator=(const PrintFields&) = delete;
    ~PrintFields();

    // An entry is printed when it has a description and is no credit card entry; records
    // without a description are categories.
    bool IsPrintable() const { return !columns[1].empty() && !creditCard; }
};
void ReadPrintFields(std::string_view entry, PrintFields& fields);

// The row for an entry: the values of the layout's printed columns from the left.
PrintRow MakePrintRow(const CPrintLayout& layout, const PrintFields& fields);

// The title with the vault's file name and password: "Karvola - Database: <name>  Password:
// <password>".
QString VaultPasswordTitle(std::string_view vaultPath, std::string_view password);

// Fill a layout with rows from the frame's open vault (asking for the vault first when none is
// open). Each returns true when there is something to print; every refusal tells the user why,
// except a credit card entry as the current one and a cancelled choice.
bool PrintCurrentEntry(CMainFrame& frame, CPrintLayout& layout);
bool PrintAllEntries(CMainFrame& frame, CPrintLayout& layout);
bool PrintChosenEntries(CMainFrame& frame, CPrintLayout& layout);
