#pragma once

#include "vault/PrivateFiles.h"
#include "vault/SymmetricKey.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace orvu {

// Where the vault lies and how its files are sealed: the data folder ($XDG_DATA_HOME, or one a
// test gives), the "Orvu" folder in it, owner-only folders, the vault key and the sealed box of
// every ".orvu" file. Every room of the vault (the library, the originals, the journal, deleting
// everything) works through one of these. Without state of its own apart from a test seam; may
// be used from any thread.
class VaultFolder
{
public:
    static inline const QString folderName = QStringLiteral("Orvu");
    static inline const QString vaultFolderName = QStringLiteral("Vault");
    // Beside the Orvu folder, not in it, so that removing the vault never removes a lock that a
    // process holds.
    static inline const QString vaultKeyLockFileName = QStringLiteral(".Orvu-vault-key.lock");

    // The vault inside the user's data folder.
    VaultFolder() = default;
    // The vault inside `dataFolder` instead (tests).
    explicit VaultFolder(QString dataFolder) : m_dataFolder(std::move(dataFolder)) {}

    // The data folder that holds the Orvu folder (not created here).
    QString dataFolder() const;
    // <data folder>/Orvu. The data folder is created if missing; Orvu itself is not. An Orvu that
    // is a symbolic link or not a folder, or cannot be looked at, throws FileSystemError (search):
    // the vault is only ever a real folder.
    QString rootDirectory() const;
    // The same path for a look that must create nothing: none when there is no data folder (then
    // nothing is stored). Throws as rootDirectory does for an Orvu that is not a real folder.
    std::optional<QString> existingRootDirectory() const;
    // <root>/Vault, the folder of the originals.
    static QString vaultFolderIn(const QString &root);
    // `name` in `folder`: the one way a path in the vault is made.
    static QString child(const QString &folder, const QString &name);

    // The name a file kept aside under `stem` takes: stem + "." + the UTC date and time
    // ("20261216T054427Z") + ".orvu"; a second one in the same second gets "-2" after the time,
    // and so on.
    static QString keptAsideName(const QString &stem, const QDateTime &keptAt, int attempt = 1);
    // How many names of one second keepAside tries before it gives up.
    static constexpr int keptAsideAttempts = 100;
    // Renames `fileName` in `root` to the first keptAsideName of `stem` that nothing holds yet
    // (never over another file), owner-only; that name. None when every name of this second is
    // taken; throws FileSystemError when the rename fails otherwise (the file then stays where it
    // was). What is there is kept whole: damaged or unreadable, it is still the user's.
    static std::optional<QString> keepAside(const QString &root, const QString &fileName, const QString &stem);

    // Creates the folder (and parents) owner-only and sets it to 0700 again.
    void ensurePrivateDirectory(const QString &folder) const;

    // The vault key from the keyring, created when there is none. Creating it is serialised
    // across processes by an advisory lock on the lock file beside the Orvu folder, held around
    // "look up, create, store": two processes starting on an empty keyring end with one key.
    SymmetricKey vaultKey() const;
    // Seals under the vault key, creating the key when there is none.
    QByteArray encrypt(QByteArrayView plaintext) const;
    // Opens a box: invalidCiphertext when it is short, altered or sealed under another key,
    // missingVaultKey when there is no key (never creates one). A short box is refused before
    // the key is fetched.
    QByteArray decrypt(QByteArray box) const;

    // Writes sealed bytes atomically as an owner-only (0600) file.
    void writeSealedFile(const QString &path, QByteArrayView bytes) const;

    // Test seam: makes chosen writes fail part-way (see privatefiles::WriteFault). Copies of a
    // VaultFolder share it.
    void setWriteFault(privatefiles::WriteFault fault) const { *m_writeFault = std::move(fault); }
    const privatefiles::WriteFault &writeFault() const { return *m_writeFault; }

private:
    std::optional<QString> m_dataFolder;
    std::shared_ptr<privatefiles::WriteFault> m_writeFault = std::make_shared<privatefiles::WriteFault>();
};

} // namespace orvu
