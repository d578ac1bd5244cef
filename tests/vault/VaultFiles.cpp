/*
 * Supplies the vault tests with temporary folders, sample libraries and records, short names for
 * errors, folder snapshots and altered library text. startTest() installs the Secret Service
 * backend, deletes the vault key and has reset() make a new temporary folder, from which the path
 * members are derived; these are unusable before that. The sample report and data sheet store
 * their original through the store they are given, so their encryptedPath refers to something
 * really written there. endSuite() deletes the key again.
 */
#include "VaultFiles.h"

#include "vault/FileSystemError.h"
#include "vault/KeychainStore.h"
#include "vault/SecretServiceBackend.h"
#include "vault/SecureStoreError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace orvu::test {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // The marker tells a file that cannot be opened from an empty one, which gives no bytes.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // QFile does not create parent folders, so they are made first; if that fails, the open below
    // fails and reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too, since write() may return fewer bytes than asked or
    // -1.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        // qFail marks the running test as failed but does not leave it, so the caller still has to
        // act on the false result.
        QTest::qFail(qPrintable(QStringLiteral("cannot write %1").arg(path)), __FILE__, __LINE__);
        return false;
    }
    return true;
}

OrvuState libraryNamed(const QString &name)
{
    OrvuState state;
    state.profileName = name;
    // The name appears in a second field as well: "Ana" gives the action "plan|Ana", so two
    // libraries with different names differ in both.
    state.completedActionIDs = {QStringLiteral("plan|") + name};
    return state;
}

HealthReport reportWithOriginal(const LocalEncryptedStore &store, const QString &fileName)
{
    HealthReport report;
    report.id = QUuid::createUuid();
    report.fileName = fileName;
    // A fixed UTC time makes the sample independent of the clock and time zone of the machine.
    report.importedAt = QDateTime(QDate(2026, 3, 4), QTime(5, 6), Qt::UTC);
    report.pageCount = 1;
    report.byteCount = 9;
    // The id must be set before this line, because the original is stored under it. The file name
    // is part of the content, so samples with different names have different originals.
    report.encryptedPath = store.storeReport("%PDF-1.4 " + fileName.toUtf8(), report.id);
    return report;
}

HealthDataSheet dataSheetWithOriginal(const LocalEncryptedStore &store)
{
    HealthDataSheet sheet;
    sheet.id = QUuid::createUuid();
    sheet.fileName = QStringLiteral("labs.csv");
    sheet.importedAt = QDateTime(QDate(2026, 2, 1), QTime(9, 0), Qt::UTC);
    sheet.byteCount = 24;
    sheet.kind = DataSheetKind::csv;
    sheet.encryptedPath = store.storeReport("Test,Result\nGlucose,95\n", sheet.id);
    return sheet;
}

QString errorOf(const std::function<void()> &call)
{
    // Handlers are tried in order, so the two specific error types come before OrvuError. An
    // exception of another type passes through to the caller.
    try {
        call();
    } catch (const SecureStoreError &error) {
        switch (error.kind()) {
        case SecureStoreError::Kind::keychain: return QStringLiteral("keychain");
        case SecureStoreError::Kind::missingVaultKey: return QStringLiteral("missingVaultKey");
        case SecureStoreError::Kind::invalidCiphertext: return QStringLiteral("invalidCiphertext");
        case SecureStoreError::Kind::invalidState: return QStringLiteral("invalidState");
        }
    } catch (const FileSystemError &error) {
        switch (error.problem()) {
        // With no named problem the system's error number is the information, so number 13 reads
        // "file system: 13".
        case FileSystemError::Problem::none:
            return QStringLiteral("file system: ") + QString::number(error.errorNumber());
        case FileSystemError::Problem::symbolicLink: return QStringLiteral("symbolic link");
        case FileSystemError::Problem::notRegularFile: return QStringLiteral("not a regular file");
        case FileSystemError::Problem::notFolder: return QStringLiteral("not a folder");
        case FileSystemError::Problem::tooLarge: return QStringLiteral("too large");
        case FileSystemError::Problem::changedByAnotherProgram: return QStringLiteral("changed by another program");
        case FileSystemError::Problem::writtenByLaterVersion: return QStringLiteral("written by a later version");
        }
    } catch (const OrvuError &error) {
        return QStringLiteral("other: ") + error.message();
    }
    return QStringLiteral("no error");
}

QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden takes in dot files and System takes in special files and broken links, so leftovers
    // of these kinds show up in a snapshot. Empty folders do not.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Paths relative to the folder let snapshots of two different folders be compared
        // directly.
        files.insert(QDir(folder).relativeFilePath(path), fileBytes(path));
    }
    return files;
}

int runToEnd(QProcess &process)
{
    // After 60 seconds the process is killed and waited for, and the result is -1, the same as for
    // a crash.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool VaultFolders::sessionKeyringPresent()
{
    // Looks only at the environment and makes no connection to the bus.
    return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
}

void VaultFolders::startTest()
{
    // The backend goes in before the deletion, so that the key is removed from the session keyring
    // and not from a backend an earlier test left installed.
    KeychainStore::setBackend(std::make_shared<SecretServiceBackend>());
    KeychainStore::deleteVaultKey();
    reset();
}

void VaultFolders::endSuite()
{
    KeychainStore::deleteVaultKey();
}

void VaultFolders::reset()
{
    // The new folder is created before the old object is released, so the path changes, and the
    // old folder is then deleted with its contents.
    dir = std::make_unique<QTemporaryDir>();
    // On failure QVERIFY returns from reset() only, leaving the paths below as they were; the
    // caller carries on.
    QVERIFY(dir->isValid());
    // From here on only path strings are built; no folder or file is created at these places.
    data = dir->filePath(QStringLiteral("data"));
    root = data + QStringLiteral("/Orvu");
    vault = root + QStringLiteral("/Vault");
    library = root + QStringLiteral("/library.orvu");
    previous = root + QStringLiteral("/library.previous.orvu");
}

QByteArray laterVersionsText(const OrvuState &library, const QString &change, const QString &namedOriginal)
{
    // Starts from the library's real encoding, so everything but the chosen change stays as this
    // version writes it.
    QJsonObject root = QJsonDocument::fromJson(library.encode()).object();
    if (change == QLatin1String("unknown key")) {
        QJsonObject archived{{QStringLiteral("archivedAt"), QStringLiteral("2031-05-01T10:00:00Z")}};
        if (!namedOriginal.isEmpty())
            archived.insert(QStringLiteral("encryptedPath"), namedOriginal);
        root.insert(QStringLiteral("archivedReports"), QJsonArray{archived});
    } else if (change == QLatin1String("unknown value")) {
        // The library must hold at least one report, as replacing entry 0 of an empty array is not
        // allowed.
        QJsonArray reports = root.value(QStringLiteral("reports")).toArray();
        QJsonObject first = reports.at(0).toObject();
        first.insert(QStringLiteral("status"), QStringLiteral("archived"));
        // JSON values are copies, so the changed report goes back into the array and the array
        // back into the root; without both steps the change would be lost.
        reports.replace(0, first);
        root.insert(QStringLiteral("reports"), reports);
    }
    // A change text that matches neither name above gives the library's own content, written
    // compactly.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace orvu::test
