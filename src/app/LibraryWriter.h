#pragma once

#include "app/Ports.h"
#include "model/OrvuState.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace orvu::app {

// Saves the library away from the GUI thread. The coordinator hands over the state to save (a
// copy of its typed lists, cheap to take); one write runs at a time, and only the newest state
// handed over is written: states handed over while a write runs replace each other, and the next
// write takes the last one. A state is never written after a newer one.
//
// Thread use: hand over, drop and look from the GUI thread; write from any thread (the executor,
// or the GUI thread itself when a save must be on disk before it goes on: a lock, a removal, the
// end of the process). A write on the GUI thread first waits for one that runs elsewhere.
class LibraryWriter
{
public:
    struct Outcome
    {
        quint64 sequence = 0;  // of the state written (numbers grow with every hand-over)
        qint64 generation = 0; // the workspace generation the state was handed over in
        OrvuState state;
        bool saved = false;
        // After a failure: its sentence (the vault's own, or the system's), whether the vault
        // holds data, and whether a vault key can be read (a keyring failure counts as none).
        QString failure;
        // The file system had no room left for the library (a full disk, or the user's quota).
        bool outOfSpace = false;
        // The library file was changed by another program since this one read or wrote it.
        bool changedElsewhere = false;
        bool hasStoredData = true;
        bool hasVaultKey = false;
    };

    LibraryWriter(std::shared_ptr<VaultPort> vault, std::shared_ptr<KeyringPort> keyring);

    // Hands over the state to save next, replacing one that still waits; its sequence number.
    // `removesRecords` (saveStateAfterRemoval) and the originals to remove stay with the state
    // that replaces it.
    quint64 handOver(OrvuState state, bool removesRecords, qint64 generation, QStringList removedOriginals = {});
    // Writes the state that waits, if one does; none when nothing waited.
    std::optional<Outcome> writeWaiting();
    // Drops the state that waits (it is never written) and waits until a write in progress has
    // ended.
    void discardWaiting();
    bool hasWaiting() const;
    // The sequence number of the newest state written successfully (0 before any); any thread.
    quint64 lastSavedSequence() const { return m_lastSavedSequence.load(); }

private:
    struct Waiting
    {
        OrvuState state;
        bool removesRecords = false;
        QStringList removedOriginals;
        quint64 sequence = 0;
        qint64 generation = 0;
    };

    std::shared_ptr<VaultPort> m_vault;
    std::shared_ptr<KeyringPort> m_keyring;
    // Held for the whole of one write.
    std::mutex m_writing;
    // Guards the waiting state and the numbering.
    mutable std::mutex m_handover;
    std::optional<Waiting> m_waiting;
    quint64 m_lastSequence = 0;
    std::atomic<quint64> m_lastSavedSequence = 0;
};

} // namespace orvu::app
