/*
 * Derives a display stem by narrowing a view of the file name, and the key text of a record's
 * UUID.
 */
#include "RecordText.h"

namespace orvu::recordtext {

QString fileStem(const QString &fileName)
{
    QStringView name(fileName);
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0 && name.size() > 1)
        name = name.sliced(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading or a trailing dot is kept: ".env" and "scan." stay whole.
    if (dot > 0 && dot + 1 < name.size())
        name.truncate(dot);
    return name.toString();
}

QString identifierText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace orvu::recordtext
