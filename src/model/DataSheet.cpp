/*
 * Gives imported data sheets their stored JSON form and the sentences and labels that describe
 * what was read, left out or skipped. A sheet record encodes its nested rows, left-out counts and
 * skipped worksheets through their own toJson and rebuilds them through the matching fromJson.
 * Optional fields are omitted from the JSON when unset, and the readers turn a missing key back
 * into the same default, so each writer and its reader must change together. Display texts are
 * computed from the stored fields on demand and are not stored themselves.
 */
#include "DataSheet.h"

#include "Fmt.h"
#include "TextRules.h"

#include <algorithm>

namespace orvu {

using namespace json;

// The id is built from content, for example "Labs|4|3|Glucose|5.4", so editing the name or the
// result changes it. Unit and date take no part: two values that differ only in those share an id.
QString SheetBiomarker::id() const
{
    const QChar bar = QLatin1Char('|');
    return sourceSheet + bar + QString::number(sourceRow) + bar + QString::number(sourceColumn.value_or(0))
         + bar + name + bar + resultText;
}

QString SheetBiomarker::sourceLocation() const
{
    QString text = sourceSheet + QStringLiteral(" \u00B7 row ") + QString::number(sourceRow);
    // columnName gives no letters for zero or a negative number, so without this check the text
    // would end in a bare "col ".
    if (sourceColumn && *sourceColumn > 0)
        text += QStringLiteral(" \u00B7 col ") + columnName(*sourceColumn);
    return text;
}

QString SheetBiomarker::columnName(qint64 column)
{
    // Bijective base 26: A..Z, AA..ZZ, AAA…
    QString letters;
    // There is no digit for zero, hence the n - 1 in both steps. Column 28: 27 % 26 = 1 gives B,
    // then 27 / 26 = 1 gives A in front, so the result is AB. Column 702 gives Z twice, and zero
    // or less never enters the loop.
    for (qint64 n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return letters;
}

QJsonObject SheetBiomarker::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("resultText"), resultText);
    o.insert(QStringLiteral("numericValue"), number(numericValue, QStringLiteral("numericValue")));
    o.insert(QStringLiteral("hasNumericValue"), hasNumericValue);
    o.insert(QStringLiteral("unit"), unit);
    // The observation date goes through writtenDate and is read back with optionalWrittenDate,
    // unlike the import and review times of the sheet, which use date. Keep the two sides paired.
    if (observedAt)
        o.insert(QStringLiteral("observedAt"), writtenDate(*observedAt));
    o.insert(QStringLiteral("sourceSheet"), sourceSheet);
    o.insert(QStringLiteral("sourceRow"), number(sourceRow));
    if (sourceColumn)
        o.insert(QStringLiteral("sourceColumn"), number(*sourceColumn));
    if (needsReview)
        o.insert(QStringLiteral("needsReview"), true);
    return o;
}

// The fields toJson writes unconditionally are required here. Those it may leave out are read as
// optional, and a missing needsReview means false.
SheetBiomarker SheetBiomarker::fromJson(const QJsonObject &o)
{
    SheetBiomarker b;
    b.name = requireString(o, QStringLiteral("name"));
    b.resultText = requireString(o, QStringLiteral("resultText"));
    b.numericValue = requireDouble(o, QStringLiteral("numericValue"));
    b.hasNumericValue = requireBool(o, QStringLiteral("hasNumericValue"));
    b.unit = requireString(o, QStringLiteral("unit"));
    b.observedAt = optionalWrittenDate(o, QStringLiteral("observedAt"));
    b.sourceSheet = requireString(o, QStringLiteral("sourceSheet"));
    b.sourceRow = requireInt64(o, QStringLiteral("sourceRow"));
    b.sourceColumn = optionalInt64(o, QStringLiteral("sourceColumn"));
    b.needsReview = optionalBool(o, QStringLiteral("needsReview")).value_or(false);
    return b;
}

namespace {

// Only exactly one row takes the singular, so 0 reads as plural. The caller passes both forms
// because some counts need their own noun, such as "text rows" or "survey answers".
QString rowCount(qint64 rows, const char *one, const char *many)
{
    return Fmt::number(double(rows), 0) + QLatin1Char(' ') + QLatin1StringView(rows == 1 ? one : many);
}

QString quoted(const QString &name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}

} // namespace

QString LeftOutRows::text() const
{
    switch (reason) {
    case LeftOutReason::textResult:
        return rowCount(rows, "text row", "text rows") + QStringLiteral(" left out: answers without a number");
    case LeftOutReason::question:
        return rowCount(rows, "survey answer", "survey answers") + QStringLiteral(" left out: answers to questions, not measurements");
    case LeftOutReason::noResult:
        return rowCount(rows, "row", "rows") + QStringLiteral(" left out: no result");
    case LeftOutReason::noName:
        return rowCount(rows, "row", "rows") + QStringLiteral(" left out: no marker name");
    case LeftOutReason::flag:
        return rowCount(rows, "yes/no row", "yes/no rows") + QStringLiteral(" left out: flags, not measurements");
    case LeftOutReason::unreadDate:
        return rowCount(rows, "row", "rows") + QStringLiteral(" left out: a date Orvu could not read");
    // The number comes from the limit constant, so the sentence follows if that changes. The limit
    // includes the header row: 20,000 rows with one header leave room for 19,999 data rows.
    case LeftOutReason::overlongCell:
        return rowCount(rows, "row", "rows") + QStringLiteral(" left out: a cell too long to read");
    case LeftOutReason::pastRowCap:
        return rowCount(rows, "row", "rows") + QStringLiteral(" left out: Orvu reads the first ")
               + Fmt::number(double(HealthDataSheet::rowsReadPerSheet), 0)
               + QStringLiteral(" rows of a sheet, its header row among them");
    // The one reason whose text uses otherSheet, so whoever records repeated rows must fill it in.
    case LeftOutReason::repeated:
        return rowCount(rows, "row", "rows") + QStringLiteral(" left out: they repeat sheet ") + quoted(otherSheet);
    }
    return QString();
}

QJsonObject LeftOutRows::toJson() const
{
    QJsonObject o;
    // Whether the key is written depends on the text being non-empty, not on the reason; fromJson
    // turns a missing key into an empty string.
    if (!otherSheet.isEmpty())
        o.insert(QStringLiteral("otherSheet"), otherSheet);
    o.insert(QStringLiteral("reason"), enumValue(reason));
    o.insert(QStringLiteral("rows"), number(rows));
    return o;
}

LeftOutRows LeftOutRows::fromJson(const QJsonObject &o)
{
    LeftOutRows r;
    r.reason = requireEnum<LeftOutReason>(o, QStringLiteral("reason"));
    r.rows = requireInt64(o, QStringLiteral("rows"));
    r.otherSheet = optionalString(o, QStringLiteral("otherSheet")).value_or(QString());
    return r;
}

QString SkippedSheet::text() const
{
    const QString sheet = QStringLiteral("Sheet ") + quoted(name) + QStringLiteral(" skipped: ");
    // What detail holds depends on the reason: a sheet name for repeats, a column for unreadDates.
    // The other cases ignore it, so reason and detail have to be set together.
    switch (reason) {
    case SkippedSheetReason::repeats:
        // A positive count picks the longer sentence. Its verb follows the count: 1 gives "1 row
        // repeats sheet", 12 gives "12 rows repeat sheet".
        if (otherDates > 0)
            return sheet + QStringLiteral("it repeats sheet ") + quoted(detail)
                   + QStringLiteral(" row for row (the same names and values), and ") + rowCount(otherDates, "row", "rows")
                   + (otherDates == 1 ? QStringLiteral(" repeats sheet ") : QStringLiteral(" repeat sheet "))
                   + quoted(detail) + QStringLiteral(" on other dates: the first sheet's dates are kept");
        return sheet + QStringLiteral("it repeats sheet ") + quoted(detail)
               + QStringLiteral(" (the same dates, names and values)");
    case SkippedSheetReason::noValues:
        return sheet + QStringLiteral("no column of numbers");
    case SkippedSheetReason::noDateColumn:
        return sheet + QStringLiteral("no date column");
    case SkippedSheetReason::unreadDates:
        return sheet + QStringLiteral("none of the dates in column ") + detail + QStringLiteral(" could be read");
    case SkippedSheetReason::noTable:
        return sheet + QStringLiteral("no table of results");
    }
    return QString();
}

QJsonObject SkippedSheet::toJson() const
{
    QJsonObject o;
    if (!detail.isEmpty())
        o.insert(QStringLiteral("detail"), detail);
    o.insert(QStringLiteral("name"), name);
    if (otherDates > 0)
        o.insert(QStringLiteral("otherDates"), number(otherDates));
    o.insert(QStringLiteral("reason"), enumValue(reason));
    return o;
}

// Absent detail and otherDates become empty and 0, the values for which toJson leaves them out, so
// such a record compares equal after a round trip.
SkippedSheet SkippedSheet::fromJson(const QJsonObject &o)
{
    SkippedSheet s;
    s.name = requireString(o, QStringLiteral("name"));
    s.reason = requireEnum<SkippedSheetReason>(o, QStringLiteral("reason"));
    s.detail = optionalString(o, QStringLiteral("detail")).value_or(QString());
    s.otherDates = optionalInt64(o, QStringLiteral("otherDates")).value_or(0);
    return s;
}

QString HealthDataSheet::UnitlessColumn::label(bool withSheet) const
{
    // With five markers the label shows the first three and "and 2 more". With three or fewer, mid
    // returns them all and nothing is added.
    constexpr qsizetype shownMarkers = 3;
    QString text = QStringList(markers.mid(0, shownMarkers)).join(QStringLiteral(", "));
    if (markers.size() > shownMarkers)
        text += QStringLiteral(" and ") + Fmt::number(double(markers.size() - shownMarkers), 0) + QStringLiteral(" more");
    text += QStringLiteral(" (");
    if (withSheet)
        text += sheet + QStringLiteral(" \u00B7 ");
    return text + QStringLiteral("col ") + SheetBiomarker::columnName(column) + QLatin1Char(')');
}

// Groups the values without a unit by worksheet and column in one pass over the rows. A group is
// created when its first value is met, which gives the result its order.
QList<HealthDataSheet::UnitlessColumn> HealthDataSheet::unitlessColumns() const
{
    QList<UnitlessColumn> columns;
    for (const SheetBiomarker &row : biomarkers) {
        if (!text::isBlank(row.unit))
            continue;
        const qint64 column = row.sourceColumn.value_or(0);
        // The column number alone is not enough, since column 3 of two worksheets holds different
        // data. Values without a known column count as column 0 and form one group per worksheet.
        auto found = std::find_if(columns.begin(), columns.end(), [&](const UnitlessColumn &c) {
            return c.column == column && c.sheet == row.sourceSheet;
        });
        if (found == columns.end()) {
            columns.append(UnitlessColumn{row.sourceSheet, column, {}, 0});
            // append can move the list's storage and invalidate the old iterator, so it is taken
            // again from the new last element.
            found = columns.end() - 1;
        }
        // Each value counts, but a marker name is listed once: Glucose, Glucose and HbA1c from one
        // column give 3 values and 2 markers.
        ++found->values;
        if (!found->markers.contains(row.name))
            found->markers.append(row.name);
    }
    return columns;
}

QString HealthDataSheet::rowsReadText() const
{
    // Both counts must be known and the read count strictly smaller; otherwise there is no
    // shortfall to report.
    if (!tableRowCount || !readRowCount || *readRowCount >= *tableRowCount)
        return QString();
    // The noun follows the total, not the rows read: a table of one unread row gives "0 of 1 row
    // read".
    return Fmt::number(double(*readRowCount), 0) + QStringLiteral(" of ") + Fmt::number(double(*tableRowCount), 0)
         + (*tableRowCount == 1 ? QStringLiteral(" row read") : QStringLiteral(" rows read"));
}

QJsonObject HealthDataSheet::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuid(id));
    o.insert(QStringLiteral("fileName"), fileName);
    o.insert(QStringLiteral("importedAt"), date(importedAt));
    o.insert(QStringLiteral("byteCount"), number(byteCount));
    o.insert(QStringLiteral("encryptedPath"), encryptedPath);
    if (contentFingerprint)
        o.insert(QStringLiteral("contentFingerprint"), *contentFingerprint);
    o.insert(QStringLiteral("kind"), enumValue(kind));
    o.insert(QStringLiteral("biomarkers"), encodeRecords(biomarkers));
    // Written whenever it is set, without comparing it to the number of biomarkers; keeping it
    // absent when nothing was cut is up to the code that fills the record.
    if (foundValueCount)
        o.insert(QStringLiteral("foundValueCount"), number(*foundValueCount));
    o.insert(QStringLiteral("isReviewed"), isReviewed);
    if (!leftOutRows.isEmpty())
        o.insert(QStringLiteral("leftOutRows"), encodeRecords(leftOutRows));
    if (readRowCount)
        o.insert(QStringLiteral("readRowCount"), number(*readRowCount));
    if (reviewedAt)
        o.insert(QStringLiteral("reviewedAt"), date(*reviewedAt));
    if (!skippedSheets.isEmpty())
        o.insert(QStringLiteral("skippedSheets"), encodeRecords(skippedSheets));
    if (tableRowCount)
        o.insert(QStringLiteral("tableRowCount"), number(*tableRowCount));
    return o;
}

HealthDataSheet HealthDataSheet::fromJson(const QJsonObject &o)
{
    HealthDataSheet s;
    s.id = requireUuid(o, QStringLiteral("id"));
    s.fileName = requireString(o, QStringLiteral("fileName"));
    s.importedAt = requireDate(o, QStringLiteral("importedAt"));
    s.byteCount = requireInt64(o, QStringLiteral("byteCount"));
    s.encryptedPath = requireString(o, QStringLiteral("encryptedPath"));
    s.contentFingerprint = optionalString(o, QStringLiteral("contentFingerprint"));
    s.kind = requireEnum<DataSheetKind>(o, QStringLiteral("kind"));
    s.biomarkers = requireRecords<SheetBiomarker>(o, QStringLiteral("biomarkers"));
    s.foundValueCount = optionalInt64(o, QStringLiteral("foundValueCount"));
    s.isReviewed = requireBool(o, QStringLiteral("isReviewed"));
    s.reviewedAt = optionalDate(o, QStringLiteral("reviewedAt"));
    s.tableRowCount = optionalInt64(o, QStringLiteral("tableRowCount"));
    s.readRowCount = optionalInt64(o, QStringLiteral("readRowCount"));
    // requireRecords expects the key to be there, and toJson omits an empty list. The presence
    // check lets a record without left-out rows load with an empty list, and the same holds for
    // skippedSheets below.
    if (optional(o, QStringLiteral("leftOutRows")))
        s.leftOutRows = requireRecords<LeftOutRows>(o, QStringLiteral("leftOutRows"));
    if (optional(o, QStringLiteral("skippedSheets")))
        s.skippedSheets = requireRecords<SkippedSheet>(o, QStringLiteral("skippedSheets"));
    return s;
}

} // namespace orvu
