/*
 * Formats values as display text for the views. Numbers and dates follow the default locale, with
 * dates shown in local time; a non-finite number or an invalid date gives an empty string. Counts,
 * joined parts and percentages are passed on to the shared view rules.
 */
#include "QmlFmt.h"

#include "ViewRules.h"

#include <QLocale>

#include <cmath>

namespace orvu::ui {

QString QmlFmt::number(double value)
{
    if (!std::isfinite(value))
        return QString();
    QLocale locale;
    // The C locale omits group separators by default; clearing the option groups thousands there
    // too.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', 2);
    // Drop trailing zero fraction digits (and the separator when nothing is left after it).
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        // With "." as separator, "1.50" becomes "1.5" and "2.00" becomes "2"; stopping at the
        // separator keeps the zeros of "100".
        while (text.endsWith(locale.zeroDigit()))
            text.chop(locale.zeroDigit().size());
        if (text.endsWith(point))
            text.chop(point.size());
    }
    // A tiny negative such as -0.001 rounds to zero but keeps its sign.
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

QString QmlFmt::date(const QDateTime &when)
{
    if (!when.isValid())
        return QString();
    return QLocale().toString(when.toLocalTime().date(), QLocale::ShortFormat);
}

QString QmlFmt::dateTime(const QDateTime &when)
{
    if (!when.isValid())
        return QString();
    const QDateTime local = when.toLocalTime();
    return date(local) + QLatin1Char(' ') + QLocale().toString(local.time(), QLocale::ShortFormat);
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
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Requiring a dot after the first character keeps ".notes" whole; "scan.tar.gz" becomes
    // "scan.tar".
    return dot > 0 ? fileName.left(dot) : fileName;
}

} // namespace orvu::ui
