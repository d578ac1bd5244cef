#include "app/LibraryWriter.h"

#include "model/OrvuError.h"
#include "vault/FileSystemError.h"

#include <cerrno>

namespace orvu::app {

LibraryWriter::LibraryWriter(std::shared_ptr<VaultPort> vault, std::shared_ptr<KeyringPort> keyring)
    : m_vault(std::move(vault))
    , m_keyring(std::move(keyring))
{
}

quint64 LibraryWriter::handOver(OrvuState state, bool removesRecords, qint64 generation, QStringList removedOriginals)
{
    const std::lock_guard lock(m_handover);
    // A removal replaced by a later state still leaves no copy of what it removed, and still
    // records what it removes.
    const bool removes = removesRecords || (m_waiting && m_waiting->removesRecords);
    if (m_waiting)
        removedOriginals = m_waiting->removedOriginals + removedOriginals;
    m_waiting = Waiting{std::move(state), removes, std::move(removedOriginals), ++m_lastSequence, generation};
    return m_lastSequence;
}

bool LibraryWriter::hasWaiting() const
{
    const std::lock_guard lock(m_handover);
    return m_waiting.has_value();
}

void LibraryWriter::discardWaiting()
{
    {
        const std::lock_guard lock(m_handover);
        m_waiting.reset();
    }
    const std::lock_guard writing(m_writing);
}

std::optional<LibraryWriter::Outcome> LibraryWriter::writeWaiting()
{
    const std::lock_guard writing(m_writing);
    std::optional<Waiting> waiting;
    {
        const std::lock_guard lock(m_handover);
        waiting = std::exchange(m_waiting, std::nullopt);
    }
    if (!waiting)
        return std::nullopt;

    Outcome outcome;
    outcome.sequence = waiting->sequence;
    outcome.generation = waiting->generation;
    try {
        if (waiting->removesRecords)
            m_vault->saveStateAfterRemoval(waiting->state, waiting->removedOriginals);
        else
            m_vault->saveState(waiting->state);
        outcome.saved = true;
        // Writes take turns (m_writing) and take the newest state: the numbers only grow.
        m_lastSavedSequence = waiting->sequence;
    } catch (const FileSystemError &error) {
        outcome.failure = error.message();
        outcome.outOfSpace = error.isOutOfSpace();
        outcome.changedElsewhere = error.problem() == FileSystemError::Problem::changedByAnotherProgram;
    } catch (const OrvuError &error) {
        outcome.failure = error.message();
    } catch (const std::exception &error) {
        outcome.failure = QString::fromLocal8Bit(error.what());
    }
    if (!outcome.saved) {
        try {
            outcome.hasVaultKey = m_keyring->hasExistingVaultKey();
        } catch (...) {
            outcome.hasVaultKey = false; // a keyring failure counts as no key
        }
        try {
            outcome.hasStoredData = m_vault->hasStoredData();
        } catch (...) {
            outcome.hasStoredData = true; // a vault that cannot be looked into is not an empty one
        }
    }
    outcome.state = std::move(waiting->state);
    return outcome;
}

} // namespace orvu::app
