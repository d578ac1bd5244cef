/*
 * Decides the texts, button sets and progress states of the Today page from the values passed in,
 * keeping no page state between calls. The free functions in the `today` namespace work on typed
 * values and hold the rules. The TodayRules methods at the end are the QML side: they turn raw
 * strings and variants into those types, call the matching function and pack the result into maps
 * and lists. Actions cross that border as string keys, which heroActionEnabled() turns back into
 * actions. ringShape() stands apart as geometry for the card painting.
 */
#include "TodayRules.h"

#include "model/Fmt.h"
#include "model/PlatformWording.h"
#include "model/RawEnum.h"
#include "ui/kit/ViewRules.h"
#include "ui/records/RecordsRules.h"

#include <QLocale>
#include <QPainterPath>

namespace orvu::ui::today {

namespace {
const QString middleDot = QStringLiteral(" \u00b7 ");
}

QString greeting(const QString &clientName, const QString &displayName)
{
    // The test is on clientName but the text shows displayName, so an empty client name gives the
    // invitation even when displayName holds something.
    if (clientName.isEmpty())
        return QStringLiteral("Make Orvu yours.");
    return QStringLiteral("Good to see you, ") + displayName + QLatin1Char('.');
}

QString dateKicker(const QDateTime &now)
{
    // QLocale's toUpper() follows the casing rules of the default locale, which QString's own
    // toUpper() does not.
    return QLocale().toUpper(Fmt::fullDate(now));
}

QString emptyHeroBody()
{
    return QStringLiteral("Orvu accepts medical PDFs, report images, Markdown/text reports, and health data sheets. "
                          "The original is encrypted on %1 before extraction or analysis.")
        .arg(wording::thisComputer());
}

QList<TrustItem> trustItems()
{
    return {
        {QStringLiteral("01"), QStringLiteral("Encrypted first"),
         QStringLiteral("The original record and its analysis are stored with a keyring-backed local key.")},
        {QStringLiteral("02"), QStringLiteral("Scan privately"),
         QStringLiteral("Embedded text and image-only pages are read on %1 before AI is connected.")
             .arg(wording::thisComputer())},
        {QStringLiteral("03"), QStringLiteral("AI stays optional"),
         QStringLiteral("Choose a cloud or open-model runtime only when you want deeper analysis.")},
    };
}

QList<DashboardTile> dashboardTiles(const DashboardSnapshot &snapshot)
{
    const qint64 attention = snapshot.needsAttention.size();
    // The plan tile reads the first pending action only when this is above 0, because constFirst()
    // on an empty list is undefined.
    const qint64 pending = snapshot.pendingActions.size();
    // DashboardTileRoles uses the label as the row's key, so each tile needs a label of its own
    // that stays the same from one snapshot to the next.
    return {
        {QStringLiteral("DATA READINESS"), QString::number(snapshot.workflowScore) + QLatin1Char('%'),
         QStringLiteral("Profile, source, review, and plan completeness \u00b7 never a health or risk score"),
         QStringLiteral("circle.dashed")},
        {QStringLiteral("NEEDS ATTENTION"),
         attention > 0 ? rules::countText(attention, QStringLiteral("item")) : QStringLiteral("None verified"),
         attention > 0 ? rules::joinParts(snapshot.needsAttention)
                       : QStringLiteral("No reviewed report flags are available."),
         QStringLiteral("exclamationmark.circle")},
        {QStringLiteral("WHAT CHANGED"), snapshot.changedMarker.value_or(QStringLiteral("Not enough history")),
         snapshot.changeDetail, QStringLiteral("arrow.left.arrow.right")},
        {QStringLiteral("BIOMARKER TRAJECTORY"),
         QStringLiteral("\u2191 %1   \u2193 %2   \u2192 %3")
             .arg(rules::countNumber(snapshot.risingCount), rules::countNumber(snapshot.fallingCount),
                  rules::countNumber(snapshot.unchangedCount)),
         QStringLiteral("Direction across comparable reviewed values; not better or worse"),
         QStringLiteral("chart.xyaxis.line")},
        {QStringLiteral("TODAY'S PLAN"),
         pending > 0 ? rules::countText(pending, QStringLiteral("next step")) : QStringLiteral("No pending actions"),
         pending > 0 ? snapshot.pendingActions.constFirst().action
                     : QStringLiteral("Create a report-based plan when ready."),
         QStringLiteral("checklist")},
        {QStringLiteral("NUTRITION \u00b7 TRAINING"),
         rules::countNumber(snapshot.nutritionActions.size()) + middleDot
             + rules::countNumber(snapshot.trainingActions.size()),
         QStringLiteral("Pending report-based actions in each plan domain"), QStringLiteral("leaf")},
    };
}

QString heroStatus(ReportStatus status)
{
    // There is no default case, so a compiler can warn when a status is added without a text; the
    // empty string after the switch covers values outside the enumeration. The key and title
    // switches below work the same way.
    switch (status) {
    case ReportStatus::ready:
        return QStringLiteral("READY TO ANALYZE");
    case ReportStatus::analyzing:
        return QStringLiteral("ANALYZING");
    case ReportStatus::analyzed:
        return QStringLiteral("ANALYZED");
    case ReportStatus::failed:
        return QStringLiteral("NEEDS ATTENTION");
    }
    return QString();
}

QString heroSourceLine(const QString &sourceSummary, qint64 bytes)
{
    return sourceSummary + middleDot + records::byteCount(bytes) + middleDot + QStringLiteral("encrypted on ")
        + wording::thisComputer();
}

// The first match wins: a local extraction, then a running analysis, then the error. An error
// message kept from an earlier attempt is therefore hidden while either kind of work runs. A
// failed status without a message gives the default line, since the status itself is tested only
// for `analyzing`.
HeroLine heroLine(bool underLocalExtraction, ReportStatus status, const QString &scanProgress,
                  const QString &analysisProgress, const std::optional<QString> &errorMessage)
{
    if (underLocalExtraction)
        return {HeroLine::Kind::progress,
                scanProgress.isEmpty() ? QStringLiteral("Scanning locally\u2026") : scanProgress};
    if (status == ReportStatus::analyzing)
        return {HeroLine::Kind::progress,
                analysisProgress.isEmpty() ? QStringLiteral("Analyzing the report\u2026") : analysisProgress};
    if (errorMessage)
        return {HeroLine::Kind::error, *errorMessage};
    return {};
}

// Builds the buttons in the order they are listed: local extraction, then analysis by status, then
// the original. A PDF that is ready and has no local scan gives scanOCR, analyze, original; once
// scanned and analyzed it gives localTrend, scanAgain, viewAnalysis, updateAnalysis, original.
QList<HeroAction> heroActions(HealthReportSourceKind kind, ReportStatus status, bool hasLocalScan)
{
    QList<HeroAction> actions;
    if (!hasLocalScan) {
        // The source kind matters only for the first extraction; scanAgain serves PDFs, images and
        // text sources alike.
        const bool scanned = kind == HealthReportSourceKind::pdf || kind == HealthReportSourceKind::image;
        actions << (scanned ? HeroAction::scanOCR : HeroAction::extractText);
    } else {
        actions << HeroAction::localTrend << HeroAction::scanAgain;
    }
    switch (status) {
    // A failed report gets the same button as a fresh one, so the analysis can be started again.
    case ReportStatus::ready:
    case ReportStatus::failed:
        actions << HeroAction::analyze;
        break;
    case ReportStatus::analyzing:
        actions << HeroAction::cancelAnalysis;
        break;
    case ReportStatus::analyzed:
        actions << HeroAction::viewAnalysis << HeroAction::updateAnalysis;
        break;
    }
    actions << HeroAction::original;
    return actions;
}

// The keys must stay distinct: TodayRules::heroActionEnabled() finds an action by comparing them
// and takes the first match.
QString heroActionKey(HeroAction action)
{
    switch (action) {
    case HeroAction::scanOCR:
        return QStringLiteral("scan");
    case HeroAction::extractText:
        return QStringLiteral("extract");
    case HeroAction::localTrend:
        return QStringLiteral("trend");
    case HeroAction::scanAgain:
        return QStringLiteral("scanAgain");
    case HeroAction::analyze:
        return QStringLiteral("analyze");
    case HeroAction::cancelAnalysis:
        return QStringLiteral("cancel");
    case HeroAction::viewAnalysis:
        return QStringLiteral("viewAnalysis");
    case HeroAction::updateAnalysis:
        return QStringLiteral("updateAnalysis");
    case HeroAction::original:
        return QStringLiteral("original");
    }
    return QString();
}

QString heroActionTitle(HeroAction action)
{
    switch (action) {
    case HeroAction::scanOCR:
        return QStringLiteral("Scan with OCR \u00b7 no AI");
    case HeroAction::extractText:
        return QStringLiteral("Extract text \u00b7 no AI");
    case HeroAction::localTrend:
        return QStringLiteral("View local trend");
    case HeroAction::scanAgain:
        return QStringLiteral("Scan again");
    case HeroAction::analyze:
        return QStringLiteral("Analyze with AI");
    case HeroAction::cancelAnalysis:
        return QStringLiteral("Cancel analysis");
    case HeroAction::viewAnalysis:
        return QStringLiteral("View analysis");
    case HeroAction::updateAnalysis:
        return QStringLiteral("Add or update AI analysis");
    case HeroAction::original:
        return QStringLiteral("View original");
    }
    return QString();
}

QString heroActionStyle(HeroAction action)
{
    switch (action) {
    case HeroAction::scanOCR:
    case HeroAction::extractText:
    case HeroAction::localTrend:
    case HeroAction::viewAnalysis:
        return QStringLiteral("light");
    // An action added later gets the secondary style unless it is listed above.
    default:
        return QStringLiteral("darkSecondary");
    }
}

bool heroActionEnabled(HeroAction action, bool anyLocalExtraction)
{
    // Only the actions that start a local extraction are held back while one runs; cancelling,
    // analyzing and viewing stay enabled.
    const bool scans =
        action == HeroAction::scanOCR || action == HeroAction::extractText || action == HeroAction::scanAgain;
    return !(scans && anyLocalExtraction);
}

QString reviewBadge(bool reviewed)
{
    return reviewed ? QStringLiteral("USER REVIEWED") : QStringLiteral("VERIFICATION NEEDED");
}

QStringList previewSummary(const QStringList &simpleSummary)
{
    // mid() copes with short lists: two sentences come back as two, and none as an empty list.
    return simpleSummary.mid(0, 3);
}

// Works out the four steps (report, scan, analysis, verification) as pairs of complete and active,
// and the three connectors between them. A step is active when the one before it is complete and
// it is not itself. Steps are not forced to complete in order: with a report that is analysed but
// neither scanned nor verified, step 0 is complete, step 1 active, step 2 complete and step 3
// active, so two steps are active at once.
Journey journey(bool hasReport, bool scanned, bool analysed, bool verified)
{
    // Without a report nothing about it can be true.
    scanned = scanned && hasReport;
    analysed = analysed && hasReport;
    verified = verified && hasReport;
    Journey result;
    result.steps = {{{hasReport, !hasReport},
                     {scanned, hasReport && !scanned},
                     {analysed, scanned && !analysed},
                     {verified, analysed && !verified}}};
    // Each connector takes the completeness of the step it leaves, so in that example they are
    // true, false, true.
    result.connectors = {hasReport, scanned, analysed};
    return result;
}

QString inboxBadge(qint64 items)
{
    // Zero and negative counts give no badge; 1 gives "1 ITEM IN REVIEW" and 2 gives "2 ITEMS IN
    // REVIEW".
    if (items <= 0)
        return QString();
    return rules::countNumber(items) + QStringLiteral(" ITEM") + (items == 1 ? QString() : QStringLiteral("S"))
        + QStringLiteral(" IN REVIEW");
}

// Builds the ring as the area between two circles half a line width either side of the nominal
// one, then cuts it to the card. For a card 100 high, a diameter of 80, a line of 10 and no
// offsets, the centre is (40, 50) and the radii are 45 and 35; the ring reaches x = -5, and the
// cut removes what lies left of 0.
QPainterPath ringShape(double width, double height, double radius, double diameter, double lineWidth, double dx,
                       double dy)
{
    // Written as a negated "all above zero" so that a NaN, which fails every comparison, also
    // gives the empty path.
    if (!(width > 0 && height > 0 && diameter > 0 && lineWidth > 0))
        return QPainterPath();
    const QPointF centre(diameter / 2 + dx, height / 2 + dy);
    const double outer = diameter / 2 + lineWidth / 2;
    const double inner = std::max(0.0, diameter / 2 - lineWidth / 2);
    QPainterPath ring;
    // Under the odd-even rule a point inside both circles counts as outside, which leaves the hole
    // open; with winding fill, two circles drawn in the same direction would fill it.
    ring.setFillRule(Qt::OddEvenFill);
    ring.addEllipse(centre, outer, outer);
    if (inner > 0)
        ring.addEllipse(centre, inner, inner);
    QPainterPath onCard = ring.intersected(rules::roundedRect(QRectF(0, 0, width, height), radius));
    // The fill rule belongs to each path, so it is set again on the new path that intersected()
    // returns.
    onCard.setFillRule(Qt::OddEvenFill);
    return onCard;
}

} // namespace orvu::ui::today

namespace orvu::ui {

namespace {
// Reads an enumeration from its raw string; a string that names no case gives the fallback. The
// callers below thus treat an unknown status as ready and an unknown kind as a PDF.
template<typename E>
E rawOr(const QString &raw, E fallback)
{
    return fromRawValue<E>(raw).value_or(fallback);
}

// The list that keys are looked up in. An action missing here would not be found by
// TodayRules::heroActionEnabled() and would count as enabled even during an extraction.
const QList<today::HeroAction> &allHeroActions()
{
    using A = today::HeroAction;
    static const QList<A> all{A::scanOCR,      A::extractText,  A::localTrend,     A::scanAgain, A::analyze,
                              A::cancelAnalysis, A::viewAnalysis, A::updateAnalysis, A::original};
    return all;
}
} // namespace

QString TodayRules::dateKicker()
{
    return today::dateKicker(QDateTime::currentDateTime());
}

QVariantList TodayRules::trustItems()
{
    QVariantList list;
    for (const today::TrustItem &item : today::trustItems())
        list.append(QVariantMap{{QStringLiteral("number"), item.number},
                                {QStringLiteral("title"), item.title},
                                {QStringLiteral("detail"), item.detail}});
    return list;
}

QString TodayRules::heroStatus(const QString &status)
{
    return today::heroStatus(rawOr(status, ReportStatus::ready));
}

QVariantMap TodayRules::heroLine(bool underLocalExtraction, const QString &status, const QString &scanProgress,
                                 const QString &analysisProgress, const QVariant &errorMessage)
{
    // Null and undefined from QML both mean "no error" and become nullopt; converted to text
    // instead, they would show as an error line with no words.
    const std::optional<QString> error =
        errorMessage.isNull() || !errorMessage.isValid() ? std::nullopt : std::optional(errorMessage.toString());
    const today::HeroLine line = today::heroLine(underLocalExtraction, rawOr(status, ReportStatus::ready),
                                                 scanProgress, analysisProgress, error);
    // Indexed by the numeric value of the line's kind, so the entries must keep the order of
    // HeroLine::Kind.
    static const QString kinds[] = {QStringLiteral("none"), QStringLiteral("progress"), QStringLiteral("error")};
    return {{QStringLiteral("kind"), kinds[int(line.kind)]}, {QStringLiteral("text"), line.text}};
}

QVariantList TodayRules::heroActions(const QString &kind, const QString &status, bool hasLocalScan)
{
    QVariantList list;
    for (const today::HeroAction action : today::heroActions(rawOr(kind, HealthReportSourceKind::pdf),
                                                             rawOr(status, ReportStatus::ready), hasLocalScan)) {
        list.append(QVariantMap{{QStringLiteral("key"), today::heroActionKey(action)},
                                {QStringLiteral("title"), today::heroActionTitle(action)},
                                {QStringLiteral("style"), today::heroActionStyle(action)}});
    }
    return list;
}

bool TodayRules::heroActionEnabled(const QString &key, bool anyLocalExtraction)
{
    for (const today::HeroAction action : allHeroActions())
        if (today::heroActionKey(action) == key)
            return today::heroActionEnabled(action, anyLocalExtraction);
    // A key that matches no action is reported as enabled.
    return true;
}

bool TodayRules::journeyStepComplete(int step, bool hasReport, bool scanned, bool analysed, bool verified)
{
    // Checked before the cast, since -1 as std::size_t would become a huge index into the four
    // steps.
    if (step < 0 || step > 3)
        return false;
    return today::journey(hasReport, scanned, analysed, verified).steps[std::size_t(step)].complete;
}

bool TodayRules::journeyStepActive(int step, bool hasReport, bool scanned, bool analysed, bool verified)
{
    if (step < 0 || step > 3)
        return false;
    return today::journey(hasReport, scanned, analysed, verified).steps[std::size_t(step)].active;
}

bool TodayRules::journeyConnectorComplete(int connector, bool hasReport, bool scanned, bool analysed, bool verified)
{
    // Four steps have three connectors between them, so the last index is 2 here, not 3.
    if (connector < 0 || connector > 2)
        return false;
    return today::journey(hasReport, scanned, analysed, verified).connectors[std::size_t(connector)];
}

} // namespace orvu::ui
