/*
 * Converts scanned marker candidates, and the scan that holds them, to and from JSON, and settles
 * a candidate's review mark. Fields that are written only when set are read back with their
 * defaults, so leaving them out loses nothing. The mark and its reason work as a pair: clearing
 * the mark while keeping the reason is what records that a value was checked.
 */
#include "OCRScan.h"
#include "Json.h"

namespace orvu {

using namespace json;

QString OCRMarkerCandidate::id() const
{
    // Page 2, "Ferritin", "85" and "ng/mL" give "2|Ferritin|85|ng/mL". Candidates that differ only
    // in raw line, confidence or review state share an id, and correcting the name, result or unit
    // changes it.
    return QString::number(sourcePage) + QLatin1Char('|') + name + QLatin1Char('|') + resultText
        + QLatin1Char('|') + unit;
}

void OCRMarkerCandidate::settleReview()
{
    // Without this return, a value that was never marked would gain the reason "number" below and
    // then count as checked. It also makes a second call harmless.
    if (!needsReview)
        return;
    needsReview = false;
    // The reason must not stay empty, since checkedAgainstOriginal() needs a non-empty one. An
    // existing "unit,name" is kept.
    if (reviewReason.isEmpty())
        reviewReason = QStringLiteral("number");
}

QJsonObject OCRMarkerCandidate::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("resultText"), resultText);
    o.insert(QStringLiteral("numericValue"), number(numericValue, QStringLiteral("numericValue")));
    o.insert(QStringLiteral("unit"), unit);
    o.insert(QStringLiteral("sourcePage"), number(sourcePage));
    o.insert(QStringLiteral("rawLine"), rawLine);
    o.insert(QStringLiteral("confidence"), number(confidence, QStringLiteral("confidence")));
    // A missing key and false mean the same to fromJson(), so only true is written.
    if (needsReview)
        o.insert(QStringLiteral("needsReview"), true);
    if (!reviewReason.isEmpty())
        o.insert(QStringLiteral("reviewReason"), reviewReason);
    return o;
}

OCRMarkerCandidate OCRMarkerCandidate::fromJson(const QJsonObject &o)
{
    OCRMarkerCandidate c;
    c.name = requireString(o, QStringLiteral("name"));
    c.resultText = requireString(o, QStringLiteral("resultText"));
    c.numericValue = requireDouble(o, QStringLiteral("numericValue"));
    c.unit = requireString(o, QStringLiteral("unit"));
    // The member's default of page 1 does not replace a missing key: reading fails instead. The
    // number's range is not checked here.
    c.sourcePage = requireInt64(o, QStringLiteral("sourcePage"));
    c.rawLine = requireString(o, QStringLiteral("rawLine"));
    c.confidence = requireDouble(o, QStringLiteral("confidence"));
    c.needsReview = optionalBool(o, QStringLiteral("needsReview")).value_or(false);
    c.reviewReason = optionalString(o, QStringLiteral("reviewReason")).value_or(QString());
    return c;
}

QJsonObject LocalOCRScan::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("scannedAt"), date(scannedAt));
    if (reportDate)
        o.insert(QStringLiteral("reportDate"), date(*reportDate));
    // Written even when there is no parsed report date, because fromJson() requires this key while
    // reportDate is optional.
    o.insert(QStringLiteral("reportDateText"), reportDateText);
    QJsonArray pages;
    // Pages keep their list order, and repeated pages stay repeated.
    for (qint64 page : usedOCRPages)
        pages.append(number(page));
    o.insert(QStringLiteral("usedOCRPages"), pages);
    o.insert(QStringLiteral("truncated"), truncated);
    o.insert(QStringLiteral("extractedText"), extractedText);
    o.insert(QStringLiteral("markers"), encodeRecords(markers));
    return o;
}

LocalOCRScan LocalOCRScan::fromJson(const QJsonObject &o)
{
    LocalOCRScan s;
    s.scannedAt = requireDate(o, QStringLiteral("scannedAt"));
    s.reportDate = optionalDate(o, QStringLiteral("reportDate"));
    s.reportDateText = requireString(o, QStringLiteral("reportDateText"));
    const QString pagesKey = QStringLiteral("usedOCRPages");
    // The lambda passes on the key that decodeArray supplies for each element rather than
    // capturing pagesKey, so decodeArray decides what a failure names.
    s.usedOCRPages = decodeArray<qint64>(requireArray(o, pagesKey), pagesKey,
                                         [](const QJsonValue &v, const QString &k) { return toInt64(v, k); });
    s.truncated = requireBool(o, QStringLiteral("truncated"));
    s.extractedText = requireString(o, QStringLiteral("extractedText"));
    s.markers = requireRecords<OCRMarkerCandidate>(o, QStringLiteral("markers"));
    return s;
}

} // namespace orvu
