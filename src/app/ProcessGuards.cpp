#include "app/ProcessGuards.h"

#include "vault/FileSystemError.h"
#include "vault/LocalEncryptedStore.h"
#include "vault/PrivateFiles.h"

#include <QFile>

#include <glib.h>

#include <mutex>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

VaultProcessLock::Outcome VaultProcessLock::lock()
{
    return take(true, true);
}

VaultProcessLock::Outcome VaultProcessLock::lockToRead()
{
    return take(false, false);
}

VaultProcessLock::Outcome VaultProcessLock::take(bool exclusive, bool create)
{
    if (isLocked())
        return Outcome::locked;
    if (create) {
        try {
            privatefiles::createFolders(m_dataFolder);
        } catch (const FileSystemError &) {
            return Outcome::unavailable;
        }
    }
    const QByteArray path = QFile::encodeName(m_path);
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = ::open(path.constData(), flags, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return !create && errno == ENOENT ? Outcome::locked : Outcome::unavailable;
    for (;;) {
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
            break;
        const int error = errno;
        if (error == EINTR)
            continue;
        ::close(fd);
        return error == EWOULDBLOCK ? Outcome::heldElsewhere : Outcome::unavailable;
    }
    m_fd = fd;
    return Outcome::locked;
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
