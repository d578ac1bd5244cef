#pragma once

#include "OrvuError.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvu {

// A cooperative cancellation flag shared between the one who starts an operation and the
// operation itself. Copies share the same flag. A default-constructed token can be cancelled
// too; `CancellationToken::none()` is never cancelled by anyone.
class CancellationToken
{
public:
    CancellationToken() : m_state(std::make_shared<State>()) {}

    static CancellationToken none() { return CancellationToken(); }

    void cancel() const
    {
        std::vector<std::function<void()>> callbacks;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->cancelled.exchange(true))
                return;
            callbacks.swap(m_state->callbacks);
        }
        for (auto &callback : callbacks)
            callback();
    }

    bool isCancelled() const { return m_state->cancelled.load(); }

    // Throws CancellationError when the token is cancelled.
    void check() const
    {
        if (isCancelled())
            throw CancellationError();
    }

    // Runs `callback` once when the token is cancelled (at once when it already is). Used to
    // abort work in flight, such as a network reply or an OCR pass. Returns an id for removal.
    int onCancel(std::function<void()> callback) const
    {
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->cancelled.load()) {
                m_state->callbacks.push_back(std::move(callback));
                return int(m_state->callbacks.size()) - 1;
            }
        }
        callback();
        return -1;
    }

    // Forgets a callback registered with onCancel (it will not run any more).
    void removeCallback(int id) const
    {
        std::lock_guard lock(m_state->mutex);
        if (id >= 0 && id < int(m_state->callbacks.size()))
            m_state->callbacks[size_t(id)] = [] {};
    }

private:
    struct State
    {
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        std::vector<std::function<void()>> callbacks;
    };
    std::shared_ptr<State> m_state;
};

} // namespace orvu
