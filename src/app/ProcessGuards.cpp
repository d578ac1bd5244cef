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

namespace {

// The data folder as the system reaches it: the same folder through another spelling of its path
// (a link, "..") is the same vault.
QString resolvedFolder(const QString &dataFolder)
{
    try {
        return privatefiles::resolvedPath(dataFolder);
    } catch (const FileSystemError &) {
        return dataFolder; // a link loop: nothing can be stored there anyway
    }
}

} // namespace

QString VaultProcessLock::lockPathFor(const QString &dataFolder)
{
    return resolvedFolder(dataFolder) + QLatin1Char('/') + LocalEncryptedStore::processLockFileName;
}

VaultProcessLock::VaultProcessLock(const QString &dataFolder)
    : m_dataFolder(dataFolder)
    , m_folder(resolvedFolder(dataFolder))
    , m_path(lockPathFor(dataFolder))
{
}

VaultProcessLock::~VaultProcessLock()
{
    unlock(); // the only descriptors: the locks go with them
}

VaultProcessLock::Outcome VaultProcessLock::lock(std::chrono::milliseconds readersWait)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const Outcome outcome = take(true, true);
        if (outcome != Outcome::heldElsewhere || !onlyReadersHold() || waited.elapsed() >= readersWait.count())
            return outcome;
        // A run that only looks holds them for as long as one read takes.
        QThread::msleep(50);
    }
}

VaultProcessLock::Outcome VaultProcessLock::lockToRead()
{
    return take(false, false);
}

void VaultProcessLock::unlock()
{
    for (int *fd : {&m_fileFd, &m_folderFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool VaultProcessLock::onlyReadersHold() const
{
    for (const bool folder : {true, false}) {
        const QByteArray path = QFile::encodeName(folder ? m_folder : m_path);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            return false;
        }
        const bool shared = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
        ::close(fd);
        if (!shared)
            return false;
    }
    return true;
}

VaultProcessLock::Outcome VaultProcessLock::take(bool exclusive, bool create)
{
    if (isLocked())
        return Outcome::locked;
    m_problem.clear();
    if (create) {
        try {
            privatefiles::createFolders(m_dataFolder);
        } catch (const FileSystemError &error) {
            char buffer[256] = {};
            m_problem = error.path() + QStringLiteral(": ")
                        + QString::fromLocal8Bit(strerror_r(error.errorNumber(), buffer, sizeof buffer));
            return Outcome::unavailable;
        }
    }
    // The folder first: a lock file written anew by another program cannot take it away.
    const Outcome folder = takeOne(m_folder, true, exclusive, create, m_folderFd);
    if (folder != Outcome::locked || m_folderFd < 0)
        return folder; // held, refused, or (only looking) no data folder: nothing to lock
    const Outcome file = takeOne(m_path, false, exclusive, create, m_fileFd);
    if (file != Outcome::locked)
        unlock();
    return file;
}

VaultProcessLock::Outcome VaultProcessLock::takeOne(const QString &path, bool folder, bool exclusive, bool create,
                                                    int &held)
{
    const auto unavailable = [this, &path](int error) {
        char buffer[256] = {};
        m_problem = path + QStringLiteral(": ")
                    + (error == ELOOP ? QStringLiteral("it is a symbolic link")
                       : error == 0   ? (QStringLiteral("it is not a ") + (path == m_folder ? QStringLiteral("folder")
                                                                                       : QStringLiteral("regular file")))
                                      : QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer)));
        return Outcome::unavailable;
    };
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: a FIFO in the lock file's place does not hang the start.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC
                      | (folder ? O_DIRECTORY : (create ? O_CREAT : 0));
    const int fd = ::open(name.constData(), flags, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (!create && errno == ENOENT)
            return Outcome::locked; // nothing there: no process can hold it
        return unavailable(errno);
    }
    // Only a folder, and a file, can be locked the way every copy of Orvu locks them.
    struct stat status{};
    if (::fstat(fd, &status) != 0 || (folder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode))) {
        const int error = !folder && S_ISDIR(status.st_mode) ? EISDIR : 0;
        ::close(fd);
        return unavailable(error);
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
        return unavailable(error);
    }
    held = fd;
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
