// Review and correction, and the data sheets and measurements: the coordinator's members over
// ReviewArea.

#include "app/AppModel.h"

#include "app/PresentationArea.h"
#include "app/ReviewArea.h"
#include "app/ViewValues.h"

namespace orvu::app {

// Hands reviews, corrections, sheet edits and measurements to the object behind m_review, with IDs
// and typed text passed on as they came. The enum arguments are converted by fromView, and a bool
// result is the area's own answer. State about what is on show is read from m_presentation
// instead, so a correction is written through one area and read back from the other.
void AppModel::verifyAnalysis(const QString &reportID, const QVariant &provider)
{
    m_review->verifyAnalysis(reportID, provider);
}

// The provider says which of the report's analyses is meant. The number and the page arrive as
// text, so reading and refusing them is left to the area, and the result has to be checked.
bool AppModel::updateMarker(const QString &reportID, Provider provider, const QString &markerID, const QString &name,
                            const QString &resultText, const QString &numericText, const QString &unit,
                            const QString &referenceText, const QString &laboratoryFlag,
                            const QString &explanation, const QString &sourcePageText)
{
    return m_review->updateMarker(reportID, fromView(provider), markerID, name, resultText, numericText, unit,
                                  referenceText, laboratoryFlag, explanation, sourcePageText);
}

// Reads from m_presentation although setMarkerCorrection writes through m_review; a change to how
// a correction is stored has to keep the two in step.
QVariant AppModel::markerCorrection() const
{
    const std::optional<QVariantMap> &correction = m_presentation->markerCorrection();
    return correction ? QVariant(*correction) : view::null();
}

// unloadWorkspace passes an empty QVariant here to clear the correction, so that value has to keep
// meaning none.
void AppModel::setMarkerCorrection(const QVariant &correction) { m_review->setMarkerCorrection(correction); }

bool AppModel::confirmLocalValue(const QString &reportID, const QString &valueKey)
{
    return m_review->confirmLocalValue(reportID, valueKey);
}

bool AppModel::updateLocalValue(const QString &reportID, const QString &valueKey, const QString &name,
                                const QString &resultText, const QString &numericText, const QString &unit,
                                const QString &sourcePageText)
{
    return m_review->updateLocalValue(reportID, valueKey, name, resultText, numericText, unit, sourcePageText);
}

void AppModel::showLocalTrend(const QString &reportID) { m_review->showLocalTrend(reportID); }
std::optional<QUuid> AppModel::takeHistoryFocus() { return m_presentation->takeHistoryFocus(); }

void AppModel::reviewDataSheet(const QString &sheetID) { m_review->reviewDataSheet(sheetID); }
void AppModel::markDataSheetReviewed(const QString &sheetID) { m_review->markDataSheetReviewed(sheetID); }

// The date is a QVariant so that a view can pass none for a row; addMeasurement takes a QDateTime,
// which can be invalid but not absent.
bool AppModel::updateDataSheetMarker(const QString &sheetID, const QString &markerID, const QString &name,
                                     const QString &resultText, const QString &unit, const QVariant &observedAt)
{
    return m_review->updateDataSheetMarker(sheetID, markerID, name, resultText, unit, observedAt);
}

bool AppModel::addMeasurement(Measurement kind, const QString &name, const QString &valueText,
                              const QString &secondaryValueText, const QString &unit, const QDateTime &observedAt,
                              const QString &note)
{
    return m_review->addMeasurement(fromView(kind), name, valueText, secondaryValueText, unit, observedAt, note);
}

void AppModel::deleteMeasurement(const QString &measurementID) { m_review->deleteMeasurement(measurementID); }

} // namespace orvu::app
