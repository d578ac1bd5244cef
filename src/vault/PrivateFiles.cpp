#include "vault/PrivateFiles.h"

#include "vault/FileSystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace orvu::privatefiles {

namespace {

using Operation = FileSystemError::Operation;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

[[noreturn]] void fail(Operation operation, const QString &path, int error)
{
    throw FileSystemError(operation, path, error);
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // The file itself is already on disk and renamed; a folder that cannot be flushed does
        // not undo that, so this is best effort.
        ::fsync(fd);
        ::close(fd);
    }
}

QStringList components(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString joined(const QStringList &parts)
{
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

// flock, waiting (or not) for another holder; retried when a signal interrupts the wait.
bool lockExclusively(int fd, bool wait)
{
    const int operation = LOCK_EX | (wait ? 0 : LOCK_NB);
    for (;;) {
        if (::flock(fd, operation) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool isTemporarySuffix(QStringView suffix)
{
    // mkostemp fills the six X with letters and digits.
    if (suffix.size() != 6)
        return false;
    for (const QChar c : suffix) {
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> temporaryFileTarget(const QString &fileName)
{
    // "." + target + "." + six characters, with a target of at least one character.
    if (fileName.size() < 9 || !fileName.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const qsizetype dot = fileName.size() - 7;
    if (fileName.at(dot) != QLatin1Char('.') || !isTemporarySuffix(QStringView(fileName).mid(dot + 1)))
        return std::nullopt;
    return fileName.mid(1, dot - 1);
}

int removeStaleTemporaryFiles(const QString &folder, const std::function<bool(const QString &target)> &isOurs)
{
    QStringList names;
    try {
        names = entryNames(folder);
    } catch (const FileSystemError &) {
        return 0;
    }
    const QByteArray folderName = encoded(folder);
    const int folderFd = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return 0;
    int removed = 0;
    for (const QString &name : std::as_const(names)) {
        const std::optional<QString> target = temporaryFileTarget(name);
        if (!target || !isOurs(*target))
            continue;
        const QByteArray entry = encoded(name);
        // O_NOFOLLOW: a link under such a name is not ours to follow; O_NONBLOCK: a FIFO does
        // not hang the load (it is skipped below).
        const int fd = ::openat(folderFd, entry.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened{};
        struct stat named{};
        // A write still holds its file's lock; a killed one let go of it when its process died.
        const bool stale = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid()
            && lockExclusively(fd, false)
            // The name must still lead to the file that was checked.
            && ::fstatat(folderFd, entry.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
        // Removed while the lock is held, so a writer that created the file in the meantime sees
        // it gone once it gets the lock, and starts over.
        if (stale && ::unlinkat(folderFd, entry.constData(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::close(folderFd);
    return removed;
}

FileLock::FileLock(const QString &path)
{
    m_fd = ::open(encoded(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (m_fd < 0)
        fail(Operation::write, path, errno);
    if (!lockExclusively(m_fd, true)) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        fail(Operation::write, path, error);
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the only descriptor lets go of the lock
}

void writeAtomically(const QString &path, QByteArrayView data, const WriteFault &fault)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QByteArray pattern = encoded(folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = pattern;
        // mkostemp creates the file exclusively with permissions 0600.
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0)
            fail(Operation::write, path, errno);
        // Held until the file is renamed or removed: a load that clears the temporary files of
        // killed writes leaves this one alone. It may have taken the file for a dead one in the
        // moment between creating and locking it; then start over with a new file.
        struct stat status{};
        if (lockExclusively(fd, true) && ::fstat(fd, &status) == 0 && status.st_nlink > 0)
            break;
        const int error = errno;
        ::close(fd);
        fd = -1;
        if (attempt == 3)
            fail(Operation::write, path, error != 0 ? error : EAGAIN);
    }
    const auto abandon = [&](int error) {
        ::unlink(temporary.constData());
        ::close(fd);
        fail(Operation::write, path, error);
    };
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        abandon(errno);

    const std::optional<qint64> failAfter = fault ? fault(path) : std::nullopt;
    const qint64 toWrite = failAfter ? std::clamp<qint64>(*failAfter, 0, data.size()) : data.size();
    const char *bytes = data.data();
    qint64 written = 0;
    while (written < toWrite) {
        const qint64 chunk = std::min<qint64>(toWrite - written, qint64(1) << 20);
        const ssize_t result = ::write(fd, bytes + written, size_t(chunk));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            abandon(errno);
        }
        written += result;
    }
    if (failAfter)
        abandon(ENOSPC);
    if (::fsync(fd) != 0)
        abandon(errno);
    // The lock belongs to the open file, so a second descriptor keeps it through the rename
    // while the first one is closed and checked.
    const int lockHolder = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lockHolder < 0)
        abandon(errno);
    const auto release = [&](int error) {
        ::unlink(temporary.constData());
        ::close(lockHolder);
        fail(Operation::write, path, error);
    };
    if (::close(fd) != 0)
        release(errno);
    if (::rename(temporary.constData(), encoded(path).constData()) != 0)
        release(errno);
    ::close(lockHolder);
    syncFolder(folder);
}

QByteArray readFile(const QString &path, qint64 limit)
{
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer; O_NOFOLLOW: a link in a vault
    // file's place is not ours to follow.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            throw FileSystemError(Operation::read, path, FileSystemError::Problem::symbolicLink);
        fail(Operation::read, path, errno);
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status{};
    if (::fstat(fd, &status) != 0)
        fail(Operation::read, path, errno);
    if (!S_ISREG(status.st_mode))
        throw FileSystemError(Operation::read, path, FileSystemError::Problem::notRegularFile);
    if (status.st_size > limit)
        throw FileSystemError(Operation::read, path, FileSystemError::Problem::tooLarge);
    // Read straight into a buffer of the file's size, with one byte of room to notice a file
    // that grew past the limit meanwhile; one that grew within it is still read to its end.
    QByteArray data(qsizetype(std::min<qint64>(status.st_size + 1, limit + 1)), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == data.size()) {
            if (filled > limit)
                throw FileSystemError(Operation::read, path, FileSystemError::Problem::tooLarge);
            data.resize(std::min<qsizetype>(qsizetype(limit) + 1, data.size() + (qsizetype(1) << 16)));
        }
        const ssize_t count = ::read(fd, data.data() + filled, size_t(data.size() - filled));
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            fail(Operation::read, path, errno);
        }
        filled += count;
    }
    data.truncate(filled);
    return data;
}

bool isPresent(const QString &path)
{
    struct stat status{};
    if (::lstat(encoded(path).constData(), &status) == 0)
        return true;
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
    if (S_ISLNK(status.st_mode))
        throw FileSystemError(Operation::search, path, FileSystemError::Problem::symbolicLink);
    if (!S_ISDIR(status.st_mode))
        throw FileSystemError(Operation::search, path, FileSystemError::Problem::notFolder);
    return true;
}

void createFolders(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString current;
    for (const QString &part : components(absolute)) {
        current += QLatin1Char('/') + part;
        const QByteArray name = encoded(current);
        if (::mkdir(name.constData(), S_IRWXU) == 0)
            continue;
        const int error = errno;
        struct stat status{};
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
    if (::lstat(encoded(path).constData(), &status) != 0)
        fail(Operation::setPermissions, path, errno);
    if (S_ISLNK(status.st_mode))
        throw FileSystemError(Operation::setPermissions, path, FileSystemError::Problem::symbolicLink);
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
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return false;
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            fail(Operation::write, to, errno);
        // A file system without the no-replace rename: a second name, then the first goes.
        if (::link(source.constData(), target.constData()) != 0) {
            if (errno == EEXIST)
                return false;
            fail(Operation::write, to, errno);
        }
        if (::unlink(source.constData()) != 0)
            fail(Operation::write, from, errno);
    }
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

QStringList removeOldFiles(const QString &folder, const QStringList &names, qint64 modifiedBefore)
{
    QStringList removed;
    const int folderFd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return removed;
    for (const QString &name : names) {
        const QByteArray entry = encoded(name);
        if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        struct stat named{};
        if (::fstatat(folderFd, entry.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const qint64 modified = qint64(named.st_mtim.tv_sec) * 1000 + named.st_mtim.tv_nsec / 1'000'000;
        if (!S_ISREG(named.st_mode) || named.st_uid != ::geteuid() || modified >= modifiedBefore)
            continue;
        if (::unlinkat(folderFd, entry.constData(), 0) == 0)
            removed.append(name);
    }
    if (!removed.isEmpty())
        (void)::fsync(folderFd);
    ::close(folderFd);
    return removed;
}

bool removeOwnRegularFile(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    const int folderFd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return errno == ENOENT;
    const QByteArray entry = encoded(name);
    struct stat named{};
    bool gone = false;
    if (::fstatat(folderFd, entry.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        gone = errno == ENOENT;
    } else if (S_ISREG(named.st_mode) && named.st_uid == ::geteuid()) {
        gone = ::unlinkat(folderFd, entry.constData(), 0) == 0 || errno == ENOENT;
        if (gone)
            (void)::fsync(folderFd);
    }
    ::close(folderFd);
    return gone;
}

std::optional<FileIdentity> fileIdentity(const QString &path)
{
    struct stat status{};
    if (::lstat(encoded(path).constData(), &status) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        fail(Operation::search, QFileInfo(path).absolutePath(), errno);
    }
    FileIdentity identity;
    identity.device = quint64(status.st_dev);
    identity.inode = quint64(status.st_ino);
    identity.size = qint64(status.st_size);
    identity.changedNs = qint64(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
    identity.modifiedNs = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return identity;
}

namespace {
thread_local int treeError = 0;
thread_local const char *treeErrorPath = nullptr;
thread_local QByteArray treeErrorPathCopy;

int removeEntry(const char *path, const struct stat *, int type, struct FTW *)
{
    const int result = (type == FTW_DP) ? ::rmdir(path) : ::unlink(path);
    if (result != 0 && errno != ENOENT) {
        treeError = errno;
        treeErrorPathCopy = QByteArray(path);
        treeErrorPath = treeErrorPathCopy.constData();
        return 1;
    }
    return 0;
}
} // namespace

void removeTree(const QString &path)
{
    treeError = 0;
    treeErrorPath = nullptr;
    const int result = ::nftw(encoded(path).constData(), removeEntry, 32, FTW_DEPTH | FTW_PHYS);
    if (result == 0)
        return;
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
    QStringList pending = components(absolute);
    QStringList resolved; // components of a path whose existing part has no links
    int links = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == QLatin1String("."))
            continue;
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
        if (++links > 40)
            fail(Operation::read, path, ELOOP);
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.constData(), target, sizeof target - 1);
        if (length < 0)
            fail(Operation::read, path, errno);
        const QString text = QFile::decodeName(QByteArray(target, length));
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
    if (inner.size() <= outer.size())
        return false;
    for (qsizetype i = 0; i < outer.size(); ++i) {
        if (inner.at(i) != outer.at(i))
            return false;
    }
    return true;
}

} // namespace orvu::privatefiles
