/*
 * Fills a print layout with rows from the main frame's open vault. Each fill function first makes
 * sure a vault is open. It then reads entry texts with ReadPrintFields and turns printable ones
 * into rows with MakePrintRow, following the layout's column flags. When the layout asks for it,
 * the title gets the vault's name and password. Work on the whole record list happens on a
 * RecordCopy, so sorting or choosing never reorders the frame's own records.
 */
#include "app/print/PrintEntries.h"

#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/print/SelectPrintItemsDlg.h"
#include "core/EntrySorter.h"
#include "core/FilePaths.h"
#include "core/SecureWipe.h"
#include "core/VaultText.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"

namespace {

// The tags of the printed columns, in column order.
constexpr std::array<std::string_view, CPrintLayout::kColumnCount> kColumnTags = {
    Tag::Header, Tag::Description, Tag::UserID, Tag::Password, Tag::URL, Tag::Notes,
};

// Copies of the record list that printing works on; they hold passwords.
class RecordCopy {
public:
    explicit RecordCopy(const std::vector<std::string>& records) : m_records(records) {}
    ~RecordCopy()
    {
        // Each copied record is wiped on destruction, whichever way the fill function returns.
        for (std::string& record : m_records)
            SecureWipe(record);
    }
    RecordCopy(const RecordCopy&) = delete;
    RecordCopy& operator=(const RecordCopy&) = delete;
    std::vector<std::string>& Records() { return m_records; }

private:
    std::vector<std::string> m_records;
};

// Every fill method starts here: a vault must be open, or be opened now.
bool EnsureVaultOpen(CMainFrame& frame)
{
    // A non-empty stored password counts as an open vault. Otherwise OpenDatabase is tried, and
    // the user sees the message only when that fails too.
    if (!frame.m_strVaultPassword.empty() || frame.OpenDatabase())
        return true;
    ShowMessage(&frame, QStringLiteral("Error you must first enter the database password."));
    return false;
}

void SetVaultTitle(const CMainFrame& frame, CPrintLayout& layout)
{
    if (layout.m_bPrintDatabasePassword)
        layout.SetTitle(VaultPasswordTitle(frame.m_strVaultPath, frame.m_strVaultPassword));
}

void AddPrintableEntries(const std::vector<std::string>& entries, CPrintLayout& layout)
{
    // One PrintFields serves every entry: ReadPrintFields assigns all six columns and the mark
    // each time, so nothing of the previous entry stays. The values are wiped once, at the end.
    PrintFields fields;
    for (const std::string& entry : entries) {
        ReadPrintFields(entry, fields);
        if (fields.IsPrintable())
            layout.AddRow(MakePrintRow(layout, fields));
    }
}

}  // namespace

PrintFields::~PrintFields()
{
    for (std::string& value : columns)
        SecureWipe(value);
}

void ReadPrintFields(std::string_view entry, PrintFields& fields)
{
    // The lookup tags are the six column tags followed by the credit card tag. One FindTagValues
    // pass thus fills values[c] for tags[c], with the mark's value last.
    std::array<std::string_view, CPrintLayout::kColumnCount + 1> tags{};
    std::copy(kColumnTags.begin(), kColumnTags.end(), tags.begin());
    tags.back() = Tag::CreditCard;
    std::array<std::string_view, tags.size()> values{};
    FindTagValues(entry, tags, values);

    for (std::size_t c = 0; c < kColumnTags.size(); ++c)
        fields.columns[c].assign(values[c]);
    fields.creditCard = IsFlagSet(values.back());
}

PrintRow MakePrintRow(const CPrintLayout& layout, const PrintFields& fields)
{
    // Packs the printed columns to the left. With notes off (the default) and category off too,
    // description goes to cell 0, username to 1, password to 2 and web site to 3; cells 4 and 5
    // stay empty.
    const std::array<int, CPrintLayout::kColumnCount> printed = {layout.m_bCategory, layout.m_bDescription,
                                                                 layout.m_bUsername, layout.m_bPassword,
                                                                 layout.m_bWebSite,  layout.m_bNotes};
    PrintRow row;
    std::size_t cell = 0;
    for (std::size_t c = 0; c < fields.columns.size(); ++c) {
        if (printed[c])
            row.cells[cell++] = FromVault(fields.columns[c]);
    }
    return row;
}

QString VaultPasswordTitle(std::string_view vaultPath, std::string_view password)
{
    return QStringLiteral("Karvola - Database: %1  Password: %2")
        .arg(FromFileSystem(FileNameOf(vaultPath)), VaultPasswordText(password));
}

bool PrintCurrentEntry(CMainFrame& frame, CPrintLayout& layout)
{
    if (!EnsureVaultOpen(frame))
        return false;
    const CLeftView* tree = frame.GetTreeView();
    if (!tree)
        return false;
    const int index = tree->GetSelectedIndex();
    // A negative index covers a tree with no selection; the upper bound keeps the index inside the
    // record list.
    if (index < 0 || static_cast<std::size_t>(index) >= frame.m_records.size()) {
        ShowMessage(&frame, QStringLiteral("Please select an entry on the left window pane to print."));
        return false;
    }
    PrintFields fields;
    ReadPrintFields(frame.m_records[static_cast<std::size_t>(index)], fields);
    // Credit card entries are never printed.
    if (fields.creditCard)
        return false;
    layout.AddRow(MakePrintRow(layout, fields));
    // When the database password is not to be printed, the layout keeps its own title.
    SetVaultTitle(frame, layout);
    return true;
}

bool PrintAllEntries(CMainFrame& frame, CPrintLayout& layout)
{
    if (!EnsureVaultOpen(frame))
        return false;
    if (frame.m_records.empty()) {
        ShowMessage(&frame, QStringLiteral("Error, there are no entries to print."));
        return false;
    }
    // Sorting this copy leaves the frame's records in tree order.
    RecordCopy copy(frame.m_records);
    // Without the category column the entries read best in order of description; with it
    // they stay grouped by category as the tree shows them.
    if (!layout.m_bCategory) {
        CEntrySorter sorter;
        sorter.m_strPrimaryKey = std::string(Tag::Description);
        sorter.m_pList = &copy.Records();
        sorter.SortEntries();
    }
    // Category records and credit card entries are skipped here, so a vault holding only those
    // still returns true with no rows.
    AddPrintableEntries(copy.Records(), layout);
    SetVaultTitle(frame, layout);
    return true;
}

bool PrintChosenEntries(CMainFrame& frame, CPrintLayout& layout)
{
    if (!EnsureVaultOpen(frame))
        return false;
    RecordCopy copy(frame.m_records);
    // The dialog works on the copy's list; whatever that list holds after OK is what gets printed.
    CSelectPrintItemsDlg dialog(&frame);
    dialog.m_pEntries = &copy.Records();
    if (dialog.DoModal() != IDOK)
        return false;
    if (copy.Records().empty()) {
        ShowMessage(&frame, QStringLiteral("Please select entries to print."));
        return false;
    }
    AddPrintableEntries(copy.Records(), layout);
    // Chosen entries carry the vault's name and password in the title too when the user
    // asked for it.
    SetVaultTitle(frame, layout);
    return true;
}
