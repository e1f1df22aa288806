// The search box as the user sees it: one keystroke, from the box's new text to the tree that
// shows the matches (open, the first one selected, the detail pane following) drawn again. The
// vault is the open benchmarks' one (bench/BenchVault.h) at 10,000 and 100,000 entries; the
// application, its settings store and the offscreen platform are AppBench.cpp's.

#include "app/AppMessages.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/SearchBox.h"
#include "bench/BenchVault.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

void TypeInTheBox(benchmark::State& state, const QString& typed)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("search.kvf")).toStdString();
    if (!benchvault::Write(path, static_cast<int>(state.range(0))))
        return state.SkipWithError("cannot write the vault");
    CMainFrame frame;
    frame.InitialUpdateFrame();
    QCoreApplication::removePostedEvents(&frame, AppEventType(WM_STARTUP_STEP));
    frame.resize(900, 600);
    frame.show();
    UiScript script;
    script.OnDialog(130, [&](CDialog& dialog) {
        dialog.SetDlgItemText(1000, QString::fromStdString(path));
        dialog.SetDlgItemText(1004, QString::fromLatin1(benchvault::kPassword));
        dialog.PressButton(IDOK);
    });
    if (!frame.OpenDatabase())
        return state.SkipWithError("the vault did not open");
    CSearchBox* box = frame.GetSearchBox();
    CLeftView* tree = frame.GetTreeView();
    box->setFocus();  // makes the index, as the user's Ctrl+F does
    // Each iteration is the next keystroke of the query; the box then starts it again.
    int length = 0;
    for (auto _ : state) {
        length = length % static_cast<int>(typed.size()) + 1;
        box->setText(typed.left(length));
        tree->viewport()->repaint();
    }
}

// A word of the description letter by letter; the first letters match nearly every entry.
void BM_SearchBoxKeystroke(benchmark::State& state)
{
    TypeInTheBox(state, QStringLiteral("entry 4711"));
}

BENCHMARK(BM_SearchBoxKeystroke)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
