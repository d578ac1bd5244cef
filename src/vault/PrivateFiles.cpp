#include "vault/PrivateFiles.h"

#include "vault/FileSystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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

} // namespace

void writeAtomically(const QString &path, QByteArrayView data, const WriteFault &fault)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    QByteArray temporary = encoded(folder + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    // mkostemp creates the file exclusively with permissions 0600.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        fail(Operation::write, path, errno);
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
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
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        fail(Operation::write, path, error);
    }
    if (::rename(temporary.constData(), encoded(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        fail(Operation::write, path, error);
    }
    syncFolder(folder);
}

QByteArray readAll(const QString &path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(Operation::read, path, errno);
    struct stat status{};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        fail(Operation::read, path, error);
    }
    if (S_ISDIR(status.st_mode)) {
        ::close(fd);
        fail(Operation::read, path, EISDIR);
    }
    // Read straight into a buffer of the file's size; a file that changes meanwhile is still
    // read to its end.
    QByteArray data(qsizetype(status.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    char spill[1 << 14];
    for (;;) {
        const bool full = filled == data.size();
        const ssize_t count = full ? ::read(fd, spill, sizeof spill)
                                   : ::read(fd, data.data() + filled, size_t(data.size() - filled));
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            fail(Operation::read, path, error);
        }
        if (full)
            data.append(spill, qsizetype(count));
        filled += count;
    }
    data.truncate(filled);
    ::close(fd);
    return data;
}

bool exists(const QString &path)
{
    struct stat status{};
    return ::stat(encoded(path).constData(), &status) == 0;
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
    setPermissions(path, S_IRWXU);
}

void removeFile(const QString &path)
{
    if (::unlink(encoded(path).constData()) != 0 && errno != ENOENT)
        fail(Operation::remove, path, errno);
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
