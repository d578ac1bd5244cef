#include "app/ProcessGuards.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <glib.h>

#include <mutex>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace orvu::app {

QString VaultProcessLock::lockPathFor(const QString &vaultFolder, const QString &runtimeFolder)
{
    QString folder = runtimeFolder;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The same vault reached through another spelling of its path is the same vault.
    const QString canonical = QDir::cleanPath(QFileInfo(vaultFolder).absoluteFilePath());
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder + QStringLiteral("/orvu-") + QString::fromLatin1(digest.left(24)) + QStringLiteral(".lock");
}

VaultProcessLock::VaultProcessLock(const QString &vaultFolder)
    : m_path(lockPathFor(vaultFolder))
{
}

bool VaultProcessLock::tryLock()
{
    if (isLocked())
        return true;
    m_file = std::make_unique<QLockFile>(m_path);
    // Only a lock whose process is gone is stale, however old it is.
    m_file->setStaleLockTime(0);
    return m_file->tryLock(0);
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
