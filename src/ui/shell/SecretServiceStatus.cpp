/*
 * Asks the session bus whether a keyring service replies, and turns a reply, an error or a timeout
 * into one flag that notifies on change; refresh() starts the call and its finished handler ends
 * in setAnswers().
 */
#include "SecretServiceStatus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace orvu::ui {

SecretServiceStatus::SecretServiceStatus(QObject *parent) : QObject(parent) {}

SecretServiceStatus *SecretServiceStatus::instance()
{
    static SecretServiceStatus *status = new SecretServiceStatus;
    return status;
}

SecretServiceStatus *SecretServiceStatus::create(QQmlEngine *, QJSEngine *)
{
    SecretServiceStatus *status = instance();
    // The object has no parent and stays in a function static, so the engine must not delete it.
    QJSEngine::setObjectOwnership(status, QJSEngine::CppOwnership);
    return status;
}

void SecretServiceStatus::refresh()
{
    // Calls can overlap: once request 2 has started, a late reply to request 1 no longer matches
    // m_request and is dropped.
    const int request = ++m_request;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        setAnswers(false);
        return;
    }
    const QDBusMessage ping =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ping, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        if (request == m_request)
            setAnswers(!call->isError());
    });
}

void SecretServiceStatus::setAnswers(bool answers)
{
    if (answers == m_answers)
        return;
    m_answers = answers;
    Q_EMIT answersChanged();
}

} // namespace orvu::ui
