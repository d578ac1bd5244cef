#pragma once

#include "app/Ports.h"
#include "app/Suspension.h"

#include <QDateTime>
#include <QList>

namespace orvu::test {

// A clock that only moves when the test says so. A sleep registered at t resumes exactly when
// the test advances past t + duration (with the clock reading its deadline at that moment);
// sleeps due in one advance resume in deadline order, earlier registrations first on a tie.
// Cancelling a sleep's token ends it from the event loop (the next processEvents), reporting an
// interrupted sleep.
class HandClock : public app::ClockPort
{
public:
    explicit HandClock(QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
    ~HandClock() override;

    QDateTime now() override;
    std::chrono::milliseconds sinceBoot() override { return m_elapsed; }
    QCoro::Task<bool> sleep(std::chrono::milliseconds duration, CancellationToken cancellation) override;

    // Moves time on by `step`, resuming every sleep that falls due on the way.
    void advance(std::chrono::milliseconds step);
    // Moves time on by `step` without resuming anything, as a computer waking from sleep does
    // before its event loop has handled the waits that expired meanwhile; the next advance (of
    // any length, zero too) resumes them.
    void passWithoutWaking(std::chrono::milliseconds step) { m_elapsed += step; }
    // Time since the clock was made.
    std::chrono::milliseconds elapsed() const { return m_elapsed; }
    // Sleeps registered and not yet resumed, with their durations.
    QList<std::chrono::milliseconds> pendingSleeps() const;

private:
    struct Sleeper
    {
        std::chrono::milliseconds deadline;
        std::chrono::milliseconds duration;
        quint64 order;
        std::shared_ptr<app::Suspension> suspension;
        std::shared_ptr<bool> interrupted;
    };
    QDateTime m_start;
    std::chrono::milliseconds m_elapsed{0};
    quint64 m_nextOrder = 0;
    QList<Sleeper> m_sleepers;
};

} // namespace orvu::test
