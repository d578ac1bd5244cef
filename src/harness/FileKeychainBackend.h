#pragma once

#include "vault/KeychainBackend.h"

#include <QMutex>
#include <QString>

#include <chrono>
#include <memory>

namespace orvu::harness {

// A keyring in one file (JSON, owner-only permissions), for driving the real program in tests
// without a Secret Service. Never part of the released application. Safe from any thread.
class FileKeychainBackend final : public KeychainBackend
{
public:
    explicit FileKeychainBackend(QString path);

    ReadResult read(const QString &service, const QString &account) override;
    qint32 update(const QString &service, const QString &account, const QByteArray &data,
                  SecretContent content) override;
    qint32 add(const QString &service, const QString &account, const QByteArray &data, SecretContent content,
               const QString &label) override;
    qint32 remove(const QString &service, const QString &account) override;

private:
    QMutex m_mutex;
    QString m_path;
};

// Holds every read of another keyring back by a fixed time, as a slow keyring or an unlock prompt
// the person takes a while to answer would.
class DelayedKeychainBackend final : public KeychainBackend
{
public:
    DelayedKeychainBackend(std::shared_ptr<KeychainBackend> inner, std::chrono::milliseconds delay);

    ReadResult read(const QString &service, const QString &account) override;
    qint32 update(const QString &service, const QString &account, const QByteArray &data,
                  SecretContent content) override;
    qint32 add(const QString &service, const QString &account, const QByteArray &data, SecretContent content,
               const QString &label) override;
    qint32 remove(const QString &service, const QString &account) override;

private:
    std::shared_ptr<KeychainBackend> m_inner;
    std::chrono::milliseconds m_delay;
};

} // namespace orvu::harness
