// Reviewing an analysis and correcting its markers, and confirming or correcting the values of a
// report's local extraction.

#include "app/ReviewArea.h"

#include "app/PresentationArea.h"
#include "app/ViewValues.h"
#include "intake/DecimalText.h"
#include "model/RawEnum.h"
#include "model/TextRules.h"

#include <algorithm>

namespace orvu::app {

namespace {

// Duplicates of this sentence are dropped by exact text, so after a rewording an analysis edited
// before and after it would carry both versions.
const QString editedLimitation = QStringLiteral(
    "One or more marker fields were manually edited in Orvu and should be checked against the original record.");
const QString markerNotFoundToast = QStringLiteral("The selected marker could not be edited.");
const QString invalidNumberToast = QStringLiteral("Enter a valid numeric value.");
const QString markerUpdatedToast =
    QStringLiteral("Marker updated. Review this provider result again before relying on it.");
// Applied through std::min, so it only lowers: a confidence of 0.9 becomes 0.7, while 0.5 stays
// 0.5.
constexpr double editedConfidenceCeiling = 0.7;

// A provider as the views pass it: a Provider value (or its number), a raw value, or null.
std::optional<AIProvider> providerFromView(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    // Text is matched as a raw value only and never reaches the number branch below.
    if (value.typeId() == QMetaType::QString)
        return fromRawValue<AIProvider>(value.toString());
    bool ok = false;
    const int number = value.toInt(&ok);
    // The range is checked before the cast, so a number without a provider gives none. The cast
    // needs the enum's numbers to run from 0 without gaps.
    if (!ok || number < 0 || number >= int(allCases<AIProvider>().size()))
        return std::nullopt;
    return AIProvider(number);
}

// A whole base-10 integer: an optional sign, then ASCII digits only, within the 64-bit range.
std::optional<qint64> readPage(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype start = (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-')) ? 1 : 0;
    // A sign alone has no digits to read.
    if (start == text.size())
        return std::nullopt;
    // The digits are checked here because toLongLong by itself would also accept surrounding white
    // space.
    for (qsizetype i = start; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // Only a number outside the range can still fail: 9223372036854775808 is one past the largest
    // qint64 and gives none.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Ascending by code point (not by UTF-16 unit), duplicates removed.
QStringList sortedByCodePoint(QStringList texts)
{
    // U+FF5E sorts before U+1F600 here, although the latter's first UTF-16 unit, D83D, is the
    // smaller one.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    // std::unique drops equal neighbours only, so it depends on the sort above.
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

const QString valueNotFoundToast = QStringLiteral("The selected value could not be found.");

// A whole base-10 page number of at least 1: ASCII digits only.
std::optional<qint64> readPageNumber(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Stricter than readPage: "+3" is 3 there and none here.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 page = text.toLongLong(&ok, 10);
    // "0" passes the digit check and is refused here, as is a number too large for qint64; "007"
    // gives 7.
    return ok && page >= 1 ? std::optional<qint64>(page) : std::nullopt;
}

// The position of the report and of its local extraction's value with this key, if both exist.
std::optional<std::pair<qsizetype, qsizetype>> localValueAt(const QList<HealthReport> &reports,
                                                                   const std::optional<qsizetype> &report,
                                                                   const QString &valueKey)
{
    // The missing index is tested first, because at() needs a position inside the list.
    if (!report || !reports.at(*report).localScan)
        return std::nullopt;
    const QList<OCRMarkerCandidate> &values = reports.at(*report).localScan->markers;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values.at(i).id() == valueKey)
            return std::make_pair(*report, i);
    }
    return std::nullopt;
}

} // namespace

// Both references are kept and neither object is owned, so they must outlive this one.
ReviewArea::ReviewArea(AreaHost &host, PresentationArea &presentation)
    : m_host(host)
    , m_presentation(presentation)
{
}

void ReviewArea::verifyAnalysis(const QString &reportID, const QVariant &provider)
{
    const std::optional<QUuid> id = view::parseID(reportID);
    const std::optional<qsizetype> index = id ? m_host.reportIndex(*id) : std::nullopt;
    // An unknown report returns before refuseWhileReadOnly is asked, so that check runs only when
    // there is a report to change.
    if (!index || m_host.refuseWhileReadOnly())
        return;
    // The change is made on a local copy and handed back whole by setReportList, so the return
    // below leaves the host's records as they were.
    QList<HealthReport> reports = m_host.reportList();
    HealthReport &report = reports[*index];
    // Only a null provider falls back to the report's selection; one that is given but does not
    // read ends the call instead of marking another provider.
    const std::optional<AIProvider> chosen =
        provider.isNull() ? report.selectedProvider : providerFromView(provider);
    if (!chosen)
        return;

    if (report.analysis(*chosen))
        report.verifiedProviders.insert(*chosen);
    report.errorMessage.reset();
    // The reference report points into this list and must not be used after the move.
    m_host.setReportList(std::move(reports));

    (void)m_host.persistThenSay(
        provider::displayName(*chosen) + QStringLiteral(" values marked as reviewed against the original."), {});
}

// Looks up the report, the provider's analysis and the marker in a copy of the list, checks the
// typed number, and only then writes the fields. The host sees nothing before setReportList, so a
// refused input changes no field. An empty name or result keeps the stored text, while unit,
// reference, flag and explanation take what was typed, even when it is empty.
bool ReviewArea::updateMarker(const QString &reportID, AIProvider analysisProvider, const QString &markerID,
                              const QString &name, const QString &resultText, const QString &numericText,
                              const QString &unit, const QString &referenceText, const QString &laboratoryFlag,
                              const QString &explanation, const QString &sourcePageText)
{
    if (m_host.refuseWhileReadOnly())
        return false;
    const std::optional<QUuid> id = view::parseID(reportID);
    const std::optional<qsizetype> index = id ? m_host.reportIndex(*id) : std::nullopt;

    // The pointers found below lead into this copy. They hold only while no element is added or
    // removed, and end with the move into setReportList.
    QList<HealthReport> reports = m_host.reportList();
    // A failed lookup leaves a null pointer and the later ones are skipped, so an unreadable
    // identifier, an unknown report, a missing analysis and an unknown marker all end in the same
    // toast.
    HealthReport *report = index ? &reports[*index] : nullptr;
    ProviderAnalysis *entry = nullptr;
    if (report) {
        for (ProviderAnalysis &candidate : report->analyses) {
            if (candidate.provider == analysisProvider) {
                entry = &candidate;
                break;
            }
        }
    }
    LabMarker *marker = nullptr;
    if (entry) {
        // The loop goes by reference so that marker points at the stored element; a loop by value
        // would edit a copy that is then lost.
        for (LabMarker &candidate : entry->analysis.markers) {
            if (candidate.id() == markerID) {
                marker = &candidate;
                break;
            }
        }
    }
    if (!marker) {
        m_host.showToast(markerNotFoundToast);
        return false;
    }
    // The typed number, read by the rule for every typed number (always finite). An empty field
    // removes the marker's number (the old value stays stored beside the mark); a text that does
    // not read is refused, so that a mistyped value never silently drops the marker from its
    // range map and exports.
    const QString typedNumber = text::trimmed(numericText);
    const std::optional<double> number = decimal::readTyped(typedNumber);
    if (!typedNumber.isEmpty() && !number) {
        m_host.showToast(invalidNumberToast);
        return false;
    }

    const QString newName = text::trimmed(name);
    if (!newName.isEmpty())
        marker->name = newName;
    const QString newResult = text::trimmed(resultText);
    if (!newResult.isEmpty())
        marker->resultText = newResult;
    if (number) {
        marker->numericValue = *number;
        marker->hasNumericValue = true;
    } else {
        marker->hasNumericValue = false;
    }
    marker->unit = text::trimmed(unit);
    marker->referenceText = text::trimmed(referenceText);
    marker->laboratoryFlag = text::trimmed(laboratoryFlag);
    marker->explanation = text::trimmed(explanation);
    // A page that does not read, an empty field included, keeps the stored page and does not
    // refuse the other corrections.
    if (const std::optional<qint64> page = readPage(text::trimmed(sourcePageText)))
        marker->sourcePage = *page;
    marker->confidence = std::min(marker->confidence, editedConfidenceCeiling);

    MedicalAnalysis &analysis = entry->analysis;
    // The analysis as a whole is capped too, since one of the markers it rests on no longer comes
    // from the extraction.
    analysis.extractionConfidence = std::min(analysis.extractionConfidence, editedConfidenceCeiling);
    // A second edit appends the sentence again and the duplicate removal leaves one copy. The sort
    // also reorders the limitations that were there before.
    analysis.limitations = sortedByCodePoint(analysis.limitations + QStringList{editedLimitation});

    // An earlier review covered the old values, so it is withdrawn until verifyAnalysis marks the
    // provider again.
    report->verifiedProviders.remove(analysisProvider);
    // With the corrected provider selected, a later verifyAnalysis with a null provider acts on
    // this analysis.
    report->selectedProvider = analysisProvider;
    m_host.setReportList(std::move(reports));

    return m_host.persistThenSay(markerUpdatedToast, {});
}

void ReviewArea::setMarkerCorrection(const QVariant &correction)
{
    // Stays empty for a null or invalid correction, which closes the sheet. That path skips the
    // read-only check, so closing is possible in a read-only library too.
    std::optional<QVariantMap> value;
    if (!correction.isNull() && correction.isValid()) {
        // A later version's library: the correction sheet does not open, and says why.
        if (m_host.refuseWhileReadOnly())
            return;
        const QVariantMap map = correction.toMap();
        const QString reportID = map.value(QStringLiteral("reportID")).toString();
        const QString provider = map.value(QStringLiteral("provider")).toString();
        const QString markerKey = map.value(QStringLiteral("markerKey")).toString();
        const bool local = provider == QLatin1String("ocr");
        // "ocr" is let through beside the raw values of AIProvider. Only the form is checked here;
        // whether the report and the marker exist is found out when the correction is stored.
        if (!view::parseID(reportID) || (!local && !fromRawValue<AIProvider>(provider)) || markerKey.isEmpty())
            return;
        // Rebuilt from the three checked fields, so any other entry of the view's map is dropped.
        value = QVariantMap{{QStringLiteral("reportID"), reportID},
                            {QStringLiteral("provider"), provider},
                            {QStringLiteral("markerKey"), markerKey}};
    }
    m_presentation.setMarkerCorrection(std::move(value));
}


// Gives positions rather than a reference, because the callers edit their own copy of the list.
// The positions hold only while the host's reports and their values keep their order, so they are
// to be used at once.
std::optional<std::pair<qsizetype, qsizetype>> ReviewArea::changeableLocalValue(const QString &reportID,
                                                                              const QString &valueKey)
{
    if (m_host.refuseWhileReadOnly())
        return std::nullopt;
    const std::optional<QUuid> id = view::parseID(reportID);
    // An unreadable identifier is passed on as a missing report, so it ends in the same toast as
    // an unknown report, a report without a local scan or an unknown key.
    const auto at = localValueAt(m_host.reportList(), id ? m_host.reportIndex(*id) : std::nullopt, valueKey);
    if (!at)
        m_host.showToast(valueNotFoundToast);
    return at;
}

bool ReviewArea::confirmLocalValue(const QString &reportID, const QString &valueKey)
{
    const auto at = changeableLocalValue(reportID, valueKey);
    if (!at)
        return false;
    QList<HealthReport> reports = m_host.reportList();
    // localScan needs no test here: localValueAt gives a position only for a report that has one.
    reports[at->first].localScan->markers[at->second].settleReview();
    m_host.setReportList(std::move(reports));
    return m_host.persistThenSay(QStringLiteral("Value confirmed against the original."), {});
}

// Follows the same path as confirmLocalValue, with the typed fields written before the review mark
// is settled. The number is checked before the list is copied, so a refusal leaves the value and
// its mark untouched.
bool ReviewArea::updateLocalValue(const QString &reportID, const QString &valueKey, const QString &name,
                                  const QString &resultText, const QString &numericText, const QString &unit,
                                  const QString &sourcePageText)
{
    const auto at = changeableLocalValue(reportID, valueKey);
    if (!at)
        return false;
    // A value of the extraction is a number: the typed one must read.
    const std::optional<double> number = decimal::readTyped(text::trimmed(numericText));
    if (!number) {
        m_host.showToast(invalidNumberToast);
        return false;
    }
    QList<HealthReport> reports = m_host.reportList();
    OCRMarkerCandidate &value = reports[at->first].localScan->markers[at->second];
    if (const QString typed = text::trimmed(name); !typed.isEmpty())
        value.name = typed;
    if (const QString typed = text::trimmed(resultText); !typed.isEmpty())
        value.resultText = typed;
    value.numericValue = *number;
    value.unit = text::trimmed(unit);
    // An unreadable page, a signed one or page 0 keeps the stored page.
    if (const std::optional<qint64> page = readPageNumber(text::trimmed(sourcePageText)))
        value.sourcePage = *page;
    // Typing the value from the original settles its review as well, so no separate
    // confirmLocalValue is needed.
    value.settleReview();
    m_host.setReportList(std::move(reports));
    return m_host.persistThenSay(QStringLiteral("Value corrected against the original."), {});
}

// Changes no record, so unlike the methods above it does not ask whether the library is read-only.
void ReviewArea::showLocalTrend(const QString &reportID)
{
    const std::optional<QUuid> id = view::parseID(reportID);
    if (!id || !m_host.reportIndex(*id))
        return;
    // The report and the focus are set before the section changes, so History already has its
    // series when it is selected.
    m_host.setSelectedReportUuid(*id);
    m_presentation.setHistoryFocus(*id);
    m_host.setSelection(OrvuSection::history);
}

} // namespace orvu::app
