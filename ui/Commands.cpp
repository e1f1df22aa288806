/*
 * Keeps, for each object that can act on commands, handlers by id, handlers for id ranges and
 * optional enable rules; the router asks each target provider in the order added, then its own
 * handlers, for the first set that carries an id, and checks only that set's rule before running
 * it. Each id gets one lazily created QAction whose triggering goes through Execute. An action's
 * enabled state is set when it is created and later only by UpdateEnabled, which runs when a
 * watched menu is about to show, on the optional timer, or when called directly.
 */
#include "ui/Commands.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTimer>

void CommandHandlers::Set(int id, std::function<void()> handler)
{
    // An empty handler unregisters the id, though a range may still cover it; any rule stored for
    // the id is kept.
    if (handler) {
        m_handlers[id] = std::move(handler);
    } else {
        m_handlers.erase(id);
    }
}

void CommandHandlers::SetRange(int first, int last, std::function<void(int)> handler)
{
    // A reversed range (first > last) or an empty handler is dropped. Overlapping ranges are all
    // kept, and the one added first wins in Handles and Run.
    if (first <= last && handler) {
        m_ranges.push_back({first, last, std::move(handler)});
    }
}

void CommandHandlers::SetEnabledWhen(int id, std::function<bool()> rule)
{
    if (rule) {
        m_rules[id] = std::move(rule);
    } else {
        m_rules.erase(id);
    }
}

void CommandHandlers::Remove(int id)
{
    m_handlers.erase(id);
    m_rules.erase(id);
}

bool CommandHandlers::Handles(int id) const
{
    // Single-id handlers are checked before ranges, so an id with its own handler inside a range
    // runs that handler.
    if (m_handlers.count(id) != 0) {
        return true;
    }
    for (const Range& range : m_ranges) {
        if (id >= range.first && id <= range.last) {
            return true;
        }
    }
    return false;
}

bool CommandHandlers::IsEnabled(int id) const
{
    if (!Handles(id)) {
        return false;
    }
    const auto rule = m_rules.find(id);
    // No rule means enabled. Rules are looked up by exact id, so a rule also applies to one id
    // inside a range.
    return rule == m_rules.end() || rule->second();
}

bool CommandHandlers::Run(int id) const
{
    if (const auto handler = m_handlers.find(id); handler != m_handlers.end()) {
        // A copy: the handler may replace itself while it runs.
        const std::function<void()> run = handler->second;
        run();
        return true;
    }
    for (const Range& range : m_ranges) {
        if (id >= range.first && id <= range.last) {
            // Copied because the handler may call SetRange, which can grow m_ranges and invalidate
            // the range it came from.
            const std::function<void(int)> run = range.handler;
            run(id);
            return true;
        }
    }
    return false;
}

CommandRouter::CommandRouter(QObject* parent) : QObject(parent)
{
}

CommandRouter::~CommandRouter() = default;

QAction* CommandRouter::Action(int id)
{
    if (const auto found = m_actions.find(id); found != m_actions.end()) {
        return found->second;
    }
    auto* action = new QAction(this);
    action->setData(id);
    action->setEnabled(IsEnabled(id));
    // Execute checks the carrier and its rule again, so an action whose enabled state is stale
    // still runs nothing that is now disabled.
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    m_actions.emplace(id, action);
    return action;
}

int CommandRouter::CommandId(const QAction* action)
{
    return action ? action->data().toInt() : 0;
}

void CommandRouter::SetHandler(int id, std::function<void()> handler)
{
    m_own.Set(id, std::move(handler));
}

void CommandRouter::SetRangeHandler(int first, int last, std::function<void(int)> handler)
{
    m_own.SetRange(first, last, std::move(handler));
}

void CommandRouter::SetEnabledWhen(int id, std::function<bool()> rule)
{
    m_own.SetEnabledWhen(id, std::move(rule));
}

void CommandRouter::AddTarget(std::function<const CommandHandlers*()> provider)
{
    if (provider) {
        m_targets.push_back(std::move(provider));
    }
}

void CommandRouter::SetPrompt(int id, const QString& prompt, const QString& tip)
{
    QAction* action = Action(id);
    action->setStatusTip(prompt);
    action->setToolTip(tip);
}

const CommandHandlers* CommandRouter::Carrier(int id) const
{
    for (const auto& provider : m_targets) {
        // Providers are called on every lookup, so the chain follows whatever they currently
        // return; a null target is skipped.
        const CommandHandlers* target = provider();
        if (target && target->Handles(id)) {
            return target;
        }
    }
    return m_own.Handles(id) ? &m_own : nullptr;
}

bool CommandRouter::IsEnabled(int id) const
{
    const CommandHandlers* carrier = Carrier(id);
    return carrier && carrier->IsEnabled(id);
}

bool CommandRouter::Execute(int id)
{
    const CommandHandlers* carrier = Carrier(id);
    // Only the first carrier counts: if its rule disables the id, later targets and the own
    // handlers are not tried.
    if (!carrier || !carrier->IsEnabled(id)) {
        return false;
    }
    // A command may end the window that owns this router (Exit).
    const QPointer<CommandRouter> alive(this);
    carrier->Run(id);
    // alive turns null if Run deleted the router, so no signal is emitted from a destroyed object.
    if (alive) {
        emit CommandExecuted(id);
    }
    return true;
}

void CommandRouter::UpdateEnabled()
{
    // Only actions already created by Action are updated.
    for (const auto& [id, action] : m_actions) {
        action->setEnabled(IsEnabled(id));
    }
}

void CommandRouter::WatchMenu(QMenu* menu)
{
    if (menu) {
        connect(menu, &QMenu::aboutToShow, this, &CommandRouter::UpdateEnabled);
    }
}

void CommandRouter::UpdatePeriodically(int intervalMs)
{
    // Zero or negative stops the timer but keeps it for a later call.
    if (intervalMs <= 0) {
        if (m_pTimer) {
            m_pTimer->stop();
        }
        return;
    }
    if (!m_pTimer) {
        m_pTimer = new QTimer(this);
        connect(m_pTimer, &QTimer::timeout, this, &CommandRouter::UpdateEnabled);
    }
    // Restarting with the new interval also replaces an earlier one.
    m_pTimer->start(intervalMs);
}
