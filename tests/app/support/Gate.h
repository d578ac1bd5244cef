#pragma once

#include "app/Suspension.h"
#include "model/Cancellation.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <variant>

namespace orvu::test {

// The answer of one asynchronous call that the test releases: resolve it with a value, fail it
// with an exception, or leave it open. When the caller cancels, the gate fails with
// CancellationError from the event loop, unless it was told to ignore cancellation (as a real
// owner check does); then only the test's answer ends it.
template<typename T>
class Gate
{
public:
    explicit Gate(CancellationToken cancellation, QString call = {})
        : m_call(std::move(call)), m_cancellation(std::move(cancellation))
    {
    }

    // What the call was ("analyze openai", …), for failure messages.
    const QString &call() const { return m_call; }
    bool isSettled() const { return m_suspension->isResumed(); }
    bool wasCancelled() const { return m_cancellation.isCancelled(); }

    void resolve(T value)
    {
        if (isSettled())
            return;
        m_value.emplace(std::move(value));
        m_suspension->resume();
    }
    template<typename E>
    void fail(E error)
    {
        if (isSettled())
            return;
        m_error = std::make_exception_ptr(std::move(error));
        m_suspension->resume();
    }
    void ignoreCancellation() { m_ignoresCancellation = true; }

    // The awaiting side (used by the fakes).
    QCoro::Task<T> wait(std::shared_ptr<Gate> self)
    {
        std::weak_ptr<Gate> weak = self;
        const int callback = m_cancellation.onCancel([weak] {
            QTimer::singleShot(0, QCoreApplication::instance(), [weak] {
                if (auto gate = weak.lock(); gate && !gate->m_ignoresCancellation)
                    gate->fail(CancellationError());
            });
        });
        co_await *m_suspension;
        m_cancellation.removeCallback(callback);
        if (m_error)
            std::rethrow_exception(m_error);
        co_return std::move(*m_value);
    }

    // Ends an open gate as cancelled (fakes do this when they are destroyed).
    void abandon() { fail(CancellationError()); }

private:
    QString m_call;
    CancellationToken m_cancellation;
    std::shared_ptr<app::Suspension> m_suspension = app::Suspension::make();
    std::optional<T> m_value;
    std::exception_ptr m_error;
    bool m_ignoresCancellation = false;
};

// A void answer.
struct Done
{
};

// The gates of one kind of call, in call order.
template<typename T>
class GateList
{
public:
    ~GateList()
    {
        for (const auto &gate : m_gates)
            gate->abandon();
    }
    std::shared_ptr<Gate<T>> open(CancellationToken cancellation, QString call)
    {
        auto gate = std::make_shared<Gate<T>>(std::move(cancellation), std::move(call));
        m_gates.append(gate);
        return gate;
    }
    qsizetype count() const { return m_gates.size(); }
    Gate<T> &at(qsizetype index) const { return *m_gates.at(index); }
    Gate<T> &last() const { return *m_gates.constLast(); }
    QStringList calls() const
    {
        QStringList calls;
        for (const auto &gate : m_gates)
            calls.append(gate->call());
        return calls;
    }

private:
    QList<std::shared_ptr<Gate<T>>> m_gates;
};

// Lets posted work run (cancellations reach their gates and sleeps, finished executor work
// resumes its caller).
inline void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace orvu::test
