#pragma once

#include "insights/DashboardBuilder.h"
#include "model/Enumerations.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <array>
#include <optional>

// The rules of the Today page: the greeting and its date kicker, the six dashboard tiles, the
// workflow hero's status, source line, progress or error line and buttons, the analysis preview's
// badge and figures, the journey's step flags, the next-best action's inbox badge, and the ring of
// the dark call-to-action cards.
namespace orvu::ui::today {

// --- page header ------------------------------------------------------------------------------

// "Good to see you, " + displayName + "." while a profile name is stored (any text, blank too);
// "Make Orvu yours." without one.
QString greeting(const QString &clientName, const QString &displayName);
// The day of `now` as the locale writes it in full (weekday, day, month, year), in capitals:
// "MONDAY, DECEMBER 14, 2026". Empty for an invalid time.
QString dateKicker(const QDateTime &now);

// The empty hero's explanation.
QString emptyHeroBody();

// The three reassurances of the trust strip, in order.
struct TrustItem
{
    QString number;
    QString title;
    QString detail;
};
QList<TrustItem> trustItems();

// --- dashboard --------------------------------------------------------------------------------

struct DashboardTile
{
    QString label;
    QString value;
    QString detail;
    QString symbol;

    bool operator==(const DashboardTile &) const = default;
};

// The six tiles in reading order: data readiness, needs attention, what changed, biomarker
// trajectory, today's plan, nutrition · training. Counts are plain integers without grouping.
QList<DashboardTile> dashboardTiles(const DashboardSnapshot &snapshot);

// --- workflow hero ----------------------------------------------------------------------------

// "READY TO ANALYZE", "ANALYZING", "ANALYZED", "NEEDS ATTENTION".
QString heroStatus(ReportStatus status);
// "2 pages · 13 KB · encrypted on this computer".
QString heroSourceLine(const QString &sourceSummary, qint64 bytes);

// The one optional line under the source line: the extraction's progress while this report is
// extracted, else the analysis's progress while it is analysed, else its last analysis error.
struct HeroLine
{
    enum class Kind { none, progress, error };
    Kind kind = Kind::none;
    QString text;

    bool operator==(const HeroLine &) const = default;
};
HeroLine heroLine(bool underLocalExtraction, ReportStatus status, const QString &scanProgress,
                  const QString &analysisProgress, const std::optional<QString> &errorMessage);

// The hero's buttons, top to bottom: the local-scan group, the analysis group, the original.
enum class HeroAction {
    scanOCR, extractText, localTrend, scanAgain, analyze, cancelAnalysis, viewAnalysis, updateAnalysis, original
};
QList<HeroAction> heroActions(HealthReportSourceKind kind, ReportStatus status, bool hasLocalScan);
// The action's name in object names ("scan", "trend", "original", …).
QString heroActionKey(HeroAction action);
QString heroActionTitle(HeroAction action);
// "light" or "darkSecondary".
QString heroActionStyle(HeroAction action);
// The scan buttons wait while any report is under local extraction; the others never wait.
bool heroActionEnabled(HeroAction action, bool anyLocalExtraction);

// --- analysis preview -------------------------------------------------------------------------

// "USER REVIEWED" when the shown provider's analysis is marked reviewed, else "VERIFICATION NEEDED".
QString reviewBadge(bool reviewed);
// The preview shows at most the first three summary lines.
QStringList previewSummary(const QStringList &simpleSummary);

// --- journey ----------------------------------------------------------------------------------

struct JourneyStep
{
    bool complete = false;
    bool active = false;

    bool operator==(const JourneyStep &) const = default;
};
struct Journey
{
    std::array<JourneyStep, 4> steps;
    std::array<bool, 3> connectors{};

    bool operator==(const Journey &) const = default;
};
// Import, scan, AI, verify for the newest report; each fact is false without a report. The rules
// are independent: an analysis without a local scan leaves the scan step active.
Journey journey(bool hasReport, bool scanned, bool analysed, bool verified);

// --- next-best action -------------------------------------------------------------------------

// "1 ITEM IN REVIEW", "3 ITEMS IN REVIEW"; empty while the inbox is empty.
QString inboxBadge(qint64 items);

// --- dark call-to-action cards ----------------------------------------------------------------

// The faint ring of a dark card, already cut to the card's rounded outline (a `width` × `height`
// rounded rectangle of `radius` at the origin): a circle of `diameter` stroked `lineWidth` wide,
// first placed at the leading edge and centred vertically, then moved `dx` right and `dy` down.
// Filled with the odd-even rule; empty when nothing of it lies on the card.
QPainterPath ringShape(double width, double height, double radius, double diameter, double lineWidth, double dx,
                       double dy);

} // namespace orvu::ui::today

namespace orvu::ui {

// The rules above for QML (the singleton "TodayRules"). Record fields arrive as the list models
// and ReportDetail give them: enumerations as raw values ("pdf", "ready"), optionals as null.
class TodayRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString greeting(const QString &clientName, const QString &displayName)
    {
        return today::greeting(clientName, displayName);
    }
    // The kicker for today.
    Q_INVOKABLE static QString dateKicker();
    Q_INVOKABLE static QString emptyHeroBody() { return today::emptyHeroBody(); }
    // [{"number", "title", "detail"}, …].
    Q_INVOKABLE static QVariantList trustItems();

    Q_INVOKABLE static QString heroStatus(const QString &status);
    Q_INVOKABLE static QString heroSourceLine(const QString &sourceSummary, qint64 bytes)
    {
        return today::heroSourceLine(sourceSummary, bytes);
    }
    // {"kind": "none" | "progress" | "error", "text"}.
    Q_INVOKABLE static QVariantMap heroLine(bool underLocalExtraction, const QString &status,
                                            const QString &scanProgress, const QString &analysisProgress,
                                            const QVariant &errorMessage);
    // [{"key", "title", "style"}, …] top to bottom.
    Q_INVOKABLE static QVariantList heroActions(const QString &kind, const QString &status, bool hasLocalScan);
    Q_INVOKABLE static bool heroActionEnabled(const QString &key, bool anyLocalExtraction);

    Q_INVOKABLE static QString reviewBadge(bool reviewed) { return today::reviewBadge(reviewed); }
    Q_INVOKABLE static QStringList previewSummary(const QStringList &lines) { return today::previewSummary(lines); }

    // Step 0–3 of the journey: whether it is complete, or active; connector 0–2: complete.
    Q_INVOKABLE static bool journeyStepComplete(int step, bool hasReport, bool scanned, bool analysed, bool verified);
    Q_INVOKABLE static bool journeyStepActive(int step, bool hasReport, bool scanned, bool analysed, bool verified);
    Q_INVOKABLE static bool journeyConnectorComplete(int connector, bool hasReport, bool scanned, bool analysed,
                                                     bool verified);

    Q_INVOKABLE static QString inboxBadge(int items) { return today::inboxBadge(items); }
};

} // namespace orvu::ui
