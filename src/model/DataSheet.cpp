#include "DataSheet.h"

#include "Fmt.h"

namespace orvu {

using namespace json;

QString SheetBiomarker::id() const
{
    const QChar bar = QLatin1Char('|');
    return sourceSheet + bar + QString::number(sourceRow) + bar + QString::number(sourceColumn.value_or(0))
         + bar + name + bar + resultText;
}

QString SheetBiomarker::sourceLocation() const
{
    QString text = sourceSheet + QStringLiteral(" \u00B7 row ") + QString::number(sourceRow);
    if (sourceColumn && *sourceColumn > 0)
        text += QStringLiteral(" \u00B7 col ") + columnName(*sourceColumn);
    return text;
}

QString SheetBiomarker::columnName(qint64 column)
{
    // Bijective base 26: A..Z, AA..ZZ, AAA…
    QString letters;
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
    if (observedAt)
        o.insert(QStringLiteral("observedAt"), date(*observedAt));
    o.insert(QStringLiteral("sourceSheet"), sourceSheet);
    o.insert(QStringLiteral("sourceRow"), number(sourceRow));
    if (sourceColumn)
        o.insert(QStringLiteral("sourceColumn"), number(*sourceColumn));
    return o;
}

SheetBiomarker SheetBiomarker::fromJson(const QJsonObject &o)
{
    SheetBiomarker b;
    b.name = requireString(o, QStringLiteral("name"));
    b.resultText = requireString(o, QStringLiteral("resultText"));
    b.numericValue = requireDouble(o, QStringLiteral("numericValue"));
    b.hasNumericValue = requireBool(o, QStringLiteral("hasNumericValue"));
    b.unit = requireString(o, QStringLiteral("unit"));
    b.observedAt = optionalDate(o, QStringLiteral("observedAt"));
    b.sourceSheet = requireString(o, QStringLiteral("sourceSheet"));
    b.sourceRow = requireInt64(o, QStringLiteral("sourceRow"));
    b.sourceColumn = optionalInt64(o, QStringLiteral("sourceColumn"));
    return b;
}

QString HealthDataSheet::rowsReadText() const
{
    if (!tableRowCount || !readRowCount || *readRowCount >= *tableRowCount)
        return QString();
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
    if (foundValueCount)
        o.insert(QStringLiteral("foundValueCount"), number(*foundValueCount));
    o.insert(QStringLiteral("isReviewed"), isReviewed);
    if (readRowCount)
        o.insert(QStringLiteral("readRowCount"), number(*readRowCount));
    if (reviewedAt)
        o.insert(QStringLiteral("reviewedAt"), date(*reviewedAt));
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
    return s;
}

} // namespace orvu
