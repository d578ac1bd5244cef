/*
 * Keeps secrets as Base64 strings in one JSON object on disk. Nothing is cached: every call loads
 * the whole file, and a change writes it all back. The mutex is held from load to save, so two
 * threads using the same object cannot overwrite each other's change. The delaying keyring wraps
 * any other one and can stand in front of the file, as DevHarness::installServices arranges.
 */
#include "FileKeychainBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThread>

namespace orvu::harness {

namespace {

// The line break keeps pairs apart that would otherwise join alike: "ab" with "c" and "a" with
// "bc" give different keys. This relies on names without line breaks.
QString itemKey(const QString &service, const QString &account)
{
    return service + QLatin1Char('\n') + account;
}

// The stored items; an absent file is an empty keyring. False when the file cannot be read.
bool load(const QString &path, QJsonObject &items)
{
    QFile file(path);
    if (!file.exists()) {
        items = {};
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Broken JSON and an existing but empty file both give a document that is no object. They
    // count as unreadable, not as an empty keyring, so callers stop before saving over the file.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return false;
    items = document.object();
    return true;
}

bool save(const QString &path, const QJsonObject &items)
{
    // QSaveFile makes no folders. If this fails, the open below fails as well.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set before the content is written, so the secrets do not first land under wider permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(items).toJson(QJsonDocument::Compact));
    // A failed write is remembered by QSaveFile and makes the commit return false. The old file is
    // replaced only when the commit succeeds.
    return file.commit();
}

} // namespace

FileKeychainBackend::FileKeychainBackend(QString path)
    : m_path(std::move(path))
{
}

KeychainBackend::ReadResult FileKeychainBackend::read(const QString &service, const QString &account)
{
    const QMutexLocker lock(&m_mutex);
    QJsonObject items;
    if (!load(m_path, items))
        return {keychainstatus::internalComponent, std::nullopt};
    const QJsonValue value = items.value(itemKey(service, account));
    // A missing key gives an undefined value, which is no string either, so this covers both
    // cases. A stored empty secret passes and is read back as empty data.
    if (!value.isString())
        return {keychainstatus::itemNotFound, std::nullopt};
    return {keychainstatus::success, QByteArray::fromBase64(value.toString().toLatin1())};
}

// Changes an existing item only, while add takes only a new one, so a caller learns from the
// status which of the two applies.
qint32 FileKeychainBackend::update(const QString &service, const QString &account, const QByteArray &data,
                                   SecretContent)
{
    const QMutexLocker lock(&m_mutex);
    QJsonObject items;
    if (!load(m_path, items))
        return keychainstatus::internalComponent;
    if (!items.contains(itemKey(service, account)))
        return keychainstatus::itemNotFound;
    // JSON strings hold text, not raw bytes, hence Base64: the bytes 00 FF are stored as "AP8=".
    items.insert(itemKey(service, account), QString::fromLatin1(data.toBase64()));
    return save(m_path, items) ? keychainstatus::success : keychainstatus::internalComponent;
}

qint32 FileKeychainBackend::add(const QString &service, const QString &account, const QByteArray &data,
                                SecretContent, const QString &)
{
    const QMutexLocker lock(&m_mutex);
    QJsonObject items;
    if (!load(m_path, items))
        return keychainstatus::internalComponent;
    if (items.contains(itemKey(service, account)))
        return keychainstatus::duplicateItem;
    items.insert(itemKey(service, account), QString::fromLatin1(data.toBase64()));
    return save(m_path, items) ? keychainstatus::success : keychainstatus::internalComponent;
}

// Removing an item that is not there is reported, not passed over. Once the last item goes, the
// file stays with an empty object.
qint32 FileKeychainBackend::remove(const QString &service, const QString &account)
{
    const QMutexLocker lock(&m_mutex);
    QJsonObject items;
    if (!load(m_path, items))
        return keychainstatus::internalComponent;
    if (!items.contains(itemKey(service, account)))
        return keychainstatus::itemNotFound;
    items.remove(itemKey(service, account));
    return save(m_path, items) ? keychainstatus::success : keychainstatus::internalComponent;
}

DelayedKeychainBackend::DelayedKeychainBackend(std::shared_ptr<KeychainBackend> inner,
                                               std::chrono::milliseconds delay)
    : m_inner(std::move(inner))
    , m_delay(delay)
{
}

KeychainBackend::ReadResult DelayedKeychainBackend::read(const QString &service, const QString &account)
{
    // Blocks the calling thread, and does so before the inner keyring is entered, so no lock of
    // the inner one is held during the wait.
    QThread::msleep(static_cast<unsigned long>(m_delay.count()));
    return m_inner->read(service, account);
}

// Changes pass straight through; only reads are held back.
qint32 DelayedKeychainBackend::update(const QString &service, const QString &account, const QByteArray &data,
                                      SecretContent content)
{
    return m_inner->update(service, account, data, content);
}

qint32 DelayedKeychainBackend::add(const QString &service, const QString &account, const QByteArray &data,
                                   SecretContent content, const QString &label)
{
    return m_inner->add(service, account, data, content, label);
}

qint32 DelayedKeychainBackend::remove(const QString &service, const QString &account)
{
    return m_inner->remove(service, account);
}

} // namespace orvu::harness
