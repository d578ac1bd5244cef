/*
 * Runs a virtual clock on which a sleep is a suspended coroutine plus an entry in a list.
 * advance() takes the earliest due entry, moves time to its deadline and resumes it; cancellation
 * and destruction end a sleep early instead. The interrupted flag is shared with the coroutine and
 * must be set before the resume, because sleep() reads it as soon as it continues.
 */
#include "HandClock.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace orvu::test {

HandClock::HandClock(QDateTime start) : m_start(std::move(start)) {}

HandClock::~HandClock()
{
    // Nothing may wait forever: whatever still sleeps wakes as interrupted.
    const auto sleepers = std::exchange(m_sleepers, {});
    for (const Sleeper &sleeper : sleepers) {
        *sleeper.interrupted = true;
        sleeper.suspension->resume();
    }
}

QDateTime HandClock::now()
{
    return m_start.addMSecs(m_elapsed.count());
}

QCoro::Task<bool> HandClock::sleep(std::chrono::milliseconds duration, CancellationToken cancellation)
{
    auto suspension = app::Suspension::make();
    auto interrupted = std::make_shared<bool>(false);
    m_sleepers.append({m_elapsed + duration, duration, m_nextOrder++, suspension, interrupted});
    std::weak_ptr<app::Suspension> weak = suspension;
    const int callback = cancellation.onCancel([this, weak, interrupted] {
        QTimer::singleShot(0, qApp, [this, weak, interrupted] {
            const auto suspension = weak.lock();
            if (!suspension || suspension->isResumed())
                return;
            m_sleepers.removeIf([&](const Sleeper &s) { return s.suspension == suspension; });
            *interrupted = true;
            suspension->resume();
        });
    });
    co_await *suspension;
    cancellation.removeCallback(callback);
    co_return !*interrupted;
}

void HandClock::advance(std::chrono::milliseconds step)
{
    const auto target = m_elapsed + step;
    for (;;) {
        auto next = std::min_element(m_sleepers.begin(), m_sleepers.end(), [](const Sleeper &a, const Sleeper &b) {
            return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
        });
        if (next == m_sleepers.end() || next->deadline > target)
            break;
        // Copied and erased before the resume, since the resumed code may sleep again and change
        // the list. The search then starts afresh: in a 10 s advance, a sleep due at 3 s that is
        // followed by one of 4 s also wakes the second, at 7 s.
        const Sleeper due = *next;
        m_sleepers.erase(next);
        // After passWithoutWaking() a deadline can lie in the past, and max() keeps time from
        // running backwards.
        m_elapsed = std::max(m_elapsed, due.deadline);
        due.suspension->resume();
    }
    m_elapsed = target;
}

QList<std::chrono::milliseconds> HandClock::pendingSleeps() const
{
    QList<std::chrono::milliseconds> durations;
    for (const Sleeper &sleeper : m_sleepers)
        durations.append(sleeper.duration);
    return durations;
}

} // namespace orvu::test
