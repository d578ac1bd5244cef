#include "vault/FileSystemError.h"

#include <QFileInfo>

#include <cstring>

namespace orvu {

QString FileSystemError::message() const
{
    char buffer[256] = {};
    const QString reason = QString::fromLocal8Bit(strerror_r(m_errorNumber, buffer, sizeof buffer));
    const QString name = QFileInfo(m_path).fileName();
    switch (m_operation) {
    case Operation::locate:
        return QStringLiteral("The folder for Orvu's data could not be found: %1.").arg(reason);
    case Operation::createFolder:
        return QStringLiteral("The folder “%1” could not be created: %2.").arg(name, reason);
    case Operation::setPermissions:
        return QStringLiteral("The permissions of “%1” could not be set: %2.").arg(name, reason);
    case Operation::read:
        return QStringLiteral("The file “%1” could not be read: %2.").arg(name, reason);
    case Operation::write:
        return QStringLiteral("The file “%1” could not be written: %2.").arg(name, reason);
    case Operation::remove:
        return QStringLiteral("“%1” could not be removed: %2.").arg(name, reason);
    case Operation::list:
        return QStringLiteral("The folder “%1” could not be listed: %2.").arg(name, reason);
    }
    return reason;
}

} // namespace orvu
