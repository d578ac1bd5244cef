/*
 * Passes QML's formatting calls on to the functions in Fmt, rules and recordtext. It keeps no
 * state, and the one choice made here is the limit of two fraction digits for numbers.
 */
#include "QmlFmt.h"

#include "ViewRules.h"
#include "insights/RecordText.h"
#include "model/Fmt.h"

namespace orvu::ui {

QString QmlFmt::number(double value)
{
    return Fmt::number(value, 2);
}

QString QmlFmt::date(const QDateTime &when)
{
    return Fmt::abbreviatedDate(when);
}

QString QmlFmt::dateTime(const QDateTime &when)
{
    return Fmt::abbreviatedDateTime(when);
}

QString QmlFmt::count(qint64 count, const QString &noun)
{
    return rules::countText(count, noun);
}

QString QmlFmt::join(const QStringList &parts)
{
    return rules::joinParts(parts);
}

QString QmlFmt::percent(double confidence)
{
    return rules::confidencePercent(confidence);
}

QString QmlFmt::fileStem(const QString &fileName)
{
    return recordtext::fileStem(fileName);
}

} // namespace orvu::ui
