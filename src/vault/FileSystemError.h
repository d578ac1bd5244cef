#pragma once

#include "model/OrvuError.h"

namespace orvu {

// A failure of the file system while the vault reads or writes its files, passed on to the
// caller with the system's own reason.
class FileSystemError : public OrvuError
{
public:
    // `search`: looking into the vault folder for what is stored there. `move`: renaming a file or
    // folder to another name in the same folder.
    enum class Operation { locate, createFolder, setPermissions, read, write, remove, list, search, move };
    // What the vault refuses although the system would allow it; none for a system error.
    // `changedByAnotherProgram`: a save found the library file no longer the one this process
    // last read or wrote. `writtenByLaterVersion`: the library holds what only a later version
    // of Orvu knows, and this one keeps it as it is.
    enum class Problem {
        none,
        symbolicLink,
        notRegularFile,
        notFolder,
        tooLarge,
        changedByAnotherProgram,
        writtenByLaterVersion,
    };

    FileSystemError(Operation operation, QString path, int errorNumber)
        : m_operation(operation), m_path(std::move(path)), m_errorNumber(errorNumber) {}
    FileSystemError(Operation operation, QString path, Problem problem)
        : m_operation(operation), m_path(std::move(path)), m_errorNumber(0), m_problem(problem) {}

    Operation operation() const { return m_operation; }
    const QString &path() const { return m_path; }
    // The errno value reported by the system (0 for a refusal of the vault's own).
    int errorNumber() const { return m_errorNumber; }
    Problem problem() const { return m_problem; }

    // "The file “library.orvu” could not be written: No space left on device."
    // "Orvu cannot read its vault folder “/home/sam/.local/share/Orvu”: Permission denied."
    // For changedByAnotherProgram: "Orvu's library was changed by another program. Quit and open
    // Orvu again."; for writtenByLaterVersion, laterVersionSentence.
    QString message() const override;
    // The system had no room left for it (a full disk, or the user's quota).
    bool isOutOfSpace() const;

    static inline const QString laterVersionSentence = QStringLiteral(
        "A later version of Orvu wrote this library. Orvu opened it read-only and will not change anything in it.");

private:
    Operation m_operation;
    QString m_path;
    int m_errorNumber;
    Problem m_problem = Problem::none;
};

} // namespace orvu
