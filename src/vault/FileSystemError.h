#pragma once

#include "model/OrvuError.h"

namespace orvu {

// A failure of the file system while the vault reads or writes its files, passed on to the
// caller with the system's own reason.
class FileSystemError : public OrvuError
{
public:
    enum class Operation { locate, createFolder, setPermissions, read, write, remove, list };

    FileSystemError(Operation operation, QString path, int errorNumber)
        : m_operation(operation), m_path(std::move(path)), m_errorNumber(errorNumber) {}

    Operation operation() const { return m_operation; }
    const QString &path() const { return m_path; }
    // The errno value reported by the system.
    int errorNumber() const { return m_errorNumber; }

    // "The file “library.orvu” could not be written: No space left on device."
    QString message() const override;

private:
    Operation m_operation;
    QString m_path;
    int m_errorNumber;
};

} // namespace orvu
