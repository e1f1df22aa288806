// Opening a vault in the main window: from the load dialog's OK to a filled, drawn tree,
// for vaults of 1,000 to 100,000 logon entries. Runs on Qt's offscreen platform with its
// own temporary settings store.

#include "app/AppMessages.h"
#include "app/CategoryTreeModel.h"
#include "app/KarvolaApp.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "core/VaultFile.h"
#include "platform/MemoryTuning.h"
#include "platform/RegistrySettings.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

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

void BM_OpenVaultToTree(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("bench.kvf")).toStdString();
    if (!SaveDatabase(path, "bench password", MakeVaultText(count))) {
        state.SkipWithError("cannot write the vault");
        return;
    }

    CMainFrame frame;
    frame.InitialUpdateFrame();
    QCoreApplication::removePostedEvents(&frame, AppEventType(WM_STARTUP_STEP));
    frame.resize(900, 600);
    frame.show();
    QCoreApplication::processEvents();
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

BENCHMARK(BM_OpenVaultToTree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
