/*
 * Hashes the bytes in one call; toHex's pure ASCII output makes fromLatin1 lossless.
 */
#include "app/RecordFingerprint.h"

#include <QCryptographicHash>

namespace orvu::app::RecordFingerprint {

QString make(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

} // namespace orvu::app::RecordFingerprint
