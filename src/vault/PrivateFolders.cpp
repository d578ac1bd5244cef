// Owner-only folders, and looking at, moving and removing what the vault holds.

#include "vault/PrivateFiles.h"

#include "vault/FileSystemError.h"
#include "vault/PrivateFilesInternal.h"

#include <QDir>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace orvu::privatefiles {

using namespace detail;

bool isPresent(const QString &path)
{
    // lstat looks at the entry itself, so a link whose target is missing still counts as present.
    struct stat status{};
    if (::lstat(encoded(path).constData(), &status) == 0)
        return true;
    // ENOTDIR, from a path that runs through a plain file, is thrown as well, not read as absent.
    if (errno == ENOENT)
        return false;
    fail(Operation::search, QFileInfo(path).absolutePath(), errno);
}

bool isFolderPresent(const QString &path)
{
    struct stat status{};
    if (::lstat(encoded(path).constData(), &status) != 0) {
        if (errno == ENOENT)
            return false;
        fail(Operation::search, path, errno);
    }
    // Tested before the folder check because lstat reports a link as a link even when it leads to
    // a folder; the other order would report it as notFolder.
    if (S_ISLNK(status.st_mode))
        throw FileSystemError(Operation::search, path, FileSystemError::Problem::symbolicLink);
    if (!S_ISDIR(status.st_mode))
        throw FileSystemError(Operation::search, path, FileSystemError::Problem::notFolder);
    return true;
}

void createFolders(const QString &path)
{
    // Cleaned by text first, so the loop meets plain names only: "/a/b/../c" creates /a and /a/c,
    // never /a/b.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString current;
    for (const QString &part : components(absolute)) {
        current += QLatin1Char('/') + part;
        const QByteArray name = encoded(current);
        // Creating first and looking only on failure leaves no gap: a folder that another process
        // makes meanwhile gives EEXIST and is accepted below.
        if (::mkdir(name.constData(), S_IRWXU) == 0)
            continue;
        // Kept because the stat below may overwrite errno.
        const int error = errno;
        struct stat status{};
        // stat follows links, so a link to a folder passes as a parent here. A link that leads
        // nowhere fails the stat and is reported as EEXIST.
        if (error == EEXIST && ::stat(name.constData(), &status) == 0) {
            if (S_ISDIR(status.st_mode))
                continue;
            fail(Operation::createFolder, current, ENOTDIR);
        }
        fail(Operation::createFolder, current, error);
    }
}

void setPermissions(const QString &path, unsigned mode)
{
    if (::chmod(encoded(path).constData(), mode_t(mode)) != 0)
        fail(Operation::setPermissions, path, errno);
}

void ensurePrivateFolder(const QString &path)
{
    createFolders(path);
    // Never through a link standing in the folder's place: its target is not ours to change.
    struct stat status{};
    // createFolders accepts a link to a folder, so the last component needs its own look with
    // lstat.
    if (::lstat(encoded(path).constData(), &status) != 0)
        fail(Operation::setPermissions, path, errno);
    if (S_ISLNK(status.st_mode))
        throw FileSystemError(Operation::setPermissions, path, FileSystemError::Problem::symbolicLink);
    // chmod follows links, so this must come after the link check. It also gives exactly 0700
    // whatever the umask took from mkdir.
    setPermissions(path, S_IRWXU);
}

void removeFile(const QString &path)
{
    if (::unlink(encoded(path).constData()) != 0 && errno != ENOENT)
        fail(Operation::remove, path, errno);
}

void moveFile(const QString &from, const QString &to)
{
    if (::rename(encoded(from).constData(), encoded(to).constData()) != 0)
        fail(Operation::write, to, errno);
    syncFolder(QFileInfo(to).absolutePath());
}

bool moveFileIfAbsent(const QString &from, const QString &to)
{
    const QByteArray source = encoded(from);
    const QByteArray target = encoded(to);
    // The kernel checks for the target and renames in one step, so nothing can appear at `to` in
    // between.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return false;
        // Network and some FUSE file systems have no no-replace rename (EINVAL), older kernels
        // no renameat2 at all (ENOSYS). There the target is looked at first and then renamed:
        // the vault's process lock keeps any other copy of Orvu from making it meanwhile.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            fail(Operation::move, from, errno);
        struct stat status{};
        // lstat again, so that a dangling link at `to` blocks the move just as RENAME_NOREPLACE
        // would.
        if (::lstat(target.constData(), &status) == 0)
            return false;
        if (errno != ENOENT)
            fail(Operation::move, from, errno);
        if (::rename(source.constData(), target.constData()) != 0)
            fail(Operation::move, from, errno);
    }
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

bool removeOwnRegularFile(const QString &folder, const QString &name)
{
    // The name must be a single component, otherwise the calls relative to folderFd could reach
    // outside the folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    const int folderFd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // With no folder there is no entry either, which counts as gone; any other failure to open it
    // means something may remain.
    if (folderFd < 0)
        return errno == ENOENT;
    const QByteArray entry = encoded(name);
    struct stat named{};
    bool gone = false;
    if (::fstatat(folderFd, entry.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        gone = errno == ENOENT;
    } else if (S_ISREG(named.st_mode) && named.st_uid == ::geteuid()) {
        // ENOENT here means the entry vanished after the look above, which is the wanted result
        // too.
        gone = ::unlinkat(folderFd, entry.constData(), 0) == 0 || errno == ENOENT;
        if (gone)
            (void)::fsync(folderFd);
    }
    ::close(folderFd);
    return gone;
}

namespace {
// nftw hands its callback no caller data, so removeEntry leaves its error here for removeTree;
// being thread-local, removals on different threads do not mix.
thread_local int treeError = 0;
thread_local const char *treeErrorPath = nullptr;
// Owns the bytes that treeErrorPath points to, since the path nftw passes in need not outlive the
// callback.
thread_local QByteArray treeErrorPathCopy;

int removeEntry(const char *path, const struct stat *, int type, struct FTW *)
{
    // FTW_DP marks a folder whose contents were already visited, so it should be empty by now and
    // rmdir applies.
    const int result = (type == FTW_DP) ? ::rmdir(path) : ::unlink(path);
    if (result != 0 && errno != ENOENT) {
        treeError = errno;
        treeErrorPathCopy = QByteArray(path);
        treeErrorPath = treeErrorPathCopy.constData();
        // A nonzero return ends the walk, so the first failure is the one reported and the rest of
        // the tree stays.
        return 1;
    }
    return 0;
}
} // namespace

void removeTree(const QString &path)
{
    // Reset on each call, or an error from an earlier removal on this thread would be reported
    // again.
    treeError = 0;
    treeErrorPath = nullptr;
    // FTW_DEPTH visits contents before their folder; FTW_PHYS reports links as themselves, so a
    // link is unlinked and its target untouched. At most 32 folders are held open at once.
    const int result = ::nftw(encoded(path).constData(), removeEntry, 32, FTW_DEPTH | FTW_PHYS);
    if (result == 0)
        return;
    // Set only by removeEntry; if it is still zero, nftw itself failed and errno holds the reason.
    if (treeError != 0)
        fail(Operation::remove, treeErrorPath ? QFile::decodeName(treeErrorPath) : path, treeError);
    if (errno == ENOENT)
        return;
    fail(Operation::remove, path, errno);
}

QStringList entryNames(const QString &path)
{
    DIR *folder = ::opendir(encoded(path).constData());
    if (!folder)
        fail(Operation::list, path, errno);
    QStringList names;
    // Hidden names are included, and the order is whatever the file system gives, not sorted.
    while (const dirent *entry = ::readdir(folder)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    ::closedir(folder);
    return names;
}

QString resolvedPath(const QString &path)
{
    // Not QFileInfo::absoluteFilePath(): it drops ".." before links are seen.
    const QString absolute = path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    // Works as a queue and a stack: names are taken from the front of `pending` and settled onto
    // `resolved`, and a link puts its target's components back at the front of the queue.
    QStringList pending = components(absolute);
    QStringList resolved; // components of a path whose existing part has no links
    int links = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == QLatin1String("."))
            continue;
        // Links before this point are already replaced, so dropping the last component gives the
        // real parent. At the root there is nothing to drop and ".." stays there.
        if (part == QLatin1String("..")) {
            if (!resolved.isEmpty())
                resolved.removeLast();
            continue;
        }
        resolved.append(part);
        // Every step is looked at again, also below a missing folder: a later ".." can lead
        // back to existing folders and their links.
        const QByteArray current = encoded(joined(resolved));
        struct stat status{};
        if (::lstat(current.constData(), &status) != 0)
            continue; // missing: kept as written
        if (!S_ISLNK(status.st_mode))
            continue;
        // Counted over the whole path, so two links pointing at each other end with ELOOP at the
        // 41st step instead of looping forever.
        if (++links > 40)
            fail(Operation::read, path, ELOOP);
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.constData(), target, sizeof target - 1);
        if (length < 0)
            fail(Operation::read, path, errno);
        // readlink writes no terminating zero, so the length has to be passed along.
        const QString text = QFile::decodeName(QByteArray(target, length));
        // A relative target starts from the link's own folder, so the link's name goes first. With
        // /a/link pointing to "../b", /a/link/x leaves [a] resolved and [.., b, x] pending, which
        // ends as /b/x.
        resolved.removeLast();
        if (text.startsWith(QLatin1Char('/')))
            resolved.clear();
        pending = components(text) + pending;
    }
    return joined(resolved);
}

bool isInside(const QString &path, const QString &folder)
{
    const QStringList inner = components(path);
    const QStringList outer = components(folder);
    // Equal length is refused too, so a folder is not inside itself. The root has no components,
    // so any other path counts as inside it.
    if (inner.size() <= outer.size())
        return false;
    for (qsizetype i = 0; i < outer.size(); ++i) {
        // Whole names are compared, so /a/bc/d is not inside /a/b although the text begins the
        // same.
        if (inner.at(i) != outer.at(i))
            return false;
    }
    return true;
}

} // namespace orvu::privatefiles
