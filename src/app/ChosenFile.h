#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Reading a file the user chose (an import, a photo) without trusting what lies at the path: it
// may be a folder, a FIFO or a device (which would block or never end), a link to one, a file
// another program is still writing, or one we may not read.
namespace orvu::app {

struct ChosenFile
{
    enum class Outcome {
        read,             // `bytes` holds the whole file
        notRegularFile,   // a folder, FIFO, socket, device, or a link to one
        empty,            // holds no byte
        tooLarge,         // larger than the limit
        changedWhileRead, // the file grew, shrank or was replaced while it was read
    };
    Outcome outcome = Outcome::notRegularFile;
    QByteArray bytes;
};

// The path of a local file's URL as the bytes the file system knows it by, or empty when the URL
// names no local file. A file chooser, a drop or a file manager hands over the name's bytes
// percent-encoded, whatever they are; QUrl::toLocalFile() would turn bytes that are not UTF-8
// into U+FFFD and so name another file.
QByteArray localFilePath(const QUrl &url);

// Reads the regular file at `path` (links followed) when it holds 1 to `largest` bytes. The file
// is opened without blocking and checked again on the open descriptor, so what is read is what
// was checked; at most the size it reported (never more than `largest`) is read. Throws
// FileSystemError (read) when the path cannot be looked at, opened or read.
ChosenFile readChosenFile(const QByteArray &path, qint64 largest);
// The same for a path in Qt's form (QFile::encodeName gives its bytes).
ChosenFile readChosenFile(const QString &path, qint64 largest);

} // namespace orvu::app
