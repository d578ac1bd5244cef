#pragma once

#include <coroutine>
#include <memory>
#include <utility>

namespace orvu::app {

// A one-shot point where a coroutine waits until someone resumes it: `co_await *suspension`
// suspends the awaiting coroutine until `resume()` is called (at once when it already was).
// Only one coroutine may wait on it, and everything happens on one thread. The waiting side
// and the resuming side each hold a shared pointer, so neither outlives the other by accident.
//
// `resume()` continues the waiting coroutine inside the call; callers that must not be re-entered
// (a cancellation inside a coordinator method) post the call to the event loop instead.
class Suspension
{
public:
    static std::shared_ptr<Suspension> make() { return std::make_shared<Suspension>(); }

    bool isResumed() const { return m_resumed; }
    bool isWaiting() const { return bool(m_waiting); }

    void resume()
    {
        if (m_resumed)
            return;
        m_resumed = true;
        if (auto waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

    struct Awaiter
    {
        Suspension *suspension;
        bool await_ready() const noexcept { return suspension->m_resumed; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { suspension->m_waiting = handle; }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    bool m_resumed = false;
    std::coroutine_handle<> m_waiting;
};

} // namespace orvu::app
