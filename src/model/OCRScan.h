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
    // Why, when marked: "number", "unit" and "name" joined by commas ("unit,name"). A number
    // whose two readings the line could not decide; a unit or a name that recognition damaged or
    // that was repaired from a misreading. Stored only when set.
    QString reviewReason = {};

    // sourcePage|name|resultText|unit
    QString id() const;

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
