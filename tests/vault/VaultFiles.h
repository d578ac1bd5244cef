#pragma once

#include "model/OrvuState.h"
#include "vault/LocalEncryptedStore.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// What the vault's room suites share: real files in a throw-away data folder, sealed under the
// session keyring's vault key (scripts/with-test-services).
namespace orvu::test {

QByteArray fileBytes(const QString &path);
// Writes the file (and its folders); a test failure when it cannot.
bool writeFile(const QString &path, const QByteArray &bytes);
// A library whose profile name and one completion key are `name`.
OrvuState libraryNamed(const QString &name);
// A report named `fileName`, and a CSV data sheet, each with its original sealed into `store`'s
// vault as an import seals it (recorded in the journal until a save names the record).
HealthReport reportWithOriginal(const LocalEncryptedStore &store, const QString &fileName = QStringLiteral("panel.pdf"));
HealthDataSheet dataSheetWithOriginal(const LocalEncryptedStore &store);
// What a call threw, in short: "invalidState", "file system: 13", "changed by another program",
// "written by a later version", …; "no error" when it threw nothing.
QString errorOf(const std::function<void()> &call);
// Every file under `folder` (hidden ones too) with its bytes, by path relative to it.
QMap<QString, QByteArray> filesUnder(const QString &folder);
// Runs a program to its end (up to a minute); its exit code, -1 when it crashed or hung.
int runToEnd(QProcess &process);

// A data folder of its own for each test function.
struct VaultFolders
{
    std::unique_ptr<QTemporaryDir> dir;
    QString data;    // the data folder
    QString root;    // <data>/Orvu
    QString vault;   // <root>/Vault
    QString library; // <root>/library.orvu
    QString previous;

    // For a suite's initTestCase: whether the session bus with its Secret Service is there.
    static bool sessionKeyringPresent();
    static inline const char *const needsSessionKeyring =
        "needs a session bus with a Secret Service: run through scripts/with-test-services";
    // For each test's init: the session keyring holds the vault key, and holds none yet; a new
    // throw-away folder (reset).
    void startTest();
    // For a suite's cleanupTestCase: no vault key is left in the session keyring.
    static void endSuite();

    // Makes a new throw-away folder and names the paths in it.
    void reset();
    LocalEncryptedStore store() const { return LocalEncryptedStore(data); }
    QString inRoot(const QString &name) const { return root + QLatin1Char('/') + name; }
};

// A library text as a later version of Orvu might write it: `library` encoded, then changed by
// `change` ("unknown key": a top-level list this version has never heard of, naming
// `namedOriginal` when given; "unknown value": the first report's status set to a value this
// version has no case for).
QByteArray laterVersionsText(const OrvuState &library, const QString &change, const QString &namedOriginal = {});

} // namespace orvu::test
