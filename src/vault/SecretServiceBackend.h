#pragma once

#include "vault/KeychainBackend.h"

namespace orvu {

// The keyring of the desktop session through the Secret Service (GNOME Keyring, KWallet), with
// libsecret's blocking calls. Items carry the string attributes "service" and "account" and are
// found by those two alone, so that `secret-tool lookup service S account A` finds what this
// backend stored and the other way round. New items go into the default collection.
//
// A locked item or collection is unlocked through the service's own prompt; when it stays locked
// (the prompt was dismissed or could not be shown) the call fails with interactionNotAllowed, it
// never reads as "no item". Every call blocks and may be made from any thread but the GUI one.
class SecretServiceBackend : public KeychainBackend
{
public:
    ReadResult read(const QString &service, const QString &account) override;
    qint32 update(const QString &service, const QString &account, const QByteArray &data,
                  SecretContent content) override;
    qint32 add(const QString &service, const QString &account, const QByteArray &data,
               SecretContent content, const QString &label) override;
    qint32 remove(const QString &service, const QString &account) override;
};

} // namespace orvu
