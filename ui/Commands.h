#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;
class QTimer;

// The commands one object carries: handlers by command id, handlers for ranges of ids (the
// tray's entry items), and optional rules that say when a carried command is enabled.
class CommandHandlers {
public:
    void Set(int id, std::function<void()> handler);
    // One handler for every id in [first, last]; it gets the id.
    void SetRange(int first, int last, std::function<void(int)> handler);
    // A carried command is enabled unless its rule says otherwise.
    void SetEnabledWhen(int id, std::function<bool()> rule);
    void Remove(int id);

    bool Handles(int id) const;
    // Whether a carried command is enabled now (false when not carried).
    bool IsEnabled(int id) const;
    // Runs the handler; false when this object does not carry the id.
    bool Run(int id) const;

private:
    struct Range {
        int first;
        int last;
        std::function<void(int)> handler;
    };
    std::map<int, std::function<void()>> m_handlers;
    std::vector<Range> m_ranges;
    std::map<int, std::function<bool()>> m_rules;
};

// Routes command ids to handlers. Each command is a QAction carrying its id as data, shared
// by menus, toolbars and shortcuts; triggering it executes the command. A command goes to the
// first target of the chain that carries it (for example the active view first, then the
// frame), and last to the router's own handlers. A command nobody carries is disabled, and so
// is one whose rule says so.
class CommandRouter : public QObject {
    Q_OBJECT

public:
    explicit CommandRouter(QObject* parent = nullptr);
    ~CommandRouter() override;

    // The action for a command, created on first use (disabled until UpdateEnabled finds a
    // handler); its data() is the id.
    QAction* Action(int id);
    // The command id an action carries, or 0.
    static int CommandId(const QAction* action);

    // The router's own handlers, tried after every target.
    void SetHandler(int id, std::function<void()> handler);
    void SetRangeHandler(int first, int last, std::function<void(int)> handler);
    void SetEnabledWhen(int id, std::function<bool()> rule);
    CommandHandlers& OwnHandlers() { return m_own; }

    // Adds a target to the end of the chain. The provider is asked each time, so it can follow
    // the active view; it may return null (no such target now).
    void AddTarget(std::function<const CommandHandlers*()> provider);

    // The status-bar prompt (statusTip) and tooltip of a command's action; an empty tip leaves
    // the action without a tooltip of its own.
    void SetPrompt(int id, const QString& prompt, const QString& tip = QString());

    // Whether a command would run now: someone carries it and its rule allows it.
    bool IsEnabled(int id) const;
    // Runs the command as the user would; false (nothing runs) when it is disabled.
    bool Execute(int id);

    // Enables and disables every created action by IsEnabled.
    void UpdateEnabled();
    // Runs UpdateEnabled before the menu shows.
    void WatchMenu(QMenu* menu);
    // Runs UpdateEnabled every interval milliseconds (toolbar buttons follow the state);
    // 0 stops it.
    void UpdatePeriodically(int intervalMs);

signals:
    // After a command ran.
    void CommandExecuted(int id);

private:
    const CommandHandlers* Carrier(int id) const;

    CommandHandlers m_own;
    std::vector<std::function<const CommandHandlers*()>> m_targets;
    std::map<int, QAction*> m_actions;
    QTimer* m_pTimer = nullptr;
};
