#pragma once

// ReviewArea: reviewing and correcting what the records hold, and the values entered by hand.
// Owns marking a provider's analysis as reviewed against the original and correcting its markers
// (which takes the analysis back to unreviewed), confirming or correcting a value of a report's
// local extraction and opening History on that report's series, reviewing a data sheet (marking
// it reviewed, correcting a row) and adding or removing a measurement. The records stay the
// coordinator's: every change goes through AreaHost and is saved before its toast shows; the
// sheets it opens and closes are PresentationArea's. Deleting a data sheet is a record deletion
// and stays with the coordinator's.

#include "app/AreaHost.h"

#include <QDateTime>
#include <QObject>
#include <QVariant>

#include <optional>
#include <utility>

namespace orvu::app {

class PresentationArea;

class ReviewArea : public QObject
{
    Q_OBJECT

public:
    ReviewArea(AreaHost &host, PresentationArea &presentation);

    // --- analyses --------------------------------------------------------------------------------
    // `provider`: a provider (its number or raw value), or null for the report's selected one.
    void verifyAnalysis(const QString &reportID, const QVariant &provider);
    // True when the corrected marker was stored and saved.
    bool updateMarker(const QString &reportID, AIProvider provider, const QString &markerID, const QString &name,
                      const QString &resultText, const QString &numericText, const QString &unit,
                      const QString &referenceText, const QString &laboratoryFlag, const QString &explanation,
                      const QString &sourcePageText);
    // Opens the correction sheet on a marker ({"reportID", "provider", "markerKey"}; "provider" is
    // "ocr" for a value of the local extraction), or closes it (null). Anything else is ignored.
    void setMarkerCorrection(const QVariant &correction);

    // --- values of a local extraction ------------------------------------------------------------
    // One value of a report's local extraction, named by its key (OCRMarkerCandidate::id()), was
    // compared with the original and reads as extracted: its review mark goes and it joins its
    // series' line. True when stored and saved.
    bool confirmLocalValue(const QString &reportID, const QString &valueKey);
    // Corrects that value to what the original states (an empty name or result keeps the one
    // extracted; the number must read; the unit may be empty) and clears its review mark. The
    // line it was read from stays as its source text. True when stored and saved.
    bool updateLocalValue(const QString &reportID, const QString &valueKey, const QString &name,
                          const QString &resultText, const QString &numericText, const QString &unit,
                          const QString &sourcePageText);
    void showLocalTrend(const QString &reportID);

    // --- data sheets and measurements ------------------------------------------------------------
    void reviewDataSheet(const QString &sheetID);
    void markDataSheetReviewed(const QString &sheetID);
    bool updateDataSheetMarker(const QString &sheetID, const QString &markerID, const QString &name,
                               const QString &resultText, const QString &unit, const QVariant &observedAt);
    bool addMeasurement(MeasurementKind kind, const QString &name, const QString &valueText,
                        const QString &secondaryValueText, const QString &unit, const QDateTime &observedAt,
                        const QString &note);
    void deleteMeasurement(const QString &measurementID);

private:
    // The report and value position of a local extraction's value the user is about to change;
    // none (and the reason said) when the library is read-only or the value is not there.
    std::optional<std::pair<qsizetype, qsizetype>> changeableLocalValue(const QString &reportID,
                                                                        const QString &valueKey);

    AreaHost &m_host;
    PresentationArea &m_presentation;
};

} // namespace orvu::app
