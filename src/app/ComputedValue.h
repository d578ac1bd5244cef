#pragma once

// A value derived from the workspace that is built on the executor, off the GUI thread: the
// coordinator numbers the states of its inputs (invalidate() on every change of one of them)
// and keeps the value only while it belongs to the newest state. A build reads copies of the
// inputs taken when it starts (shared, not duplicated: the GUI thread's later changes detach);
// a build that ends after its inputs changed is dropped. Requests while the value is current, or
// while a build of the current inputs runs, start nothing, so each state is built at most once.
// Everything but the build itself happens on the GUI thread.

#include "app/Ports.h"

#include <memory>
#include <optional>
#include <utility>

namespace orvu::app {

template<typename T>
class ComputedValue
{
public:
    // The value for the current inputs, or none while it is not built.
    const std::optional<T> &value() const { return m_value; }
    // How many values have been kept.
    qint64 builds() const { return m_builds; }

    // One of the inputs changed.
    void invalidate()
    {
        ++m_inputs;
        m_value.reset();
    }

    // Whether a request should start a build (the value is not current and none runs for the
    // current inputs).
    bool needsBuild() const { return !m_value && m_running != m_inputs; }

    // Keeps a value built on the GUI thread for the current inputs (one too small to hand over).
    void setNow(T value)
    {
        m_value = std::move(value);
        m_running.reset();
    }

    // Runs `build` (copies of the inputs in, the value out; must not throw) on `executor`. When it
    // ends with the inputs unchanged and the owner still `alive`, the value is kept and
    // `announce()` called. Call only when needsBuild().
    template<typename Build, typename Announce>
    void start(ExecutorPort &executor, std::weak_ptr<const bool> alive, Build build, Announce announce)
    {
        m_running = m_inputs;
        run(executor, std::move(alive), m_inputs, std::move(build), std::move(announce));
    }

private:
    template<typename Build, typename Announce>
    QCoro::Task<void> run(ExecutorPort &executor, std::weak_ptr<const bool> alive, quint64 inputs, Build build,
                          Announce announce)
    {
        std::optional<T> result;
        try {
            result = co_await runDetached(executor, build);
        } catch (...) {
            // The executor shut down: nothing to keep.
        }
        // The owner (and this value with it) may be gone by now.
        if (alive.expired())
            co_return;
        if (m_running == inputs)
            m_running.reset();
        if (!result || inputs != m_inputs)
            co_return;
        m_value = std::move(result);
        ++m_builds;
        announce();
    }

    std::optional<T> m_value;
    quint64 m_inputs = 0;
    // The inputs of the newest build that has not ended.
    std::optional<quint64> m_running;
    qint64 m_builds = 0;
};

} // namespace orvu::app
