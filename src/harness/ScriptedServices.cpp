/*
 * Replaces or wraps three of the app's ports with coroutines whose outcome a script fixes. The
 * owner check decides first, wipes its password, waits, then returns or throws. The clock and the
 * save panel each share an inner port and forward to it: the clock with a shortened duration, the
 * panel unless a scripted answer is waiting.
 */
#include "ScriptedServices.h"

#include "vault/PrivacyUnlockError.h"

#include <QFileInfo>

#include <qcoro/qcorotimer.h>

#include <utility>

namespace orvu::harness {

ScriptedOwnerCheck::ScriptedOwnerCheck(bool allow, std::chrono::milliseconds delay)
    : m_allow(allow)
    , m_delay(delay)
{
}

QCoro::Task<void> ScriptedOwnerCheck::authenticate(QString password, CancellationToken)
{
    // Like the real check, the answer arrives whatever the token says.
    const bool allowed = m_allow && !password.isEmpty();
    password.fill(QChar(0));
    if (m_delay.count() > 0)
        co_await QCoro::sleepFor(m_delay);
    // Thrown only after the wait, so a refusal takes as long as a pass.
    if (!allowed)
        throw PrivacyUnlockError::denied(QString());
}

FastClock::FastClock(std::shared_ptr<app::ClockPort> inner, double speed)
    : m_inner(std::move(inner))
    , m_speed(speed)
{
}

QCoro::Task<bool> FastClock::sleep(std::chrono::milliseconds duration, CancellationToken cancellation)
{
    // The cast cuts off fractions: at speed 120, 120000 ms becomes 1000 ms and 100 ms becomes 0.
    const auto shortened = std::chrono::milliseconds(qint64(double(duration.count()) / m_speed));
    co_return co_await m_inner->sleep(shortened, std::move(cancellation));
}

ScriptedSaveLocation::ScriptedSaveLocation(std::shared_ptr<app::SaveLocationPort> inner)
    : m_inner(std::move(inner))
{
}

QCoro::Task<std::optional<QString>> ScriptedSaveLocation::chooseSaveLocation(QString title, QString suggestedFileName,
                                                                             QString nameFilter)
{
    if (!m_answer)
        co_return co_await m_inner->chooseSaveLocation(std::move(title), std::move(suggestedFileName),
                                                       std::move(nameFilter));
    // Taking the answer also clears it, so the panel after this one reaches the inner port.
    const QString path = *std::exchange(m_answer, std::nullopt);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return QFileInfo(path).absoluteFilePath();
}

} // namespace orvu::harness
