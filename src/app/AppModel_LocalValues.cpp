// The values of a report's local extraction: confirming or correcting one the extraction marked
// for review, and opening History on a report's own series.

#include "app/AppModel.h"

#include "app/PresentationArea.h"

#include "app/ViewValues.h"
#include "intake/DecimalText.h"
#include "model/TextRules.h"

#include <utility>

namespace orvu::app {

namespace {

// Confirms or corrects a single marker of a report's local scan and opens History on a report.
// Both changes first go through changeableLocalValue(), which refuses in read-only mode and turns
// the report ID and value key into two list positions. They then edit a copy of the report list at
// those positions, set it as the new list and return what persistThenSay() reports. The History
// focus is left with PresentationArea until takeHistoryFocus() collects it.
const QString valueNotFoundToast = QStringLiteral("The selected value could not be found.");
const QString invalidNumberToast = QStringLiteral("Enter a valid numeric value.");

// A whole base-10 page number of at least 1: ASCII digits only.
std::optional<qint64> readPageNumber(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // toLongLong() alone would also accept a sign or surrounding spaces, such as "+3".
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 page = text.toLongLong(&ok, 10);
    // "12" gives 12, "0" fails the lower bound, and a digit string too long for 64 bits clears ok.
    return ok && page >= 1 ? std::optional<qint64>(page) : std::nullopt;
}

// The position of the report and of its local extraction's value with this key, if both exist.
std::optional<std::pair<qsizetype, qsizetype>> localValueAt(const QList<HealthReport> &reports,
                                                                   const std::optional<qsizetype> &report,
                                                                   const QString &valueKey)
{
    if (!report || !reports.at(*report).localScan)
        return std::nullopt;
    const QList<OCRMarkerCandidate> &values = reports.at(*report).localScan->markers;
    // The first marker with the key wins if a key occurs twice.
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values.at(i).id() == valueKey)
            return std::make_pair(*report, i);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::pair<qsizetype, qsizetype>> AppModel::changeableLocalValue(const QString &reportID,
                                                                              const QString &valueKey)
{
    // Asked first, so a read-only refusal is not followed by the toast about a missing value.
    if (refuseWhileReadOnly())
        return std::nullopt;
    const std::optional<QUuid> id = view::parseID(reportID);
    // Text that is not an ID becomes a missing index, so a bad ID, an unknown report and an
    // unknown key all end in the same toast.
    const auto at = localValueAt(m_reports, id ? reportIndex(*id) : std::nullopt, valueKey);
    if (!at)
        showToast(valueNotFoundToast);
    return at;
}

bool AppModel::confirmLocalValue(const QString &reportID, const QString &valueKey)
{
    const auto at = changeableLocalValue(reportID, valueKey);
    if (!at)
        return false;
    // The positions were found in m_reports and stay valid in this copy, as nothing changes the
    // list in between.
    QList<HealthReport> reports = m_reports;
    reports[at->first].localScan->markers[at->second].settleReview();
    setReportList(std::move(reports));
    return persistThenSay(QStringLiteral("Value confirmed against the original."));
}

bool AppModel::updateLocalValue(const QString &reportID, const QString &valueKey, const QString &name,
                                const QString &resultText, const QString &numericText, const QString &unit,
                                const QString &sourcePageText)
{
    const auto at = changeableLocalValue(reportID, valueKey);
    if (!at)
        return false;
    // A value of the extraction is a number: the typed one must read.
    const std::optional<double> number = decimal::readTyped(text::trimmed(numericText));
    // Tested before anything is copied, so an unreadable number leaves the value and its review
    // mark untouched.
    if (!number) {
        showToast(invalidNumberToast);
        return false;
    }
    QList<HealthReport> reports = m_reports;
    OCRMarkerCandidate &value = reports[at->first].localScan->markers[at->second];
    // A blank name or result text keeps the old one.
    if (const QString typed = text::trimmed(name); !typed.isEmpty())
        value.name = typed;
    if (const QString typed = text::trimmed(resultText); !typed.isEmpty())
        value.resultText = typed;
    value.numericValue = *number;
    // Unlike the name, the unit is taken over even when blank, which is how a wrong unit can be
    // removed.
    value.unit = text::trimmed(unit);
    // A page that does not read keeps the earlier one and does not stop the correction.
    if (const std::optional<qint64> page = readPageNumber(text::trimmed(sourcePageText)))
        value.sourcePage = *page;
    value.settleReview();
    setReportList(std::move(reports));
    return persistThenSay(QStringLiteral("Value corrected against the original."));
}

void AppModel::showLocalTrend(const QString &reportID)
{
    const std::optional<QUuid> id = view::parseID(reportID);
    // An unknown report leaves selection, focus and section as they are.
    if (!id || !reportIndex(*id))
        return;
    setSelectedReportUuid(*id);
    // Set before the section changes, so the focus is already there when History opens.
    m_presentation->setHistoryFocus(*id);
    setSelection(Section::History);
}

std::optional<QUuid> AppModel::takeHistoryFocus()
{
    return m_presentation->takeHistoryFocus();
}

} // namespace orvu::app
