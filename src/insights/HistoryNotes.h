#pragma once

#include "HistoryPoint.h"

#include "model/DataSheet.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a series leaves out and why, and which marker a view opens on: the facts the history
// views put into words.
namespace orvu::history {

// The marker a view opens on: the first of `markers` (in the order given, as a view lists them)
// that has a point not marked for review among `points`; the first marker when every point is
// marked; empty without markers. A name damaged in reading is marked, so it is never chosen
// while another marker is clean.
QString defaultMarker(const QList<HistoryPoint> &points, const QStringList &markers);

// The points of a series that its line and comparison use: those not marked for review.
QList<HistoryPoint> linePoints(const QList<HistoryPoint> &series);
qsizetype markedCount(const QList<HistoryPoint> &points);
// The unit a series is in, as stored: that of its first value not marked for review (a marked
// value's unit may be a damaged spelling of it), else that of its first value; empty for none.
QString seriesUnit(const QList<HistoryPoint> &series);
// Every value of `markerName` among `points` (names compared as comparableSeries() compares
// them) that is marked for review, whatever its unit, in the order given: the marks a view of
// the marker shows, of those in the series' unit (rings on its chart) and of the others alike.
QList<HistoryPoint> markedValues(const QList<HistoryPoint> &points, const QString &markerName);

// The values of one marker that its comparable series leaves out for their unit.
struct UnitNotice
{
    // The series' unit as stored (empty: the series' values have no unit).
    QString seriesUnit;
    // Every value of the marker among the points.
    qsizetype markerValues = 0;
    // Per unit left out (empty: values without a unit), in the spelling first met, in the order
    // first met: how many values.
    struct LeftOut
    {
        QString unit;
        qsizetype count = 0;
        bool operator==(const LeftOut &) const = default;
    };
    QList<LeftOut> leftOut;

    qsizetype leftOutCount() const;
    bool operator==(const UnitNotice &) const = default;
};
// `series` is comparableSeries(points, markerName), which the caller has made already.
UnitNotice unitNotice(const QList<HistoryPoint> &points, const QString &markerName,
                      const QList<HistoryPoint> &series);

// Rows of reviewed data sheets with a number that make no point, so that no chart or list of
// History shows them: those that state a date but no unit, and those without a date (with a unit
// or without).
struct UnitlessRows
{
    QUuid sheetID;
    QString sheetName; // the sheet's file stem
    qsizetype rows = 0; // dated, without a unit
    // The columns the rows come from, in column order: the column's letters and the marker named
    // there ("B", "Steps"); rows without a column give an empty letter.
    struct Column
    {
        QString letters;
        QString name;
        bool operator==(const Column &) const = default;
    };
    QList<Column> columns;
    // The rows without a date, how many of them have no unit either, and the first few of their
    // row numbers in the sheet (at most five), in order.
    qsizetype undated = 0;
    qsizetype undatedWithoutUnit = 0;
    QList<qint64> undatedRows;

    bool operator==(const UnitlessRows &) const = default;
};
// One entry per reviewed sheet that has such rows, in the order given.
QList<UnitlessRows> unitlessReviewedRows(const QList<HealthDataSheet> &sheets);

} // namespace orvu::history
