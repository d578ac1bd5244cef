#pragma once

#include "model/OrvuError.h"

#include <QString>

#include <chrono>

namespace orvu::app {

// One process per vault: advisory locks (flock) on the data folder that holds the vault folder,
// reached by its resolved path, and on the file ".Orvu.lock" in it, beside the vault folder. The
// vault reached through a link, or from a session with another runtime folder, is the same folder
// and the same locks. The locks go with their process, however it ends; the file stays.
//
// The data folder itself is what guards the vault: a sync tool or a restore that writes
// ".Orvu.lock" anew (a new file under the old name) leaves the locked folder in place, so a second
// process still finds it held. The lock file is held as well, for copies of Orvu that lock only
// that file. Both lie outside the vault folder, so that deleting everything (which moves that
// folder aside) leaves the running process holding them.
class VaultProcessLock
{
public:
    // `dataFolder`: the folder holding the "Orvu" vault folder ($XDG_DATA_HOME).
    explicit VaultProcessLock(const QString &dataFolder);
    ~VaultProcessLock();
    VaultProcessLock(const VaultProcessLock &) = delete;
    VaultProcessLock &operator=(const VaultProcessLock &) = delete;

    enum class Outcome {
        locked,
        heldElsewhere, // another process has the vault open
        unavailable,   // the lock cannot be taken at all (see problem())
    };
    // For a run that opens the vault: makes the data folder and the lock file when missing and
    // takes both locks exclusively, the folder's first. Another window holding either is
    // heldElsewhere at once; runs that only look (which hold them shared, and only while they
    // read) are waited for, up to `readersWait`. Anything else that keeps a lock from being taken
    // (a link or something other than a file in the lock file's place, a file or folder that
    // cannot be opened or made, a file system without locks) is unavailable: the vault must then
    // not be opened, since another copy might have it open unseen.
    Outcome lock(std::chrono::milliseconds readersWait = std::chrono::seconds(10));
    // For a run that only looks: creates nothing. Takes both locks shared where they exist
    // (heldElsewhere while a process has the vault open); without a data folder no process can
    // have the vault open, and `locked` is returned with nothing held.
    Outcome lockToRead();
    // Lets go of the lock (a run that only looks holds it only while it reads).
    void unlock();
    bool isLocked() const { return m_folderFd >= 0 || m_fileFd >= 0; }
    // Where the lock file lives.
    QString path() const { return m_path; }
    // Why the last lock() was unavailable: the path of what could not be locked (the lock file,
    // or the data folder) and the reason ("…/.Orvu.lock: Permission denied"); empty otherwise.
    QString problem() const { return m_problem; }

    // The lock file of the vault in `dataFolder`.
    static QString lockPathFor(const QString &dataFolder);

private:
    Outcome take(bool exclusive, bool create);
    // Opens and locks what is at `path` (the data folder, or the lock file) into `fd`.
    Outcome takeOne(const QString &path, bool folder, bool exclusive, bool create, int &fd);
    // Whether the data folder and the lock file are held only by readers (a shared lock can
    // still be had on both).
    bool onlyReadersHold() const;

    QString m_dataFolder;
    QString m_folder; // the data folder's resolved path
    QString m_path;
    QString m_problem;
    int m_folderFd = -1;
    int m_fileFd = -1;
};

// A run that only looks found the vault opened by a window since it started.
class VaultInUseError : public OrvuError
{
public:
    QString message() const override { return QStringLiteral("Orvu is already open for this vault."); }
};

// A window that could not lock its data folder: every use of the vault says why.
class VaultRefusedError : public OrvuError
{
public:
    explicit VaultRefusedError(QString reason) : m_reason(std::move(reason)) {}
    QString message() const override { return m_reason; }

private:
    QString m_reason;
};

// What the window says, on the cover where the vault would open, when it could not take the
// vault's lock for a reason other than another copy holding it.
QString lockRefusalText(const QString &problem);

// What a second start of the window says, in a dialog, when the vault is open in another
// process (the first window is not reachable from here: it may run in another session).
inline constexpr const char *alreadyOpenTitle = "Orvu is already open.";
inline constexpr const char *alreadyOpenDetail =
    "Switch to the Orvu window that is open. Orvu opens your library in one window at a time, so "
    "that nothing one window saves is overwritten by another.";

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
