#pragma once

#include "vault/KeychainBackend.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

// A keyring kept in memory, for the few cases that need a keyring to fail in a way a real
// Secret Service cannot be made to. Records every call as "op service/account".
class MemoryKeychainBackend : public orvu::KeychainBackend
{
public:
    ReadResult read(const QString &service, const QString &account) override;
    qint32 update(const QString &service, const QString &account, const QByteArray &data,
                  orvu::SecretContent content) override;
    qint32 add(const QString &service, const QString &account, const QByteArray &data,
               orvu::SecretContent content, const QString &label) override;
    qint32 remove(const QString &service, const QString &account) override;

    void setItem(const QString &service, const QString &account, const QByteArray &data);
    std::optional<QByteArray> item(const QString &service, const QString &account) const;

    // Makes every later call of that operation ("read", "update", "add", "remove") answer with
    // `status`; a read that "succeeds" this way carries no bytes.
    void failWith(const QString &operation, qint32 status);
    void clearFailures();

    QStringList calls() const;
    void clearCalls();

private:
    static QString key(const QString &service, const QString &account) { return service + QLatin1Char('/') + account; }
    std::optional<qint32> failure(const QString &operation, const QString &service, const QString &account);

    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_items;
    QHash<QString, qint32> m_failures;
    QStringList m_calls;
};
