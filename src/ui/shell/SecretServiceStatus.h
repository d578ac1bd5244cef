#pragma once

#include <QObject>
#include <QQmlEngine>

namespace orvu::ui {

// Whether a Secret Service (GNOME Keyring, KWallet, KeePassXC…) answers on the session bus: the
// singleton "SecretServiceStatus". The window asks when the vault is blocked, to tell a person on
// a bare window manager that no keyring is running. `refresh()` pings the service (which starts
// one the bus can start) and sets `answers` when the reply comes, or false after three seconds
// or without a session bus. Until the first answer `answers` is true, so nothing is claimed.
class SecretServiceStatus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool answers READ answers NOTIFY answersChanged)

public:
    static SecretServiceStatus *instance();
    static SecretServiceStatus *create(QQmlEngine *, QJSEngine *);

    bool answers() const { return m_answers; }

    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void answersChanged();

private:
    explicit SecretServiceStatus(QObject *parent = nullptr);
    void setAnswers(bool answers);

    bool m_answers = true;
    int m_request = 0;
};

} // namespace orvu::ui
