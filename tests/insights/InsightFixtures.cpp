/*
 * Reads the shared JSON library into an OrvuState and flattens history points to single lines of
 * text, so that whole lists of points can be compared as plain strings.
 */
#include "InsightFixtures.h"

#include <QFile>
#include <QTest>

namespace fixtures {

orvu::OrvuState insightsLibrary()
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/library/insights-library.json"));
    // qFatal ends the program here, so a caller never gets a state built from an unopened file.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return orvu::OrvuState::decode(file.readAll());
}

QString describe(const orvu::HistoryPoint &point)
{
    // Converted to UTC first, so that the midnight check and the printed day do not depend on the
    // machine's time zone.
    const QDateTime utc = point.date.toUTC();
    const QString date = utc.time() == QTime(0, 0) ? utc.toString(QStringLiteral("yyyy-MM-dd"))
                                                   : utc.toString(Qt::ISODateWithMs);
    return QStringList{point.markerName, QString::number(point.value), point.unit, date, point.sourceID,
                       QString::number(point.sourcePage),
                       point.sourceColumn ? QString::number(*point.sourceColumn) : QStringLiteral("-"),
                       point.resultText, point.reportName}
        .join(QLatin1Char('|'));
}

QStringList describe(const QList<orvu::HistoryPoint> &points)
{
    QStringList lines;
    for (const orvu::HistoryPoint &point : points)
        lines.append(describe(point));
    return lines;
}

} // namespace fixtures
