#pragma once

#include "app/Ports.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// Test-only stand-ins the development harness puts in place of real services. Never part of the
// released application: a scripted "allow" would open the privacy lock.
namespace orvu::harness {

// The owner check, answered by script instead of PAM, after an optional delay: `allow` lets any
// non-empty password in, `deny` refuses every one without a reason (the lock screen then says
// "Orvu remains locked."). An empty answer is refused either way, as the real check refuses it.
class ScriptedOwnerCheck final : public app::OwnerCheckPort
{
public:
    ScriptedOwnerCheck(bool allow, std::chrono::milliseconds delay);

    bool canEvaluate() override { return true; }
    QCoro::Task<void> authenticate(QString password, CancellationToken cancellation) override;

private:
    bool m_allow;
    std::chrono::milliseconds m_delay;
};

// Another clock whose waits pass `speed` times faster (the automatic lock's two minutes in a
// second at 120); dates and boot time read as the inner clock's.
class FastClock final : public app::ClockPort
{
public:
    FastClock(std::shared_ptr<app::ClockPort> inner, double speed);

    QDateTime now() override { return m_inner->now(); }
    std::chrono::milliseconds sinceBoot() override { return m_inner->sinceBoot(); }
    QCoro::Task<bool> sleep(std::chrono::milliseconds duration, CancellationToken cancellation) override;

private:
    std::shared_ptr<app::ClockPort> m_inner;
    double m_speed;
};

// The save panel, answered by script: once `answerNext` has been given a path, the next panel
// that would open returns it instead (an empty path answers as a cancel); every later one is the
// inner port's again.
class ScriptedSaveLocation final : public app::SaveLocationPort
{
public:
    explicit ScriptedSaveLocation(std::shared_ptr<app::SaveLocationPort> inner);

    void answerNext(const QString &path) { m_answer = path; }
    QCoro::Task<std::optional<QString>> chooseSaveLocation(QString title, QString suggestedFileName,
                                                           QString nameFilter) override;

private:
    std::shared_ptr<app::SaveLocationPort> m_inner;
    std::optional<QString> m_answer;
};

} // namespace orvu::harness
