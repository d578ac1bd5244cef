/*
 * Chooses the page's layout and marker, words its labels and notes, and turns an analysis into
 * history points for export. The free functions in trends work on typed values and keep no state
 * between calls, so they can be called in any order. The TrendsRules methods at the end are
 * adapters for QML: they turn raw strings and variants into enumerators, call the free function of
 * the same name and hand back plain text, lists or booleans. A level or provider that is null or
 * not recognised becomes an empty text or false there, and is dropped from a list.
 */
#include "TrendsRules.h"

#include "model/Json.h"
#include "model/RawEnum.h"
#include "model/TextRules.h"
#include "ui/ai/AiRecordText.h"
#include "ui/kit/ViewRules.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace orvu::ui::trends {

PageLayout pageLayout(bool hasShownAnalysis, bool hasLocalPoints, bool reportHasLocalValues)
{
    if (hasShownAnalysis)
        return PageLayout::analysis;
    // The || binds tighter than the ?:, so either local source alone is enough for the preview.
    return hasLocalPoints || reportHasLocalValues ? PageLayout::localPreview : PageLayout::empty;
}

QString keptMarker(const QString &chosen, const QStringList &markers, bool appearing, const QString &first)
{
    // The two cases test different things. With markers HDL and LDL, first LDL and chosen TSH, an
    // appearing page keeps TSH because it is not empty, while a marker change replaces it with LDL
    // because it is not listed.
    if (appearing ? chosen.isEmpty() : !markers.contains(chosen)) {
        // Must come before constFirst() below, which requires a list that is not empty.
        if (markers.isEmpty())
            return QString();
        return markers.contains(first) ? first : markers.constFirst();
    }
    return chosen;
}

QString localTrendTitle(const QString &markerName)
{
    return markerName.isEmpty() ? QStringLiteral("Orvu Local Trend") : markerName;
}

QString localValuesDetail(qint64 values, qint64 marked)
{
    // Only exactly 1 takes the singular; the marked part is left out at zero, so no count of zero
    // marks is shown.
    QString detail = rules::countNumber(values) + (values == 1 ? QStringLiteral(" VALUE") : QStringLiteral(" VALUES"));
    if (marked > 0)
        detail += QStringLiteral(" \u00B7 ") + rules::countNumber(marked) + QStringLiteral(" MARKED FOR REVIEW");
    return detail;
}

QString localValuesDateLine(bool dated, const QString &reportDate, qint64 values)
{
    // Tested before the date, so a dated report without values does not claim to be part of the
    // preview.
    if (values <= 0)
        return QStringLiteral("Local extraction found no values in this report.");
    if (dated)
        return QStringLiteral("Report date ") + reportDate
            + (values == 1 ? QStringLiteral(": this value is part of History's local preview.")
                           : QStringLiteral(": these values are History's local preview."));
    return QStringLiteral("No report date was found in this report, so ")
        + (values == 1 ? QStringLiteral("its value stays")
                       : QStringLiteral("its ") + rules::countNumber(values) + QStringLiteral(" values stay"))
        + QStringLiteral(" out of History and trends. The file-import date is never used instead.");
}

QString localValuesMarkedLine(qint64 marked)
{
    if (marked <= 0)
        return QString();
    // The count is tested twice because the verb before the shared middle text and the pronoun
    // after it must both agree with it.
    return (marked == 1 ? QStringLiteral("1 value is marked for review: the reading was in doubt, so it stays")
                        : rules::countNumber(marked)
                              + QStringLiteral(" values are marked for review: the reading was in doubt, so they stay"))
        + QStringLiteral(" off trend lines until you confirm or correct ")
        + (marked == 1 ? QStringLiteral("it (Check).") : QStringLiteral("them (Check)."));
}

QList<AIProvider> analysingProviders(const QList<AIProvider> &storedOrder)
{
    QList<AIProvider> ordered;
    // Walking the fixed order and testing membership sorts and removes duplicates in one pass:
    // Gemini, OpenAI, Gemini comes out as OpenAI, Gemini.
    for (AIProvider provider : allCases<AIProvider>())
        if (storedOrder.contains(provider))
            ordered.append(provider);
    return ordered;
}

QString providerButtonStatus(bool reviewed)
{
    return reviewed ? QStringLiteral("USER REVIEWED") : QStringLiteral("VERIFY");
}

QString comparisonStatus(bool reviewed)
{
    return reviewed ? QStringLiteral("REVIEWED") : QStringLiteral("UNVERIFIED");
}

QString comparisonUrgency(UrgencyLevel level)
{
    return QStringLiteral("Urgency \u00b7 ") + urgency::title(level);
}

QString confidencePercent(double confidence)
{
    // NaN passes through std::clamp unchanged, and converting it to an integer is undefined, so it
    // has to be caught first. Infinities also end here as 0%, not 100%.
    if (!std::isfinite(confidence))
        return QStringLiteral("0%");
    // Clamping before the conversion keeps the integer within 0 to 100: 1.7 gives 100%, -0.2 gives
    // 0%.
    const double held = std::clamp(confidence, 0.0, 1.0);
    return QString::number(qint64(std::trunc(held * 100.0))) + QLatin1Char('%');
}

QList<HistoryPoint> exportPoints(const HealthReport &report, const MedicalAnalysis &analysis, AIProvider provider)
{
    const QString name = rules::reportName(report.fileName);
    // A bare date, a local form or an empty text has no moment of its own: the import time dates
    // the points then.
    QDateTime date = json::parseDate(analysis.reportDate);
    // Settled once before the loop, so all points of one export share the same moment.
    if (!date.isValid())
        date = report.importedAt;
    const QString source = rawValue(provider);
    QList<HistoryPoint> points;
    for (const LabMarker &marker : analysis.markers) {
        // Markers with only a textual result, or a number without a unit, are skipped, so the list
        // can be shorter than the analysis's markers, or empty.
        if (!marker.hasNumericValue || text::isBlank(marker.unit))
            continue;
        HistoryPoint point;
        point.reportID = report.id;
        point.reportName = name;
        point.date = date;
        point.markerName = marker.name;
        point.value = marker.numericValue;
        point.resultText = marker.resultText;
        point.unit = marker.unit;
        point.sourceID = source;
        point.sourcePage = marker.sourcePage;
        points.append(std::move(point));
    }
    return points;
}

QString exportNote(bool reviewed)
{
    return reviewed ? QStringLiteral("Reviewed values are ready to export.")
                    : QStringLiteral("Export is available, but verification is still recommended before sharing.");
}

QString verificationCaption(bool reviewed)
{
    return reviewed ? QStringLiteral("VALUES REVIEWED BY USER") : QStringLiteral("VERIFY BEFORE RELYING");
}

QString verificationExplanation(bool reviewed, AIProvider provider)
{
    if (reviewed)
        return QStringLiteral("You marked the ") + provider::displayName(provider)
               + QStringLiteral(" values as checked against the original record.");
    return QStringLiteral("Open the original record and compare the patient, result, unit, range, flag, and decimal "
                          "for every important ")
           + provider::displayName(provider) + QStringLiteral(" value.");
}

QString metadataValue(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("Not clearly stated") : value;
}

QString urgencyLabel(UrgencyLevel level)
{
    // Only the title needs raising, as the prefix is already in capitals. QString::toUpper ignores
    // the user's locale, so the label is the same on every system.
    return QStringLiteral("URGENCY \u00b7 ") + urgency::title(level).toUpper();
}

bool isEmergency(UrgencyLevel level)
{
    return level == UrgencyLevel::emergency;
}

QString questionNumber(qsizetype position)
{
    // The width of 2 is a minimum, filled with zeros in base 10: 7 gives 07, while 100 keeps its
    // three digits.
    return QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

QString provenanceProvider(const QString &serviceName, const QString &model)
{
    return serviceName + QStringLiteral(" \u00b7 ") + model;
}

} // namespace orvu::ui::trends

namespace orvu::ui {

namespace {

// Shared by the QML adapters that take a level. Null means the analysis has no level and is
// answered before any text lookup; callers must test the result before dereferencing it.
std::optional<UrgencyLevel> levelOf(const QVariant &level)
{
    return level.isNull() ? std::nullopt : fromRawValue<UrgencyLevel>(level.toString());
}

} // namespace

QString TrendsRules::pageLayout(bool hasShownAnalysis, bool hasLocalPoints, bool reportHasLocalValues)
{
    // Without a default case, compilers that check enum switches can point out a layout added
    // later but not handled here. These strings are what QML compares against, so renaming one
    // means changing the pages too.
    switch (trends::pageLayout(hasShownAnalysis, hasLocalPoints, reportHasLocalValues)) {
    case trends::PageLayout::analysis: return QStringLiteral("analysis");
    case trends::PageLayout::localPreview: return QStringLiteral("localPreview");
    case trends::PageLayout::empty: break;
    }
    return QStringLiteral("empty");
}

QStringList TrendsRules::analysingProviders(const QStringList &storedOrder)
{
    QList<AIProvider> providers;
    // Raw values that match no provider are skipped, so the result can be shorter than the input;
    // order and duplicates are left to the typed function.
    for (const QString &raw : storedOrder)
        if (const auto provider = fromRawValue<AIProvider>(raw))
            providers.append(*provider);
    QStringList raws;
    for (AIProvider provider : trends::analysingProviders(providers))
        raws.append(rawValue(provider));
    return raws;
}

QString TrendsRules::comparisonUrgency(const QVariant &level)
{
    const auto known = levelOf(level);
    return known ? trends::comparisonUrgency(*known) : QString();
}

QString TrendsRules::verificationExplanation(bool reviewed, const QVariant &provider)
{
    const auto known = provider.isNull() ? std::nullopt : fromRawValue<AIProvider>(provider.toString());
    return known ? trends::verificationExplanation(reviewed, *known) : QString();
}

QString TrendsRules::urgencyLabel(const QVariant &level)
{
    const auto known = levelOf(level);
    return known ? trends::urgencyLabel(*known) : QString();
}

bool TrendsRules::isEmergency(const QVariant &level)
{
    const auto known = levelOf(level);
    // The && keeps an absent level from being dereferenced and makes it count as no emergency.
    return known && trends::isEmergency(*known);
}

} // namespace orvu::ui
