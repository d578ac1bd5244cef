#include "app/Operations.h"

namespace orvu::app {

bool Operation::isLive() const
{
    if (m_cancellation.isCancelled())
        return false;
    const auto generation = m_workspaceGeneration.lock();
    return generation && *generation == m_generation;
}

bool Operation::isStillCurrent() const
{
    if (!isLive())
        return false;
    const auto slot = m_slot.lock();
    return slot && slot->currentID == m_id;
}

bool Operation::finish() const
{
    const auto slot = m_slot.lock();
    if (!slot || slot->currentID != m_id)
        return false;
    slot->currentID.reset();
    slot->running = false;
    slot->cancellation = CancellationToken();
    return true;
}

Operation OperationSlot::start(const WorkspaceGeneration &generation, std::optional<QUuid> id)
{
    // The new identifier is in place before the old task hears of its cancellation, so an old
    // task that wakes up at once can no longer clear the new one's bookkeeping.
    const CancellationToken previous = m_state->cancellation;
    const bool hadTask = m_state->running;

    Operation operation;
    operation.m_id = id.value_or(QUuid::createUuid());
    operation.m_generation = generation.value();
    operation.m_workspaceGeneration = generation.watch();
    operation.m_slot = m_state;
    m_state->currentID = operation.m_id;
    m_state->cancellation = operation.m_cancellation;
    m_state->running = true;

    if (hadTask)
        previous.cancel();
    return operation;
}

void OperationSlot::cancel()
{
    const CancellationToken previous = m_state->cancellation;
    const bool hadTask = m_state->running;
    m_state->currentID.reset();
    m_state->running = false;
    m_state->cancellation = CancellationToken();
    if (hadTask)
        previous.cancel();
}

} // namespace orvu::app
