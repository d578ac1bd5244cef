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
// target is as it was.
void writeAtomically(const QString &path, QByteArrayView data, const WriteFault &fault = {});

// The whole file.
QByteArray readAll(const QString &path);

// True when something exists at `path` (links followed).
bool exists(const QString &path);

// Creates the folder and any missing parents with permissions 0700 (an existing folder is fine).
void createFolders(const QString &path);
// createFolders, then sets the folder itself to 0700 again, tightening one that existed.
void ensurePrivateFolder(const QString &path);
void setPermissions(const QString &path, unsigned mode);

// Removes the file; a file that is not there counts as removed.
void removeFile(const QString &path);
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
