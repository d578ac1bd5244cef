#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The desktop's own command-line keyring tool, used to look at and prepare keyring items from
// outside the store, the way a user's tools would.
namespace secrettool {

// Stores `secret` under the two attributes (and any further name/value pairs in `more`); true on
// success. An item with exactly these attributes is replaced; one with other further attributes
// is a separate item that still carries the two.
bool store(const QString &service, const QString &account, const QByteArray &secret,
           const QStringList &more = {});
// The secret stored under the two attributes; none when there is none.
std::optional<QByteArray> lookup(const QString &service, const QString &account);
// How many items carry the two attributes.
int count(const QString &service, const QString &account);
// The creation times the keyring gives the items that carry the two attributes (whole seconds).
QStringList createdTimes(const QString &service, const QString &account);
// Removes every item with the two attributes.
void clear(const QString &service, const QString &account);

} // namespace secrettool
