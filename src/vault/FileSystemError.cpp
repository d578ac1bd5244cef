/*
 * Turns a recorded file system failure into the sentence shown to the user. The problem gives the
 * reason and the operation gives the sentence around it. Two problems return a complete sentence
 * of their own and skip the operation.
 */
#include "vault/FileSystemError.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace orvu {

QString FileSystemError::message() const
{
    char buffer[256] = {};
    QString reason;
    switch (m_problem) {
    case Problem::none:
        // This relies on the GNU strerror_r, which returns the text and may leave the buffer
        // untouched, so the returned pointer is read and not the buffer.
        reason = QString::fromLocal8Bit(strerror_r(m_errorNumber, buffer, sizeof buffer));
        break;
    case Problem::symbolicLink:
        reason = QStringLiteral("it is a symbolic link");
        break;
    case Problem::notRegularFile:
        reason = QStringLiteral("it is not a regular file");
        break;
    case Problem::notFolder:
        reason = QStringLiteral("it is not a folder");
        break;
    case Problem::tooLarge:
        reason = QStringLiteral("it is too large");
        break;
    case Problem::changedByAnotherProgram:
        return QStringLiteral("Orvu's library was changed by another program. Quit and open Orvu again.");
    case Problem::writtenByLaterVersion:
        return laterVersionSentence;
    }
    const QString name = QFileInfo(m_path).fileName();
    switch (m_operation) {
    case Operation::locate:
        return QStringLiteral("The folder for Orvu's data could not be found: %1.").arg(reason);
    case Operation::createFolder:
        // The two-argument arg() fills both places in one pass, so a file name that itself
        // contains "%2" is not replaced by the reason.
        return QStringLiteral("The folder “%1” could not be created: %2.").arg(name, reason);
    case Operation::setPermissions:
        return QStringLiteral("The permissions of “%1” could not be set: %2.").arg(name, reason);
    case Operation::read:
        return QStringLiteral("The file “%1” could not be read: %2.").arg(name, reason);
    case Operation::write:
        return QStringLiteral("The file “%1” could not be written: %2.").arg(name, reason);
    case Operation::remove:
        return QStringLiteral("“%1” could not be removed: %2.").arg(name, reason);
    case Operation::move:
        return QStringLiteral("“%1” could not be moved: %2.").arg(name, reason);
    case Operation::list:
        return QStringLiteral("The folder “%1” could not be listed: %2.").arg(name, reason);
    case Operation::search:
        // The whole path: the user has to find the folder to mend it.
        return QStringLiteral("Orvu cannot read its vault folder “%1”: %2.").arg(m_path, reason);
    }
    return reason;
}

bool FileSystemError::isOutOfSpace() const
{
    // A refusal of the vault's own carries errno 0, so a library that is tooLarge is not reported
    // as a full disk.
    return m_problem == Problem::none && (m_errorNumber == ENOSPC || m_errorNumber == EDQUOT);
}

} // namespace orvu
