#pragma once

#include <QString>
#include <QUuid>

// How records are named in derived texts and keys.
namespace orvu::recordtext {

// The name a report or data sheet is shown by: its file name taken as a path, reduced to the
// last path component, without its final extension ("scans/lab.results.pdf" -> "lab.results";
// a name without a dot, or whose only dot leads it, is unchanged).
QString fileStem(const QString &fileName);

// A record identifier in every derived key: the canonical 36-character form with upper-case
// hexadecimal digits, without braces.
QString identifierText(const QUuid &id);

} // namespace orvu::recordtext
