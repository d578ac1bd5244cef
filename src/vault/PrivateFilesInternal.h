#pragma once

// Helpers shared by the owner-only file operations (PrivateFiles.cpp, PrivateFolders.cpp).

#include "vault/FileSystemError.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

namespace orvu::privatefiles::detail {

using Operation = FileSystemError::Operation;

inline QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

[[noreturn]] inline void fail(Operation operation, const QString &path, int error)
{
    throw FileSystemError(operation, path, error);
}

inline void syncFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // The file itself is already on disk and renamed; a folder that cannot be flushed does
        // not undo that, so this is best effort.
        ::fsync(fd);
        ::close(fd);
    }
}

inline QStringList components(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

inline QString joined(const QStringList &parts)
{
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

} // namespace orvu::privatefiles::detail
