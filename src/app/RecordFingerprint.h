#pragma once

#include <QByteArray>
#include <QString>

// The fingerprint that recognises a file already in the library, whatever its name: the SHA-256
// digest of its whole content as 64 lower-case hexadecimal digits.
namespace orvu::app::RecordFingerprint {

QString make(const QByteArray &data);

} // namespace orvu::app::RecordFingerprint
