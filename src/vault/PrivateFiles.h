#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Owner-only files and folders. Every failure throws FileSystemError with the system's reason.
namespace orvu::privatefiles {

// Test seam: for the file about to be written, none to write normally, or the number of bytes
// written before the write fails (as on a full disk).
using WriteFault = std::function<std::optional<qint64>(const QString &path)>;

// Replaces `path` with `data` so that no reader ever sees a partial file: a temporary file in the
// same folder, created owner-only (0600) and exclusively, written, flushed to disk and renamed
// over the target; then the folder is flushed. On failure the temporary file is removed and the
// target is as it was. The temporary file is named "." + the target's name + "." + six letters
// or digits, and is held under an exclusive advisory lock (flock) while it is written, so that
// removeStaleTemporaryFiles can tell a write in progress from one whose process died.
void writeAtomically(const QString &path, QByteArrayView data, const WriteFault &fault = {});

// For a name that writeAtomically gives its temporary files, the name of the file it was to
// replace (".library.orvu.Ab12Cd" -> "library.orvu"); none for any other name.
std::optional<QString> temporaryFileTarget(const QString &fileName);

// Removes the temporary files that writes into `folder` left behind when their process was
// killed, for targets that `isOurs` accepts. Only regular files of this user that no running
// write holds are removed; anything else (links, folders, other names) stays. Best effort: a
// file that cannot be looked at or removed is left, and nothing is thrown. Returns how many
// files were removed.
int removeStaleTemporaryFiles(const QString &folder, const std::function<bool(const QString &target)> &isOurs);

// An exclusive advisory lock (flock) on a file, created owner-only (0600) when missing and never
// removed. The constructor waits while another process or thread holds the lock; the lock is
// let go when the object is destroyed or its process ends, however it ends.
class FileLock
{
public:
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int m_fd = -1;
};

// Test seam: runs once the file to read is open, before a byte of it is read.
using ReadHook = std::function<void(const QString &path)>;

// The whole of the regular file at `path`, read without ever waiting on it: a symbolic link in
// its place is not followed (Problem::symbolicLink), a FIFO, device, socket or folder is refused
// (Problem::notRegularFile) and a file of more than `limit` bytes is refused without reading it
// (Problem::tooLarge), also when it grows while it is read. What is returned is the content of the
// one file that was opened, whatever stands at `path` by the time it is read to its end.
QByteArray readFile(const QString &path, qint64 limit, const ReadHook &opened = {});

// Whether anything stands at `path` (a link counts, and is not followed). Only "no such file or
// folder" reads as absent: any other failure to look (a folder that cannot be searched) throws
// FileSystemError (search).
bool isPresent(const QString &path);

// The vault folder's own check: true for a real folder, false when nothing is there; a link, a
// file of another kind, or a failure to look throws FileSystemError (search).
bool isFolderPresent(const QString &path);

// Creates the folder and any missing parents with permissions 0700 (an existing folder is fine).
void createFolders(const QString &path);
// createFolders, then sets the folder itself to 0700 again, tightening one that existed. A link
// in the folder's place is refused (Problem::symbolicLink) and its target left as it is.
void ensurePrivateFolder(const QString &path);
void setPermissions(const QString &path, unsigned mode);

// Removes the file; a file that is not there counts as removed.
void removeFile(const QString &path);
// Renames the file `from` to `to` in one step, replacing a file already at `to`; then flushes the
// folder. Both must be in the same file system (the same folder, here).
void moveFile(const QString &from, const QString &to);
// Renames the file or folder `from` to `to` in one step unless something is at `to` already:
// false then, and nothing changes. Flushes the folder after a rename. Same file system only.
// Where the file system cannot rename without replacing (network file systems), `to` is looked
// at first and the rename follows: only safe while no other process makes `to` meanwhile (the
// vault's process lock). A failure throws FileSystemError (move) with the system's reason.
bool moveFileIfAbsent(const QString &from, const QString &to);
// Of `folder`, removes the entry `name` when it is a regular file of this user (a link, a folder
// or any other kind of file stays, and nothing is followed). True when nothing of that name is
// left (removed, or not there); false when something stays. Never throws.
bool removeOwnRegularFile(const QString &folder, const QString &name);
// Removes the folder with everything in it, without following links.
void removeTree(const QString &path);

// The names in a folder (not recursive).
QStringList entryNames(const QString &path);

// The absolute form of `path` with "." and ".." taken and every symbolic link resolved the way
// the system resolves them, component by component. The part of the path that does not exist is
// kept as written (without its "." and ".." components). Throws FileSystemError on a link loop.
QString resolvedPath(const QString &path);
// True when `path` lies inside `folder`, compared by whole path components; both must already
// be resolved. A folder is not inside itself.
bool isInside(const QString &path, const QString &folder);

} // namespace orvu::privatefiles
