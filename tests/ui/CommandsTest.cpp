/*
 * Checks how CommandRouter sends a command id to handlers: targets are asked in the order they
 * were added, so the active view comes before the frame, and the router's own handlers are reached
 * only when no target carries the id. Each test puts handlers into the fixture's two
 * CommandHandlers and then calls Execute, triggers the id's QAction or shows a watched menu. It
 * then compares the log in calls with the expected order. The tests also fix when an id's single
 * QAction is enabled, that a disabled command does not run, that a range handler gets the exact
 * id, and that a handler may replace itself while it runs.
 */
#include "ui/Commands.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Ids used only as keys here. The tray range is inclusive at both ends: the range test runs
// kTrayLastEntry and is refused kTrayLastEntry + 1.
constexpr int kPrint = 32803;
constexpr int kCopyPassword = 32785;
constexpr int kTrayPlaceholder = 32813;
constexpr int kTrayFirstEntry = 32900;
constexpr int kTrayLastEntry = 33100;

// A frame and a switchable active view, as the main window routes commands.
class CommandRouterTest : public ::testing::Test {
protected:
    // The order of AddTarget is the routing order, so the view is asked before the frame. The view
    // lambda reads activeView at each call, so a test can switch the view later without adding
    // targets again.
    void SetUp() override
    {
        router.AddTarget([this]() -> const CommandHandlers* { return activeView; });
        router.AddTarget([this]() -> const CommandHandlers* { return &frame; });
    }

    // Records who handled which id, so a test can compare the whole sequence of calls at the end.
    void Log(const char* who, int id) { calls.emplace_back(who, id); }

    CommandRouter router;
    CommandHandlers view;
    CommandHandlers frame;
    // Null until a test sets it; while it is null the frame is the first target that can answer.
    const CommandHandlers* activeView = nullptr;
    std::vector<std::pair<std::string, int>> calls;
};

}  // namespace

// A fresh id with no handler gets a disabled action and Execute refuses it. An action made after
// the frame carries the id starts enabled, and removing the handler disables it only once
// UpdateEnabled runs. No handler is ever called here.
TEST_F(CommandRouterTest, CommandWithoutHandlerIsDisabledAndDoesNothing)
{
    QAction* placeholder = router.Action(kTrayPlaceholder);
    EXPECT_EQ(CommandRouter::CommandId(placeholder), kTrayPlaceholder);
    EXPECT_EQ(router.Action(kTrayPlaceholder), placeholder);  // one action per id
    router.UpdateEnabled();
    EXPECT_FALSE(placeholder->isEnabled());
    EXPECT_FALSE(router.Execute(kTrayPlaceholder));

    frame.Set(kCopyPassword, [this] { Log("frame", kCopyPassword); });
    QAction* copy = router.Action(kCopyPassword);
    EXPECT_TRUE(copy->isEnabled());
    router.UpdateEnabled();
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(placeholder->isEnabled());

    frame.Remove(kCopyPassword);
    router.UpdateEnabled();
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(calls.empty());
}

// The view and the frame both carry kPrint. The router's own kCopyPassword handler is never
// reached because the frame carries that id, which is why no "router" entry is expected.
TEST_F(CommandRouterTest, CommandGoesToTheFirstTargetThatCarriesIt)
{
    frame.Set(kPrint, [this] { Log("frame", kPrint); });
    view.Set(kPrint, [this] { Log("view", kPrint); });
    frame.Set(kCopyPassword, [this] { Log("frame", kCopyPassword); });
    router.SetHandler(kCopyPassword, [this] { Log("router", kCopyPassword); });

    EXPECT_TRUE(router.Execute(kPrint));  // no active view yet: the frame prints
    activeView = &view;
    EXPECT_TRUE(router.Execute(kPrint));         // the view comes first
    EXPECT_TRUE(router.Execute(kCopyPassword));  // the view does not carry it: the frame does

    const std::vector<std::pair<std::string, int>> expected{
        {"frame", kPrint}, {"view", kPrint}, {"frame", kCopyPassword}};
    EXPECT_EQ(calls, expected);
}

// The router's own handler answers while no target carries the id; once the frame carries it, the
// same Execute goes to the frame instead.
TEST_F(CommandRouterTest, RouterOwnHandlersComeLast)
{
    router.SetHandler(kPrint, [this] { Log("router", kPrint); });
    EXPECT_TRUE(router.Execute(kPrint));
    frame.Set(kPrint, [this] { Log("frame", kPrint); });
    EXPECT_TRUE(router.Execute(kPrint));
    const std::vector<std::pair<std::string, int>> expected{{"router", kPrint}, {"frame", kPrint}};
    EXPECT_EQ(calls, expected);
}

// One range handler answers every id from kTrayFirstEntry to kTrayLastEntry and receives the id
// itself, e.g. kTrayFirstEntry + 7. A rule from SetEnabledWhen keeps kCopyPassword disabled, and
// Execute refuses it, until vaultOpen is true and UpdateEnabled has run.
TEST_F(CommandRouterTest, RangeHandlerGetsTheIdAndRulesCanDisable)
{
    frame.SetRange(kTrayFirstEntry, kTrayLastEntry, [this](int id) { Log("tray", id); });
    bool vaultOpen = false;
    frame.Set(kCopyPassword, [this] { Log("frame", kCopyPassword); });
    frame.SetEnabledWhen(kCopyPassword, [&vaultOpen] { return vaultOpen; });

    EXPECT_TRUE(router.Execute(kTrayFirstEntry + 7));
    EXPECT_TRUE(router.Execute(kTrayLastEntry));
    EXPECT_FALSE(router.Execute(kTrayLastEntry + 1));

    QAction* copy = router.Action(kCopyPassword);
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(router.Execute(kCopyPassword));  // a disabled command never runs
    vaultOpen = true;
    router.UpdateEnabled();
    EXPECT_TRUE(copy->isEnabled());
    copy->trigger();

    const std::vector<std::pair<std::string, int>> expected{
        {"tray", kTrayFirstEntry + 7}, {"tray", kTrayLastEntry}, {"frame", kCopyPassword}};
    EXPECT_EQ(calls, expected);
}

// Triggering the QAction both runs the handler once and emits CommandExecuted with the id.
TEST_F(CommandRouterTest, TriggeredActionRunsTheHandlerAndReportsIt)
{
    std::vector<int> executed;
    QObject::connect(&router, &CommandRouter::CommandExecuted, [&executed](int id) { executed.push_back(id); });
    frame.Set(kPrint, [this] { Log("frame", kPrint); });
    QAction* print = router.Action(kPrint);
    print->trigger();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(executed, std::vector<int>{kPrint});
}

// The action is disabled when made, because nothing carries the id yet. Watching the menu makes
// its aboutToShow signal refresh the action after the frame gains a handler.
TEST_F(CommandRouterTest, MenuAboutToShowUpdatesItsActions)
{
    QMenu menu;
    QAction* copy = router.Action(kCopyPassword);
    menu.addAction(copy);
    router.WatchMenu(&menu);
    EXPECT_FALSE(copy->isEnabled());
    frame.Set(kCopyPassword, [] {});
    emit menu.aboutToShow();
    EXPECT_TRUE(copy->isEnabled());
}

// The first text of SetPrompt becomes the action's status tip and the second its tool tip.
TEST_F(CommandRouterTest, PromptsGoToStatusTipAndToolTip)
{
    router.SetPrompt(kPrint, QStringLiteral("Print the active document"), QStringLiteral("Print"));
    EXPECT_EQ(router.Action(kPrint)->statusTip(), QStringLiteral("Print the active document"));
    EXPECT_EQ(router.Action(kPrint)->toolTip(), QStringLiteral("Print"));
}

// The running handler installs its own replacement in frame. The first Execute must still finish
// logging "first", and the next one must reach the new handler.
TEST_F(CommandRouterTest, HandlerMayReplaceItselfWhileRunning)
{
    frame.Set(kPrint, [this] {
        Log("first", kPrint);
        frame.Set(kPrint, [this] { Log("second", kPrint); });
    });
    EXPECT_TRUE(router.Execute(kPrint));
    EXPECT_TRUE(router.Execute(kPrint));
    const std::vector<std::pair<std::string, int>> expected{{"first", kPrint}, {"second", kPrint}};
    EXPECT_EQ(calls, expected);
}
