#pragma once

#include <QString>

#include <mutex>
#include <optional>

namespace orvu::app {

// Keeps the sealing of an imported original apart from deleting all data. An import seals on the
// executor while the user may delete everything on the GUI thread; a seal that ran after the
// deletion would make a new vault folder and a new vault key for an import that is gone. So a
// deletion counts up under the lock (waiting for a seal in progress, whose file and key the
// deletion then removes), and a seal writes, under the same lock, only while the count is still
// the one its import started under.
//
// Thread use: count() and erase() from the GUI thread; sealUnlessErased() from any thread.
class VaultErasure
{
public:
    quint64 count() const
    {
        const std::lock_guard lock(m_mutex);
        return m_count;
    }

    // Called by deleting all data before anything is removed.
    void erase()
    {
        const std::lock_guard lock(m_mutex);
        ++m_count;
    }

    // Runs `seal` (which returns the sealed file's path) unless all data was deleted since
    // `since`; none when it did not run. What `seal` throws goes to the caller.
    template<typename Seal>
    std::optional<QString> sealUnlessErased(quint64 since, Seal &&seal)
    {
        const std::lock_guard lock(m_mutex);
        if (m_count != since)
            return std::nullopt;
        return seal();
    }

private:
    mutable std::mutex m_mutex;
    quint64 m_count = 0;
};

} // namespace orvu::app
