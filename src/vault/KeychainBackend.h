#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvu {

// Status codes of keyring operations (signed 32-bit). 0 is success; "item not found" is the
// one failure the store treats specially. The others only tell failures apart in diagnostics.
namespace keychainstatus {
inline constexpr qint32 success = 0;
inline constexpr qint32 itemNotFound = -25300;
inline constexpr qint32 duplicateItem = -25299;
// The keyring or collection is locked and was not unlocked (the unlock prompt was dismissed or
// could not be shown).
inline constexpr qint32 interactionNotAllowed = -25308;
// No Secret Service could be reached.
inline constexpr qint32 notAvailable = -25291;
// The user cancelled a keyring prompt.
inline constexpr qint32 userCanceled = -128;
// Any other failure of the keyring service.
inline constexpr qint32 internalComponent = -26276;
} // namespace keychainstatus

// How a secret's bytes are labelled in the keyring.
enum class SecretContent { binary, text };

// The keyring the store talks to: generic secrets addressed by a service and an account.
// Implementations must be safe to call from any thread; calls may block.
class KeychainBackend
{
public:
    struct ReadResult
    {
        qint32 status = keychainstatus::success;
        // On success: the secret's bytes, or none when the keyring answered without them.
        std::optional<QByteArray> data;
    };

    virtual ~KeychainBackend() = default;

    // Reads the item; itemNotFound when there is none. When several items carry the service and
    // account, the oldest, ties broken by the smaller secret: the same item for every process
    // and every run of the keyring service.
    virtual ReadResult read(const QString &service, const QString &account) = 0;
    // Replaces the secret of the existing item; itemNotFound when there is none.
    virtual qint32 update(const QString &service, const QString &account, const QByteArray &data,
                          SecretContent content) = 0;
    // Adds a new item; duplicateItem when one exists already (it is never replaced).
    virtual qint32 add(const QString &service, const QString &account, const QByteArray &data,
                       SecretContent content, const QString &label) = 0;
    // Removes the item; itemNotFound when there is none.
    virtual qint32 remove(const QString &service, const QString &account) = 0;
};

} // namespace orvu
