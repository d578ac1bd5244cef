#include "app/ChosenFile.h"

#include "vault/FileSystemError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvu::app {

namespace {

bool sameVersion(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
           && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

QByteArray localFilePath(const QUrl &url)
{
    if (!url.isLocalFile())
        return QByteArray();
    // The encoded form keeps every byte of the name as it came, and decoding it gives them back.
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (path.isEmpty())
        return QByteArray();
    // A host other than this one is a share, written //host/path as toLocalFile() writes it.
    const QString host = url.host();
    if (!host.isEmpty())
        path.prepend("//" + QFile::encodeName(host));
    return path;
}

ChosenFile readChosenFile(const QString &path, qint64 largest)
{
    return readChosenFile(QFile::encodeName(path), largest);
}

ChosenFile readChosenFile(const QByteArray &nativePath, qint64 largest)
{
    using Outcome = ChosenFile::Outcome;
    const auto fail = [&nativePath](int error) {
        return FileSystemError(FileSystemError::Operation::read, QFile::decodeName(nativePath), error);
    };
    const auto outcome = [](Outcome value) {
        ChosenFile file;
        file.outcome = value;
        return file;
    };
    const auto classify = [largest](const struct stat &info) -> std::optional<Outcome> {
        if (!S_ISREG(info.st_mode))
            return Outcome::notRegularFile;
        if (info.st_size < 1)
            return Outcome::empty;
        if (info.st_size > largest)
            return Outcome::tooLarge;
        return std::nullopt;
    };

    struct stat named{};
    if (::stat(nativePath.constData(), &named) != 0)
        throw fail(errno);
    if (const auto refused = classify(named))
        return outcome(*refused);

    // Without O_NONBLOCK a FIFO swapped in after the look above would block the open.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw fail(errno);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat opened{};
    if (::fstat(fd, &opened) != 0)
        throw fail(errno);
    if (const auto refused = classify(opened))
        return outcome(*refused);

    ChosenFile file;
    file.bytes.resize(qsizetype(opened.st_size));
    qint64 total = 0;
    while (total < opened.st_size) {
        const ssize_t got = ::read(fd, file.bytes.data() + total, size_t(opened.st_size - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw fail(errno);
        }
        if (got == 0)
            return outcome(Outcome::changedWhileRead); // shorter than it said
        total += got;
    }

    // A file that grew, or was rewritten in place, while we read it is not the file we checked.
    struct stat after{};
    if (::fstat(fd, &after) != 0)
        throw fail(errno);
    if (!sameVersion(opened, after))
        return outcome(Outcome::changedWhileRead);

    file.outcome = Outcome::read;
    return file;
}

} // namespace orvu::app
