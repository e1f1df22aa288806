// The main window with vaults of 1,000 to 100,000 logon entries, measured as the user sees
// it: opening a vault (from the load dialog's OK to a filled, drawn tree), and creating,
// editing and deleting one entry (from the command to the rebuilt, drawn tree). Runs on Qt's
// offscreen platform with its own temporary settings store.
//
// Each figure is measured on a legacy vault (BM_Name) and on a format-2 vault, the default for
// new vaults (BM_Format2Name). The window derives a format-2 key on a worker thread: the CPU
// time of these benchmarks, the window thread's, leaves the derivation out (karvola-bench's
// BM_Format2KeyDerivation reports it apart); their real time holds it.

#include "app/AppMessages.h"
#include "app/CategoryTreeModel.h"
#include "app/KarvolaApp.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/Resources.h"
#include "app/TrayIcon.h"
#include "app/print/PrintEntries.h"
#include "app/print/PrintJob.h"
#include "app/print/PrintLayout.h"
#include "core/VaultFile.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"
#include "platform/MemoryTuning.h"
#include "platform/RegistrySettings.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <cstdlib>  // defines __GLIBC__ on the GNU C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A vault of `count` logon entries spread over 40 categories.
std::string MakeVaultText(int count)
{
    std::string text = "<Version>1.1</Version>";
    text.reserve(static_cast<std::size_t>(count) * 190);
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "<Entry><Header>Category " + std::to_string(i % 40) + "</Header><Description>Site " + n +
                "</Description><UserID>user" + n + "@example.com</UserID><Password>pw" + n +
                "!Xq7</Password><URL>https://www.example.com/login/" + n + "</URL><Notes>Account number " + n +
                "</Notes></Entry>";
    }
    return text;
}

// Writes a vault of `count` entries in `format` at `path` (format 2 at the default figures).
bool WriteVaultAt(const std::string& path, int count, VaultFormat format)
{
    std::unique_ptr<VaultKey> key;
    // A format-2 vault in the revision the program writes: opening it converts nothing.
    const std::string text =
        format == VaultFormat::Format2 ? ConvertVaultTextToUtf8Revision(MakeVaultText(count)) : MakeVaultText(count);
    return WriteVaultFile(path, "bench password", text, format, key).IsOk();
}

// The path of a vault of `count` entries written into `dir`; empty when it cannot be written.
std::string WriteVault(const QTemporaryDir& dir, int count, VaultFormat format)
{
    const std::string path = dir.filePath(QStringLiteral("bench.kvf")).toStdString();
    return WriteVaultAt(path, count, format) ? path : std::string();
}

// The main window shown, without the start-up step that would open a vault.
void ShowFrame(CMainFrame& frame)
{
    frame.InitialUpdateFrame();
    QCoreApplication::removePostedEvents(&frame, AppEventType(WM_STARTUP_STEP));
    frame.resize(900, 600);
    frame.show();
    QCoreApplication::processEvents();
}

void OpenVaultToTree(benchmark::State& state, VaultFormat format)
{
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const std::string path = WriteVault(dir, count, format);
    if (path.empty())
        return state.SkipWithError("cannot write the vault");

    CMainFrame frame;
    ShowFrame(frame);
    CLeftView* tree = frame.GetTreeView();

    for (auto _ : state) {
        state.PauseTiming();
        UiScript script;
        script.OnDialog(130, [&](CDialog& dialog) {
            dialog.SetDlgItemText(1000, QString::fromStdString(path));
            dialog.SetDlgItemText(1004, QStringLiteral("bench password"));
            state.ResumeTiming();
            dialog.PressButton(IDOK);
        });
        const bool opened = frame.OpenDatabase();
        // Open the first category and draw what shows.
        tree->expand(tree->Model()->index(0, 0));
        tree->viewport()->repaint();
        state.PauseTiming();
        if (!opened || tree->Model()->rowCount() != 40) {
            state.SkipWithError("the vault did not open");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["entries"] = count;
}

void BM_OpenVaultToTree(benchmark::State& state)
{
    OpenVaultToTree(state, VaultFormat::Legacy);
}

void BM_Format2OpenVaultToTree(benchmark::State& state)
{
    OpenVaultToTree(state, VaultFormat::Format2);
}

BENCHMARK(BM_OpenVaultToTree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Format2OpenVaultToTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A line of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 where there is none.
long StatusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size()));
    }
    return -1;
}

// Starts a new peak at the memory resident now.
bool ResetPeakMemory()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return static_cast<bool>(clearRefs);
}

// Resident memory of the window opening a vault and then the same vault again, as the user
// does: the peak of each open above what was resident before the first, and what stays
// resident after the second, in MiB of the whole process.
void OpenVaultPeakMemory(benchmark::State& state, VaultFormat format)
{
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const std::string path = WriteVault(dir, count, format);
    if (path.empty())
        return state.SkipWithError("cannot write the vault");
    CMainFrame frame;
    ShowFrame(frame);
    const auto open = [&]() {
        UiScript script;
        script.OnDialog(130, [&](CDialog& dialog) {
            dialog.SetDlgItemText(1000, QString::fromStdString(path));
            dialog.SetDlgItemText(1004, QStringLiteral("bench password"));
            dialog.PressButton(IDOK);
        });
        const bool opened = frame.OpenDatabase();
        frame.GetTreeView()->viewport()->repaint();
        return opened;
    };
    constexpr double kKiBPerMiB = 1024.0;
    for (auto _ : state) {
#if defined(__GLIBC__)
        malloc_trim(0);  // what writing the vault left in the heap is no part of the open
#endif
        const long before = StatusKiB("VmRSS:");
        if (!ResetPeakMemory()) {
            state.SkipWithError("the peak cannot be reset here");
            return;
        }
        const bool first = open();
        const long firstPeak = StatusKiB("VmHWM:");
        ResetPeakMemory();
        const bool second = open();
        const long secondPeak = StatusKiB("VmHWM:");
        const long after = StatusKiB("VmRSS:");
        if (!first || !second) {
            state.SkipWithError("the vault did not open");
            return;
        }
        state.counters["before_MiB"] = static_cast<double>(before) / kKiBPerMiB;
        state.counters["first_peak_MiB"] = static_cast<double>(firstPeak) / kKiBPerMiB;
        state.counters["second_peak_MiB"] = static_cast<double>(secondPeak) / kKiBPerMiB;
        state.counters["held_after_MiB"] = static_cast<double>(after) / kKiBPerMiB;
        state.counters["vault_file_MiB"] =
            static_cast<double>(QFileInfo(QString::fromStdString(path)).size()) / (kKiBPerMiB * kKiBPerMiB);
    }
}

void BM_OpenVaultPeakMemory(benchmark::State& state)
{
    OpenVaultPeakMemory(state, VaultFormat::Legacy);
}

void BM_Format2OpenVaultPeakMemory(benchmark::State& state)
{
    OpenVaultPeakMemory(state, VaultFormat::Format2);
}

BENCHMARK(BM_OpenVaultPeakMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Format2OpenVaultPeakMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A main window with a vault of `count` entries open; tests of editing commands start here.
class OpenVaultFixture {
public:
    OpenVaultFixture(int count, VaultFormat format)
    {
        m_path = m_dir.filePath(QStringLiteral("bench.kvf")).toStdString();
        m_ready = WriteVaultAt(m_path, count, format);
#if defined(__GLIBC__)
        malloc_trim(0);  // what writing the vault left in the heap is no part of the program
#endif
        ShowFrame(m_frame);
        UiScript script;
        script.OnDialog(130, [&](CDialog& dialog) {
            dialog.SetDlgItemText(1000, QString::fromStdString(m_path));
            dialog.SetDlgItemText(1004, QString::fromLatin1(kPassword));
            dialog.PressButton(IDOK);
        });
        m_ready = m_ready && m_frame.OpenDatabase();
    }

    bool Ready() const
    {
        return m_ready;
    }
    CMainFrame& Frame()
    {
        return m_frame;
    }
    CLeftView& Tree()
    {
        return *m_frame.GetTreeView();
    }
    // What the user looks at after a command: the tree drawn again.
    void Draw()
    {
        Tree().viewport()->repaint();
    }

    static constexpr char kPassword[] = "bench password";

private:
    QTemporaryDir m_dir;
    std::string m_path;
    CMainFrame m_frame;
    bool m_ready = false;
};

// Runs a command once untimed and then once per iteration, each time after its untimed
// preparation; both say whether they did their work. The first command after an open grows the
// heap to the sizes of the vault's buffers, a page fault per page: the figures are of the
// commands after it, as the user makes them one after another. BM_FirstEditAfterOpen measures
// the first.
template <typename Prepare, typename Command>
void RunAfterOneUntimed(benchmark::State& state, const char* failure, Prepare prepare, Command command)
{
    if (!prepare() || !command()) {
        state.SkipWithError(failure);
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = prepare();
        state.ResumeTiming();
        if (!ready || !command()) {
            state.SkipWithError(failure);
            break;
        }
    }
}

bool Prepared()
{
    return true;
}

// Gives the selected entry a new password through the entry editor.
bool EditSelectedEntry(OpenVaultFixture& fixture, int edit)
{
    UiScript script;
    script.OnDialog(135, [edit](CDialog& dialog) {
        const QString password = QStringLiteral("changed %1").arg(edit);
        dialog.SetDlgItemText(1004, password);
        dialog.SetDlgItemText(1013, password);
        dialog.PressButton(IDOK);
    });
    fixture.Frame().OnEditEntry();
    fixture.Draw();
    return script.Problems().isEmpty();
}

void CreateEntry(benchmark::State& state, VaultFormat format)
{
    OpenVaultFixture fixture(static_cast<int>(state.range(0)), format);
    if (!fixture.Ready()) {
        state.SkipWithError("the vault did not open");
        return;
    }
    fixture.Tree().SelectItemByName("Category 7", "Site 7");
    int made = 0;
    RunAfterOneUntimed(state, "the new entry was not saved", Prepared, [&] {
        UiScript script;
        script.OnDialog(208, [](CDialog& dialog) { dialog.PressButton(IDOK); });
        script.OnDialog(135, [&made](CDialog& dialog) {
            dialog.SetDlgItemText(1011, QStringLiteral("New site %1").arg(made));
            dialog.SetDlgItemText(1004, QStringLiteral("new password"));
            dialog.SetDlgItemText(1013, QStringLiteral("new password"));
            dialog.PressButton(IDOK);
        });
        fixture.Frame().OnCreateNewEntry();
        fixture.Draw();
        ++made;
        return script.Problems().isEmpty();
    });
}

void EditEntry(benchmark::State& state, VaultFormat format)
{
    OpenVaultFixture fixture(static_cast<int>(state.range(0)), format);
    if (!fixture.Ready()) {
        state.SkipWithError("the vault did not open");
        return;
    }
    fixture.Tree().SelectItemByName("Category 7", "Site 7");
    int edits = 0;
    RunAfterOneUntimed(state, "the entry was not edited", Prepared,
                       [&] { return EditSelectedEntry(fixture, edits++); });
}

void DeleteEntry(benchmark::State& state, VaultFormat format)
{
    const int count = static_cast<int>(state.range(0));
    OpenVaultFixture fixture(count, format);
    if (!fixture.Ready()) {
        state.SkipWithError("the vault did not open");
        return;
    }
    int next = 0;
    std::optional<UiScript> script;
    const auto selectNext = [&] {
        const std::string description = "Site " + std::to_string(next);
        fixture.Tree().SelectItemByName("Category " + std::to_string(next % 40), description);
        const int selected = fixture.Tree().GetSelectedIndex();
        ++next;
        script.emplace();
        script->AnswerNextMessage(IDYES);
        return next < count && selected >= 0 &&
               GetTagValue(fixture.Frame().m_records[static_cast<std::size_t>(selected)], Tag::Description) ==
                   description;
    };
    RunAfterOneUntimed(state, "the entry was not deleted", selectNext, [&] {
        fixture.Frame().OnDeleteItem();
        fixture.Draw();
        return script->Problems().isEmpty();
    });
}

// The first edit after the vault was opened, with the heap as the open left it.
void FirstEditAfterOpen(benchmark::State& state, VaultFormat format)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<OpenVaultFixture>(static_cast<int>(state.range(0)), format);
        fixture->Tree().SelectItemByName("Category 7", "Site 7");
        state.ResumeTiming();
        const bool edited = fixture->Ready() && EditSelectedEntry(*fixture, 0);
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
        if (!edited) {
            state.SkipWithError("the entry was not edited");
            break;
        }
    }
}

// Opening the icon's menu as the user does after a rebuild, from the right click to the
// biggest category's items on the screen: the menu, "Load web site:", then that category.
void BM_OpenTrayBiggestCategory(benchmark::State& state)
{
    OpenVaultFixture fixture(static_cast<int>(state.range(0)), VaultFormat::Legacy);
    if (!fixture.Ready()) {
        state.SkipWithError("the vault did not open");
        return;
    }
    CMainFrame& frame = fixture.Frame();
    CTrayIcon& tray = frame.TrayIcon();
    // The category with the most entries that have a web site.
    std::map<std::string, int> listed;
    for (const std::string& record : frame.m_records) {
        if (!GetTagValue(record, Tag::Description).empty() && !GetTagValue(record, Tag::URL).empty())
            ++listed[GetTagValue(record, Tag::Header)];
    }
    const auto biggest = std::max_element(listed.begin(), listed.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
    if (biggest == listed.end()) {
        state.SkipWithError("no entry is listed");
        return;
    }
    const QString biggestName = QString::fromStdString(biggest->first);
    const QPoint at(100, 100);
    int items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tray.BuildMenu(IDR_TRAY_MENU, frame.m_records, &frame.m_webSites);  // what every rebuild does
        state.ResumeTiming();
        QMenu* menu = tray.Menu();
        menu->popup(at);
        QMenu* webSites = tray.WebSiteMenu();
        if (!webSites) {
            state.SkipWithError("no web-site popup");
            break;
        }
        webSites->popup(at);
        QMenu* category = nullptr;
        for (QAction* action : webSites->actions()) {
            if (action->menu() && action->menu()->title() == biggestName)
                category = action->menu();
        }
        if (!category) {
            state.SkipWithError("the biggest category is not listed");
            break;
        }
        category->popup(at);
        category->repaint();
        state.PauseTiming();
        items = static_cast<int>(category->actions().size());
        category->hide();
        webSites->hide();
        menu->hide();
        QCoreApplication::processEvents();
        // The menus a rebuild replaced go with deleteLater; the program's event loop deletes
        // them, processEvents here does not: left, every round's menus would pile up and the
        // next round would take fresh memory.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["items"] = items;
}
BENCHMARK(BM_OpenTrayBiggestCategory)->Arg(100000)->Unit(benchmark::kMillisecond);

// Printing every entry of a vault the window opened, as "Print all items" does.
void PrintAllEntriesOfOpenVault(benchmark::State& state, VaultFormat format)
{
    OpenVaultFixture fixture(static_cast<int>(state.range(0)), format);
    if (!fixture.Ready()) {
        state.SkipWithError("the vault did not open");
        return;
    }
    QTemporaryDir dir;
    CPrintLayout layout(&fixture.Frame());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("entries.pdf")));
    printer.setPageOrientation(QPageLayout::Landscape);
    for (auto _ : state) {
        layout.ClearRows();
        PrintAllEntries(fixture.Frame(), layout);
        layout.ComputeColumnWidths();
        if (!RunPrintJob(printer, layout, false)) {
            state.SkipWithError("cannot write the PDF");
            return;
        }
    }
    state.counters["pages"] = layout.m_nPages;
}

// Each editing and printing figure in both formats.
#define KARVOLA_BOTH_FORMATS(name)                 \
    void BM_##name(benchmark::State& state)        \
    {                                              \
        name(state, VaultFormat::Legacy);          \
    }                                              \
    void BM_Format2##name(benchmark::State& state) \
    {                                              \
        name(state, VaultFormat::Format2);         \
    }
KARVOLA_BOTH_FORMATS(CreateEntry)
KARVOLA_BOTH_FORMATS(EditEntry)
KARVOLA_BOTH_FORMATS(DeleteEntry)
KARVOLA_BOTH_FORMATS(FirstEditAfterOpen)
KARVOLA_BOTH_FORMATS(PrintAllEntriesOfOpenVault)
#undef KARVOLA_BOTH_FORMATS

BENCHMARK(BM_CreateEntry)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditEntry)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteEntry)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstEditAfterOpen)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Format2CreateEntry)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Format2EditEntry)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Format2DeleteEntry)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Format2FirstEditAfterOpen)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintAllEntriesOfOpenVault)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Format2PrintAllEntriesOfOpenVault)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    KeepFreedMemoryForReuse();  // as the program does
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    qputenv("KARVOLA_REGISTRY", home.filePath(QStringLiteral("registry")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Karvola"));
    InstallRegistrySettings();
    InitAppResources();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
