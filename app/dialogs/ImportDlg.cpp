/*
 * Shows a file chosen for import, how its entries will be read and what they would do to the
 * vault, and enables Import only when the plan changes something. The constructor keeps the file
 * bytes and the vault text, builds the controls and calls Refresh. Every change of encoding,
 * default category or column mapping calls Refresh again, which rereads the whole file with
 * ReadImportData, plans with PlanImport, and redraws the preview table, summary and change list;
 * m_read and m_plan are replaced on each pass. For a CSV of another kind the column boxes are
 * filled from its header once, then the file is read again with that mapping.
 */
#include "app/dialogs/ImportDlg.h"

#include "core/Cp1252.h"
#include "core/SecureWipe.h"
#include "ui/ControlIds.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

QString Utf8(std::string_view text)
{
    // The QString is sized by the view's length, so a view with no terminating null byte is read
    // correctly.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString FormatTitle(ImportFormat format)
{
    switch (format) {
    case ImportFormat::Chromium:
        return QStringLiteral("Chromium or Chrome passwords (CSV)");
    case ImportFormat::Firefox:
        return QStringLiteral("Firefox passwords (CSV)");
    case ImportFormat::BitwardenCsv:
        return QStringLiteral("Bitwarden export (CSV)");
    case ImportFormat::BitwardenJson:
        return QStringLiteral("Bitwarden export (JSON, unencrypted)");
    case ImportFormat::KeePassXcCsv:
        return QStringLiteral("KeePassXC export (CSV)");
    case ImportFormat::KeePassXml:
        return QStringLiteral("KeePass export (XML)");
    case ImportFormat::KarvolaCsv:
        return QStringLiteral("Karvola export (CSV)");
    case ImportFormat::MappedCsv:
        return QStringLiteral("CSV of another kind: choose its columns below");
    // Auto names no format that was read, so it falls through to an empty title.
    case ImportFormat::Auto:
        break;
    }
    return {};
}

// BuildControls reads one label per mapping box by index, so this array must be at least as long
// as m_mapping, and each label must sit at the same index as its field in kMappableFields.
const char* const kMappingLabels[] = {
    "&Category:", "&Description:", "&User name:", "&Password:", "&Web site:", "&Notes:", "E&xpires:"};

}  // namespace

CImportDlg::CImportDlg(std::string fileName, std::string fileBytes, std::string vaultText, VaultTextEncoding encoding,
                       QWidget* parent)
    : CDialog(IDD, parent), m_fileName(std::move(fileName)), m_fileBytes(std::move(fileBytes)),
      m_vaultText(std::move(vaultText))
{
    // The vault's encoding goes into the planning settings, where ShowChanges also checks it for
    // its Windows-1252 hint.
    m_settings.encoding = encoding;
    setWindowTitle(QStringLiteral("Karvola - Import"));
    // Refresh reads every box, so the controls must exist before it runs.
    BuildControls();
    Refresh();
}

CImportDlg::~CImportDlg()
{
    // Wipes the file contents and the vault text before their memory is released.
    SecureWipe(m_fileBytes);
    SecureWipe(m_vaultText);
}

void CImportDlg::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    // Values shown, not boxes: their labels name them without a key of their own.
    form->addRow(new QLabel(QStringLiteral("File:"), this), new QLabel(Utf8(m_fileName), this));
    // Created empty; ShowPreview writes the format title into it.
    m_format = AddLabel(QString(), IDC_IMPORT_FORMAT);
    form->addRow(new QLabel(QStringLiteral("Kind:"), this), m_format);

    m_encoding = new QComboBox(this);
    // Item order matters: Refresh maps index 1 to Windows-1252 and any other index to UTF-8.
    m_encoding->addItems({QStringLiteral("UTF-8"), QStringLiteral("Windows-1252 (Western European)")});
    RegisterControl(IDC_IMPORT_ENCODING, m_encoding);
    auto* encodingLabel = new QLabel(QStringLiteral("&Encoding:"), this);
    encodingLabel->setBuddy(m_encoding);
    form->addRow(encodingLabel, m_encoding);

    m_category = AddEdit(IDC_IMPORT_CATEGORY);
    m_category->setText(Utf8(m_settings.defaultCategory));
    auto* categoryLabel = new QLabel(QStringLiteral("Category for entries wit&hout one:"), this);
    categoryLabel->setBuddy(m_category);
    form->addRow(categoryLabel, m_category);

    auto* mappingBox = new QGroupBox(QStringLiteral("Columns of the file"), this);
    auto* mappingForm = new QFormLayout(mappingBox);
    for (std::size_t i = 0; i < m_mapping.size(); ++i) {
        m_mapping[i] = new QComboBox(mappingBox);
        // The mapping boxes take consecutive ids starting at IDC_IMPORT_MAP_FIRST.
        RegisterControl(IDC_IMPORT_MAP_FIRST + static_cast<int>(i), m_mapping[i]);
        auto* label = new QLabel(QString::fromLatin1(kMappingLabels[i]), mappingBox);
        label->setBuddy(m_mapping[i]);
        mappingForm->addRow(label, m_mapping[i]);
        connect(m_mapping[i], &QComboBox::currentIndexChanged, this, [this] {
            // The guard keeps Refresh from running while FillMappingChoices clears and refills the
            // boxes, where each clear and added item can move the index and would reread the file
            // halfway through the fill.
            if (m_mappingFilled)
                Refresh();
        });
    }
    m_mappingBox = mappingBox;
    layout->addWidget(mappingBox);

    auto* previewLabel = new QLabel(QStringLiteral("The &first entries as they will be imported:"), this);
    layout->addWidget(previewLabel);
    m_preview = new QTableWidget(this);
    // Six columns, matching the six cells ShowPreview writes for each row.
    m_preview->setColumnCount(6);
    m_preview->setHorizontalHeaderLabels({QStringLiteral("Category"), QStringLiteral("Description"),
                                          QStringLiteral("Kind"), QStringLiteral("User name"),
                                          QStringLiteral("Web site"), QStringLiteral("Notes")});
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->verticalHeader()->hide();
    m_preview->horizontalHeader()->setStretchLastSection(true);
    m_preview->setAccessibleName(QStringLiteral("Entries to import"));
    RegisterControl(IDC_IMPORT_PREVIEW, m_preview);
    previewLabel->setBuddy(m_preview);
    layout->addWidget(m_preview, 1);

    m_summary = AddLabel(QString(), IDC_IMPORT_SUMMARY);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_changes = new QListWidget(this);
    m_changes->setAccessibleName(QStringLiteral("What the import changes"));
    m_changes->setMaximumHeight(120);
    RegisterControl(IDC_IMPORT_CHANGES, m_changes);
    layout->addWidget(m_changes);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = AddPushButton(IDOK, QStringLiteral("&Import"));
    QPushButton* cancel = AddPushButton(IDCANCEL, QStringLiteral("Cancel"));
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    SetDefaultButton(IDOK);

    connect(m_encoding, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    // Each keystroke in the category box rereads and replans the whole file.
    connect(m_category, &QLineEdit::textChanged, this, [this] { Refresh(); });
    resize(760, 560);
}

bool CImportDlg::OnInitDialog()
{
    // Nothing is left to set up here: the constructor already built and filled every control.
    return true;
}

void CImportDlg::FillMappingChoices()
{
    // Offered once the header is known; a column whose header names the field is chosen.
    m_mappingFilled = false;
    for (std::size_t i = 0; i < m_mapping.size(); ++i) {
        QComboBox* box = m_mapping[i];
        box->clear();
        box->addItem(QStringLiteral("(none)"));
        for (const std::string& column : m_read.header)
            box->addItem(Utf8(column));
        // The guessed column is the one whose header equals the field name ignoring case; if
        // several match, the last wins because later matches overwrite, and with none the box
        // stays on "(none)".
        const QString field = Utf8(kMappableFields[i]);
        for (int c = 1; c < box->count(); ++c)
            if (box->itemText(c).compare(field, Qt::CaseInsensitive) == 0)
                box->setCurrentIndex(c);
    }
    m_mappingFilled = true;
}

void CImportDlg::Refresh()
{
    m_options.encoding = m_encoding->currentIndex() == 1 ? ImportFileEncoding::Windows1252 : ImportFileEncoding::Utf8;
    m_settings.defaultCategory = m_category->text().trimmed().toStdString();
    // The mapping is rebuilt from scratch each time; a box left on "(none)" adds nothing, so that
    // field takes no column.
    m_options.mapping.clear();
    if (m_mappingFilled) {
        for (std::size_t i = 0; i < m_mapping.size(); ++i)
            if (m_mapping[i]->currentIndex() > 0)
                m_options.mapping[std::string(kMappableFields[i])] = m_mapping[i]->currentText().toStdString();
    }
    m_read = ReadImportData(m_fileBytes, m_options);
    // On the first read of such a CSV with a header, the boxes are filled with guessed columns and
    // the file is read again; the second pass finds m_mappingFilled set, so this recurses once
    // only, and the return keeps this call from redrawing with the unmapped result.
    if (m_read.format == ImportFormat::MappedCsv && !m_mappingFilled && !m_read.header.empty()) {
        FillMappingChoices();
        Refresh();
        return;
    }
    // Once the file is known to be a mapped CSV, later reads are told so; otherwise the format is
    // detected again each time.
    m_options.format = m_read.format == ImportFormat::MappedCsv ? ImportFormat::MappedCsv : ImportFormat::Auto;
    m_mappingBox->setVisible(m_read.format == ImportFormat::MappedCsv);
    // A read error or an empty default category leaves an empty plan, so no plan from an earlier
    // pass survives.
    m_plan = m_read.error || m_settings.defaultCategory.empty()
                 ? ImportPlan{}
                 : PlanImport(m_vaultText, m_read.entries, m_settings, false).plan;
    ShowPreview();
    ShowChanges();
}

void CImportDlg::ShowPreview()
{
    m_format->setText(FormatTitle(m_read.format));
    // At most kPreviewRows rows, and none when the read failed.
    const int rows = m_read.error ? 0 : static_cast<int>(std::min<std::size_t>(m_read.entries.size(), kPreviewRows));
    m_preview->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const ImportedEntry& entry = m_read.entries[static_cast<std::size_t>(row)];
        // An entry without a category is shown under the default category typed above, where the
        // import would file it.
        const QString category = entry.Category().empty() ? Utf8(m_settings.defaultCategory) : Utf8(entry.Category());
        const QString cells[] = {category,
                                 Utf8(entry.Description()),
                                 entry.card ? QStringLiteral("Credit card") : QStringLiteral("Logon"),
                                 Utf8(entry.logon.userId),
                                 Utf8(entry.logon.url),
                                 Utf8(entry.logon.notes).replace(QLatin1String("\r\n"), QLatin1String(" / "))};
        for (int column = 0; column < 6; ++column)
            m_preview->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    m_preview->resizeColumnsToContents();
}

void CImportDlg::ShowChanges()
{
    m_changes->clear();
    QString summary;
    bool importable = false;
    if (m_read.error) {
        summary = m_read.error->line > 0
                      ? QStringLiteral("The file cannot be imported: line %1: %2.")
                            .arg(m_read.error->line)
                            .arg(Utf8(m_read.error->message))
                      : QStringLiteral("The file cannot be imported: %1.").arg(Utf8(m_read.error->message));
    } else if (m_settings.defaultCategory.empty()) {
        summary = QStringLiteral("Give a category for the entries that have none.");
    } else if (!m_plan.problems.empty()) {
        // Any problem blocks the whole import, so importable stays false in this branch.
        summary = QStringLiteral("%1 entries cannot go into this vault, so nothing can be imported:")
                      .arg(m_plan.problems.size());
        for (const std::string& problem : m_plan.problems)
            m_changes->addItem(Utf8(problem));
        // The hint is added only for a Windows-1252 vault, pointing to the tool that lets it store
        // any text.
        if (m_settings.encoding == VaultTextEncoding::Cp1252)
            summary += QStringLiteral(
                " This vault holds Western European characters only; Tools > Strengthen Vault "
                "Encryption... lets it store any text.");
    } else {
        summary = QStringLiteral(
                      "%1 entries will be added, %2 updated (their old password becomes the previous "
                      "one) and %3 skipped as already there.")
                      .arg(m_plan.added.size())
                      .arg(m_plan.updated.size())
                      .arg(m_plan.skipped.size());
        if (m_read.extrasInNotes > 0)
            summary += QStringLiteral(
                           " The notes of %1 entries keep fields that have no place of their own, one "
                           "\"Name: value\" line each.")
                           .arg(m_read.extrasInNotes);
        // Each list row reads "Added: <category> / <description>", and so on for the other two
        // lists.
        const auto list = [this](const char* what, const std::vector<ImportedName>& names) {
            for (const ImportedName& name : names)
                m_changes->addItem(QStringLiteral("%1: %2 / %3")
                                       .arg(QString::fromLatin1(what), Utf8(name.category), Utf8(name.description)));
        };
        list("Added", m_plan.added);
        list("Updated", m_plan.updated);
        list("Skipped", m_plan.skipped);
        // Even with no problems, Import is enabled only when the plan reports a change to the
        // vault.
        importable = m_plan.ChangesVault();
    }
    m_summary->setText(summary);
    EnableDlgItem(IDOK, importable);
}
