#include "app/ProcessGuards.h"

#include "vault/FileSystemError.h"
#include "vault/LocalEncryptedStore.h"
#include "vault/PrivateFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <glib.h>

#include <mutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvu::app {

QString VaultProcessLock::lockPathFor(const QString &dataFolder)
{
    // The same folder through another spelling of its path (a link, "..") is the same vault.
    QString folder;
    try {
        folder = privatefiles::resolvedPath(dataFolder);
    } catch (const FileSystemError &) {
        folder = dataFolder; // a link loop: nothing can be stored there anyway
    }
    return folder + QLatin1Char('/') + LocalEncryptedStore::processLockFileName;
}

VaultProcessLock::VaultProcessLock(const QString &dataFolder)
    : m_dataFolder(dataFolder)
    , m_path(lockPathFor(dataFolder))
{
}

VaultProcessLock::~VaultProcessLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // the only descriptor: the lock goes with it
}

VaultProcessLock::Outcome VaultProcessLock::lock(std::chrono::milliseconds readersWait)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const Outcome outcome = take(true, true);
        if (outcome != Outcome::heldElsewhere || !onlyReadersHold() || waited.elapsed() >= readersWait.count())
            return outcome;
        // A run that only looks holds it for as long as one read takes.
        QThread::msleep(50);
    }
}

VaultProcessLock::Outcome VaultProcessLock::lockToRead()
{
    return take(false, false);
}

void VaultProcessLock::unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool VaultProcessLock::onlyReadersHold() const
{
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool shared = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return shared;
}

VaultProcessLock::Outcome VaultProcessLock::take(bool exclusive, bool create)
{
    if (isLocked())
        return Outcome::locked;
    m_problem.clear();
    const auto unavailable = [this](const QString &where, int error) {
        char buffer[256] = {};
        m_problem = where + QStringLiteral(": ")
                    + (error == ELOOP ? QStringLiteral("it is a symbolic link")
                       : error == 0   ? QStringLiteral("it is not a regular file")
                                      : QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer)));
        return Outcome::unavailable;
    };
    if (create) {
        try {
            privatefiles::createFolders(m_dataFolder);
        } catch (const FileSystemError &error) {
            return unavailable(error.path(), error.errorNumber());
        }
    }
    const QByteArray path = QFile::encodeName(m_path);
    // O_NONBLOCK: a FIFO in the lock file's place does not hang the start.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = ::open(path.constData(), flags, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (!create && errno == ENOENT)
            return Outcome::locked;
        return unavailable(m_path, errno);
    }
    // Only a file can be locked the way every copy of Orvu locks it.
    struct stat status{};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EISDIR : 0;
        ::close(fd);
        return unavailable(m_path, error);
    }
    for (;;) {
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
            break;
        const int error = errno;
        if (error == EINTR)
            continue;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Outcome::heldElsewhere;
        return unavailable(m_path, error);
    }
    m_fd = fd;
    return Outcome::locked;
}

QString lockRefusalText(const QString &problem)
{
    return QStringLiteral("Orvu could not lock its data folder (%1): it will not open the vault while another copy "
                          "might use it.")
        .arg(problem);
}

bool markNotDumpable()
{
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

bool forbidCoreDumps()
{
    const rlimit noCore = {0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &noCore) == 0;
    const bool undumpable = markNotDumpable();
    return limited && undumpable;
}

namespace {
void dropMessage(QtMsgType, const QMessageLogContext &, const QString &)
{
}

GLogWriterOutput dropGLibMessage(GLogLevelFlags, const GLogField *, gsize, gpointer)
{
    return G_LOG_WRITER_HANDLED;
}
} // namespace

void installQuietMessageHandler()
{
    qInstallMessageHandler(dropMessage);
    // The keyring library reports through GLib; its writer can be set only once a process.
    static std::once_flag glib;
    std::call_once(glib, [] { g_log_set_writer_func(dropGLibMessage, nullptr, nullptr); });
}

} // namespace orvu::app
