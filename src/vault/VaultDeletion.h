#pragma once

#include "vault/VaultFolder.h"

#include <QString>
#include <QStringList>

namespace orvu {

// Deleting everything, as a machine whose every state is one name on disk beside the Orvu folder
// (in the data folder), so that a run that ends at any point leaves either the whole vault or a
// state the next start finishes, and finishing never touches what came after:
//
//   Orvu/                      the vault (no deletion)
//   .Orvu.deleting.<ID>/       moved aside in one rename; its keyring items are still to go
//   .Orvu.deleted.<ID>/        its keyring items went (or were tried once); only files are left
//   (nothing)                  removed
//
// <ID> is new for each deletion, so a state belongs to the vault it moved aside and to no other:
// a vault made afterwards is never moved, renamed or removed by it, and its key is never
// deleted for it. The keyring step happens once, between the two renames that record it. A
// start finishes a ".deleting" state with the keyring step only while no Orvu folder stands
// beside it: a vault made since (or restored by the user) shows that the step already ran, or
// that its key is wanted again. A ".deleted" state never leads to the keyring; one that cannot be
// removed stays, and is named to the user, until it can be. (".Orvu.deleting" and
// ".Orvu.deleted" without an ID, left by an earlier version, are states of the same kinds.)
//
// Not safe against another process on the same vault: the caller holds the vault's process lock.
class VaultDeletion
{
public:
    static inline const QString deletingPrefix = QStringLiteral(".Orvu.deleting");
    static inline const QString deletedPrefix = QStringLiteral(".Orvu.deleted");

    enum class Pending {
        none,
        keyringStep, // a vault was moved aside and no vault stands in its place: the keyring next
        filesOnly,   // only folders to remove
    };

    explicit VaultDeletion(VaultFolder folder) : m_folder(std::move(folder)) {}

    // Moves the Orvu folder aside in one rename, to a ".deleting" state of its own (nothing to do
    // when there is no Orvu folder). Throws FileSystemError when it cannot be moved; nothing has
    // changed then.
    void begin() const;
    // Records that the keyring step is over, whatever it gave: every ".deleting" state becomes
    // ".deleted". Best effort: a state that cannot be renamed is removed instead, as far as it
    // can be. Never throws.
    void keyringStepDone() const;
    // Removes every ".deleted" state. Never throws. Returns the paths of the states still there
    // (of both kinds), for the user to remove by hand.
    QStringList removeDeleted() const;
    // What an earlier run left; none when nothing can be seen. Never throws.
    Pending pending() const;

    // The states now in the data folder (full paths), ".deleting" ones first.
    QStringList states() const;

private:
    QStringList statesNamed(const QString &prefix) const;

    VaultFolder m_folder;
};

} // namespace orvu
