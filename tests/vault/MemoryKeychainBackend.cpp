/*
 * Holds keyring items in a hash under "service/account" and answers the backend's four operations
 * with keychain status codes. Each operation locks the mutex, then asks failure(), which records
 * the call and may supply a status planted by failWith(); the items are touched only when it
 * supplies none. setItem() and item() bypass both the record and the planted failures, so a test
 * can prepare and inspect the contents without disturbing either.
 */
#include "MemoryKeychainBackend.h"

using namespace orvu;

// The caller must already hold m_mutex. Locking it here again would deadlock, as QMutex is not
// recursive.
std::optional<qint32> MemoryKeychainBackend::failure(const QString &operation, const QString &service,
                                                     const QString &account)
{
    // Recorded before the failure lookup, so a call that is made to fail still appears in calls().
    m_calls.append(operation + QLatin1Char(' ') + key(service, account));
    if (m_failures.contains(operation))
        return m_failures.value(operation);
    return std::nullopt;
}

KeychainBackend::ReadResult MemoryKeychainBackend::read(const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    // This tests whether a status was planted, not its value, so a planted success also ends the
    // call here.
    if (auto status = failure(QStringLiteral("read"), service, account))
        return {*status, std::nullopt};
    const auto found = m_items.constFind(key(service, account));
    if (found == m_items.constEnd())
        return {keychainstatus::itemNotFound, std::nullopt};
    return {keychainstatus::success, *found};
}

qint32 MemoryKeychainBackend::update(const QString &service, const QString &account, const QByteArray &data,
                                     SecretContent)
{
    QMutexLocker lock(&m_mutex);
    if (auto status = failure(QStringLiteral("update"), service, account))
        return *status;
    // Only replaces existing data; a missing item is reported and not created, which is left to
    // add().
    auto found = m_items.find(key(service, account));
    if (found == m_items.end())
        return keychainstatus::itemNotFound;
    *found = data;
    return keychainstatus::success;
}

qint32 MemoryKeychainBackend::add(const QString &service, const QString &account, const QByteArray &data,
                                  SecretContent, const QString &)
{
    QMutexLocker lock(&m_mutex);
    if (auto status = failure(QStringLiteral("add"), service, account))
        return *status;
    // An existing item keeps its data; changing it takes update().
    if (m_items.contains(key(service, account)))
        return keychainstatus::duplicateItem;
    m_items.insert(key(service, account), data);
    return keychainstatus::success;
}

qint32 MemoryKeychainBackend::remove(const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    if (auto status = failure(QStringLiteral("remove"), service, account))
        return *status;
    // Removing the same item twice gives success, then itemNotFound.
    return m_items.remove(key(service, account)) ? keychainstatus::success : keychainstatus::itemNotFound;
}

void MemoryKeychainBackend::setItem(const QString &service, const QString &account, const QByteArray &data)
{
    QMutexLocker lock(&m_mutex);
    // Inserts or overwrites, unlike add() and update(), which each accept only one of the two
    // cases.
    m_items.insert(key(service, account), data);
}

std::optional<QByteArray> MemoryKeychainBackend::item(const QString &service, const QString &account) const
{
    QMutexLocker lock(&m_mutex);
    const auto found = m_items.constFind(key(service, account));
    if (found == m_items.constEnd())
        return std::nullopt;
    return *found;
}

void MemoryKeychainBackend::failWith(const QString &operation, qint32 status)
{
    QMutexLocker lock(&m_mutex);
    // One status is kept per operation: a later one replaces it, and it applies to every service
    // and account until clearFailures().
    m_failures.insert(operation, status);
}

void MemoryKeychainBackend::clearFailures()
{
    QMutexLocker lock(&m_mutex);
    m_failures.clear();
}

QStringList MemoryKeychainBackend::calls() const
{
    QMutexLocker lock(&m_mutex);
    // The caller gets its own copy, which later calls do not change.
    return m_calls;
}

void MemoryKeychainBackend::clearCalls()
{
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
}
