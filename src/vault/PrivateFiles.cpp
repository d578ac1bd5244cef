#include "vault/PrivateFiles.h"

#include "vault/FileSystemError.h"
#include "vault/PrivateFilesInternal.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace orvu::privatefiles {

using namespace detail;

namespace {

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

QByteArray readFile(const QString &path, qint64 limit, const ReadHook &opened)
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
    if (opened)
        opened(path);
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

} // namespace orvu::privatefiles
