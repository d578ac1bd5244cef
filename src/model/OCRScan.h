#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvu {

// One numeric biomarker candidate read from locally extracted text.
struct OCRMarkerCandidate
{
    QString name;
    QString resultText;
    double numericValue = 0;
    QString unit;
    qint64 sourcePage = 1;
    QString rawLine;
    double confidence = 0;
    // The value needs the user's check against the source: the number was read one way of two
    // that differ a thousandfold ("1.020" as 1.02 or 1020) and nothing on its line decided
    // between them, or its name or unit was damaged by recognition. Stored only when set, so
    // older libraries read unchanged.
    bool needsReview = false;
    // Why it was marked: "number", "unit" and "name" joined by commas ("unit,name"). A number
    // whose two readings the line could not decide; a unit or a name that recognition damaged or
    // that was repaired from a misreading. Stored only when set. It stays once the person has
    // confirmed or corrected the value, as the trace of that check (checkedAgainstOriginal()).
    QString reviewReason = {};

    // sourcePage|name|resultText|unit
    QString id() const;

    // The person confirmed or corrected the value against the original: the mark goes, why it was
    // marked stays. A mark stored before reasons were kept was always a number read two ways, so
    // it keeps "number". A value that was never marked is left as it is.
    void settleReview();
    // The value was marked for review and has since been confirmed or corrected.
    bool checkedAgainstOriginal() const { return !needsReview && !reviewReason.isEmpty(); }

    QJsonObject toJson() const;
    static OCRMarkerCandidate fromJson(const QJsonObject &object);

    bool operator==(const OCRMarkerCandidate &) const = default;
};

// The result of local extraction kept with a report.
struct LocalOCRScan
{
    QDateTime scannedAt;
    std::optional<QDateTime> reportDate;
    QString reportDateText;
    QList<qint64> usedOCRPages;
    bool truncated = false;
    QString extractedText;
    QList<OCRMarkerCandidate> markers;

    QJsonObject toJson() const;
    static LocalOCRScan fromJson(const QJsonObject &object);

    bool operator==(const LocalOCRScan &) const = default;
};

} // namespace orvu
