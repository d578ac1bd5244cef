#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace orvu::app {

// One process per vault: a lock file in the user's runtime folder ($XDG_RUNTIME_DIR) named
// after the vault folder. A second process on the same vault finds it held and stops before it
// touches anything. A lock left by a process that died is taken over.
class VaultProcessLock
{
public:
    explicit VaultProcessLock(const QString &vaultFolder);

    // Takes the lock without waiting; false when another live process holds it.
    bool tryLock();
    bool isLocked() const { return m_file && m_file->isLocked(); }
    // Where the lock file lives.
    QString path() const { return m_path; }

    // The lock file of `vaultFolder` in `runtimeFolder` (empty: the user's runtime folder).
    static QString lockPathFor(const QString &vaultFolder, const QString &runtimeFolder = {});

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_file;
};

// Keeps what this process holds in memory (the vault key, provider keys, decrypted records) out
// of core files and away from other processes of the same user: marks the process non-dumpable
// (no core file, nothing handed to a crash collector, no ptrace attach and no reading of
// /proc/<pid>/mem by anyone but root) and sets the core-file limit to 0, which the engines it
// starts inherit. False when the system refused a part of it.
bool forbidCoreDumps();
// The first part alone: marks the process non-dumpable, whatever its core-file limit. False when
// the system refused.
bool markNotDumpable();

// The application writes no log: in a release build every message of Qt, of our code and of the
// GLib-based libraries (the keyring client) is dropped (messages can name files and records).
void installQuietMessageHandler();

} // namespace orvu::app
