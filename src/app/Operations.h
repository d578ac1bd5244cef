#pragma once

#include "model/Cancellation.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <memory>
#include <optional>

namespace orvu::app {

// The workspace generation: a counter that only a lock and deleting all data move on (by one).
// Every long-running operation captures it at its start; a result that comes back under another
// generation belongs to a workspace that is gone and is dropped. The counter lives on the heap so
// that a running operation can still ask for it after the coordinator is gone (it then reads as
// gone, and the result is dropped).
class WorkspaceGeneration
{
public:
    qint64 value() const { return *m_value; }
    void bump() { ++*m_value; }
    std::weak_ptr<const qint64> watch() const { return m_value; }

private:
    std::shared_ptr<qint64> m_value = std::make_shared<qint64>(0);
};

class OperationSlot;

// What one started operation captured: its cancellation, the generation of its start and its
// identifier. It is a plain value: copy it into the task and ask it after every suspension.
//
// The one rule every family follows after each suspension: publish only when `isStillCurrent()`
// (not cancelled, same generation, still the family's current identifier, coordinator alive);
// otherwise drop the result without a message or a state change. When the task ends it calls
// `finish()`, which clears the family's bookkeeping only while it is still the current one and
// says so, so the caller clears a busy flag only then.
class Operation
{
public:
    Operation() = default;

    const QUuid &id() const { return m_id; }
    qint64 generation() const { return m_generation; }
    const CancellationToken &cancellation() const { return m_cancellation; }

    bool isCancelled() const { return m_cancellation.isCancelled(); }
    // Not cancelled, and the coordinator is still there under the generation of the start.
    // Operations without an identifier of their own (the workspace load) check only this.
    bool isLive() const;
    // isLive(), and the identifier is still the family's current one.
    bool isStillCurrent() const;
    // Clears the family's handle and identifier when they are still this operation's. Returns
    // whether it did (so the caller may clear the family's busy flag).
    bool finish() const;

private:
    friend class OperationSlot;
    struct SlotState;
    CancellationToken m_cancellation;
    qint64 m_generation = 0;
    QUuid m_id;
    std::weak_ptr<const qint64> m_workspaceGeneration;
    std::weak_ptr<SlotState> m_slot;
};

struct Operation::SlotState
{
    std::optional<QUuid> currentID;
    CancellationToken cancellation;
    bool running = false;
};

// One family's bookkeeping (or one key's, for keyed families): the running task's cancellation
// (its "handle") and the current identifier.
class OperationSlot
{
public:
    OperationSlot() : m_state(std::make_shared<Operation::SlotState>()) {}

    // Starts a new operation: cancels the running one, takes a fresh identifier (or `id`, for
    // a family identified by its subject, such as the scanned report) and captures the current
    // generation.
    Operation start(const WorkspaceGeneration &generation, std::optional<QUuid> id = std::nullopt);
    // Cancels the running task and forgets the handle and the identifier.
    void cancel();
    // A task is registered and has not finished.
    bool isRunning() const { return m_state->running; }
    std::optional<QUuid> currentID() const { return m_state->currentID; }

private:
    std::shared_ptr<Operation::SlotState> m_state;
};

// A family with one slot per key (analyses per report, connection tests per provider, …).
template<typename Key>
class KeyedOperations
{
public:
    Operation start(const Key &key, const WorkspaceGeneration &generation)
    {
        return m_slots[key].start(generation);
    }
    // Cancels the key's task and forgets its bookkeeping.
    void cancel(const Key &key)
    {
        if (auto it = m_slots.find(key); it != m_slots.end()) {
            it->cancel();
            m_slots.erase(it);
        }
    }
    // Cancels every task of the family and empties it.
    void cancelAll()
    {
        for (auto &slot : m_slots)
            slot.cancel();
        m_slots.clear();
    }
    bool isRunning(const Key &key) const
    {
        auto it = m_slots.constFind(key);
        return it != m_slots.cend() && it->isRunning();
    }
    std::optional<QUuid> currentID(const Key &key) const
    {
        auto it = m_slots.constFind(key);
        return it == m_slots.cend() ? std::nullopt : it->currentID();
    }
    QList<Key> runningKeys() const
    {
        QList<Key> keys;
        for (auto it = m_slots.cbegin(); it != m_slots.cend(); ++it)
            if (it->isRunning())
                keys.append(it.key());
        return keys;
    }

private:
    QHash<Key, OperationSlot> m_slots;
};

} // namespace orvu::app
