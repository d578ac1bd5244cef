#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

namespace orvu {

// Base of every error a service throws. Each service derives its own class with a kind
// enumeration; `message()` is the fixed user-facing sentence of the kind, or the carried
// system or provider message when that is not empty.
class OrvuError : public std::exception
{
public:
    ~OrvuError() override = default;

    // The sentence shown to the user.
    virtual QString message() const = 0;

    const char *what() const noexcept override
    {
        m_what = message().toUtf8();
        return m_what.constData();
    }

private:
    mutable QByteArray m_what;
};

// Thrown by any operation that noticed its cancellation token was set.
class CancellationError : public OrvuError
{
public:
    QString message() const override { return QStringLiteral("The operation was cancelled."); }
};

} // namespace orvu
