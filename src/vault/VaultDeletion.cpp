/*
 * Carries a vault deletion through its states by renaming folders, with the names on disk as the
 * only record of progress. begin moves the vault aside, keyringStepDone relabels it, and
 * removeDeleted removes what has been relabelled. A state still marked as deleting is not touched
 * by removeDeleted, so keyringStepDone has to run first. After a restart, pending reads the same
 * names to tell which step comes next.
 */
#include "vault/VaultDeletion.h"

#include "vault/FileSystemError.h"

#include <QUuid>

#include <algorithm>
#include <cerrno>

namespace orvu {

namespace {

// ".Orvu.deleting.<32 lower-case hexadecimal digits>", or the prefix alone (an earlier version's).
bool isStateName(const QString &name, const QString &prefix)
{
    if (name == prefix)
        return true;
    // The separating dot and the exact form of the ID keep other entries out: ".Orvu.deleting.old"
    // starts like a state but is not one.
    if (!name.startsWith(prefix + QLatin1Char('.')))
        return false;
    const QString id = name.mid(prefix.size() + 1);
    return id.size() == 32
           && std::all_of(id.cbegin(), id.cend(), [](QChar c) {
                  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
              });
}

} // namespace

QStringList VaultDeletion::statesNamed(const QString &prefix) const
{
    const QString data = m_folder.dataFolder();
    QStringList found;
    if (data.isEmpty())
        return found;
    QStringList names;
    try {
        names = privatefiles::entryNames(data);
    } catch (const FileSystemError &) {
        // A folder that cannot be listed counts as holding no states.
        return found;
    }
    std::sort(names.begin(), names.end());
    for (const QString &name : std::as_const(names))
        if (isStateName(name, prefix))
            found.append(VaultFolder::child(data, name));
    return found;
}

QStringList VaultDeletion::states() const
{
    return statesNamed(deletingPrefix) + statesNamed(deletedPrefix);
}

void VaultDeletion::begin() const
{
    const QString root = m_folder.rootDirectory();
    if (!privatefiles::isFolderPresent(root))
        return;
    const QString target = VaultFolder::child(m_folder.dataFolder(), deletingPrefix + QLatin1Char('.')
                                                                         + QUuid::createUuid().toString(QUuid::Id128));
    // False means that the target name is already taken; nothing was moved, and this is reported
    // as EEXIST.
    if (!privatefiles::moveFileIfAbsent(root, target))
        throw FileSystemError(FileSystemError::Operation::move, root, EEXIST);
}

void VaultDeletion::keyringStepDone() const
{
    for (const QString &state : statesNamed(deletingPrefix)) {
        const QString name = state.section(QLatin1Char('/'), -1);
        // Only the prefix changes and the ID is kept: ".Orvu.deleting.<ID>" becomes
        // ".Orvu.deleted.<ID>", and the bare prefix, with nothing after it, becomes the other bare
        // prefix.
        const QString deleted = VaultFolder::child(m_folder.dataFolder(),
                                                   deletedPrefix + name.mid(deletingPrefix.size()));
        try {
            if (privatefiles::moveFileIfAbsent(state, deleted))
                continue;
        } catch (const OrvuError &) {
        }
        // Not recorded: gone is the only other state that never leads back to the keyring.
        try {
            privatefiles::removeTree(state);
        } catch (const OrvuError &) {
        }
    }
}

QStringList VaultDeletion::removeDeleted() const
{
    for (const QString &state : statesNamed(deletedPrefix)) {
        try {
            // Caught for each state separately, so one that cannot be removed does not keep the
            // others from going.
            privatefiles::removeTree(state);
        } catch (const OrvuError &) {
            // Named to the user; tried again at the next start.
        }
    }
    return states();
}

VaultDeletion::Pending VaultDeletion::pending() const
{
    try {
        const QString data = m_folder.dataFolder();
        if (data.isEmpty())
            return Pending::none;
        const QStringList deleting = statesNamed(deletingPrefix);
        // A deleting state with an Orvu folder beside it falls through to filesOnly, which keeps
        // the keyring items of the present vault out of reach.
        if (!deleting.isEmpty() && !privatefiles::isPresent(VaultFolder::child(data, VaultFolder::folderName)))
            return Pending::keyringStep;
        if (!deleting.isEmpty() || !statesNamed(deletedPrefix).isEmpty())
            return Pending::filesOnly;
    } catch (const OrvuError &) {
    }
    return Pending::none;
}

} // namespace orvu
