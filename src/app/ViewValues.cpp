/*
 * Turns model records into plain variant maps for QML and reads some of those maps back into model
 * values. Functions ending in "Value" go outward: record maps start from the JSON form through
 * storedForm and then gain derived fields, while workspace, message and issue maps are built field
 * by field. Functions ending in "From" go inward, for review items, search hits and history
 * points. The two directions share the name tables and key spellings, so a key or case changed on
 * one side must change on the other. The functions keep no state between calls; the shared data
 * are constants.
 */
#include "app/ViewValues.h"

#include "app/AppModel.h"
#include "model/HealthDateParser.h"
#include "model/Json.h"
#include "model/RawEnum.h"

#include <QTimeZone>

namespace orvu::app::view {

QVariant idValue(const std::optional<QUuid> &id)
{
    return id ? QVariant(json::uuidText(*id)) : null();
}

QVariant textValue(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : null();
}

QVariant bytesValue(const std::optional<QByteArray> &bytes)
{
    return bytes ? QVariant(*bytes) : null();
}

// Keeps the calendar date and clock time and drops the offset, so the instant may change. For
// example, 08:30 written at +02:00 becomes 08:30 local in any zone. A date that is neither a day
// alone nor a written time keeps its instant.
QVariant wallClockValue(const std::optional<QDateTime> &date)
{
    if (!date)
        return null();
    // A day alone (midnight UTC) is that day's local midnight.
    const bool dayOnly = date->timeSpec() == Qt::UTC && date->time() == QTime(0, 0);
    // UTC midnight is tested first because it has to take the rebuilding path below whatever
    // hasWrittenTime says. Returned as an instant, midnight UTC on 5 March would show as 19:00 on
    // 4 March in a zone five hours behind.
    if (!dayOnly && !HealthDateParser::hasWrittenTime(*date))
        return *date;
    // Built from the date and time parts rather than with toLocalTime(), which would shift the
    // clock time by the offset.
    return QDateTime(date->date(), date->time(), Qt::LocalTime);
}

// Midnight is the mark for "no time given", so a time typed as exactly 00:00 comes back as a day
// alone. Any other time gets a fixed offset: 08:30 on a July day in a zone then two hours ahead
// becomes 08:30 at +02:00.
QDateTime writtenFromWallClock(const QDateTime &local)
{
    // Brings a value in another time spec to the local zone first, so that the midnight test and
    // the offset below both speak of local time.
    const QDateTime wall = local.toLocalTime();
    if (wall.time() == QTime(0, 0))
        return QDateTime(wall.date(), QTime(0, 0), Qt::UTC);
    // The offset is the one in force on that date, not today's, so summer and winter dates in the
    // same zone can get different offsets. Should the offset not make a valid zone, the local time
    // is returned as it is.
    const QTimeZone fixed(wall.offsetFromUtc());
    return fixed.isValid() ? QDateTime(wall.date(), wall.time(), fixed) : wall;
}

std::optional<QUuid> parseID(const QString &text)
{
    // parseUuid has no separate failure result here; a null UUID is what marks text that did not
    // read.
    const QUuid id = json::parseUuid(text);
    if (id.isNull())
        return std::nullopt;
    return id;
}

namespace {

// Gives the record's JSON form as a map, or what fallback returns when toJson throws an OrvuError.
// The fallback runs on failure alone, and other exception types pass through to the caller.
// Callers add their derived fields after this call, so those fields are present in both outcomes.
template<typename Record>
QVariantMap storedForm(const Record &record, const auto &fallback)
{
    try {
        return record.toJson().toVariantMap();
    } catch (const OrvuError &) {
        return fallback();
    }
}

} // namespace

namespace {

// Keys under which the stored form nests its lists and records. They have to match what toJson
// writes: if kAnalyses or kBiomarkers differed, the contains() tests below would fail and the
// entries would stay without their added fields.
const QString kAnalysis = QStringLiteral("analysis");
const QString kAnalyses = QStringLiteral("analyses");
const QString kBiomarkers = QStringLiteral("biomarkers");
const QString kMarkers = QStringLiteral("markers");

// Each marker has its own fallback, so one that cannot be written loses its stored fields but
// still shows its identifier and result.
QVariantMap markerValue(const LabMarker &marker)
{
    QVariantMap map = storedForm(marker, [] { return QVariantMap(); });
    map.insert(QStringLiteral("id"), marker.id());
    map.insert(QStringLiteral("resultWithUnit"), marker.resultWithUnit());
    return map;
}

QVariantList markerValues(const QList<LabMarker> &markers)
{
    QVariantList list;
    list.reserve(markers.size());
    for (const LabMarker &marker : markers)
        list.append(markerValue(marker));
    return list;
}

} // namespace

QVariantMap analysisValue(const MedicalAnalysis &analysis)
{
    QVariantMap map = storedForm(analysis, [] { return QVariantMap(); });
    // Replaces the stored marker list with one built from the records. It is also set when the
    // stored form failed and the map began empty, so "markers" is present either way.
    map.insert(kMarkers, markerValues(analysis.markers));
    map.insert(QStringLiteral("reviewCount"), analysis.reviewCount());
    map.insert(QStringLiteral("graphableMarkers"), markerValues(analysis.graphableMarkers()));
    map.insert(QStringLiteral("urgencyTitle"), urgency::title(analysis.urgencyLevel));
    return map;
}

// The derived fields are added to the fallback map as well, so a view can read "shownProvider" or
// "selectedAnalysis" without first checking which form it got.
QVariantMap reportValue(const HealthReport &report)
{
    QVariantMap map = storedForm(report, [&] {
        return QVariantMap{{QStringLiteral("id"), json::uuidText(report.id)},
                           {QStringLiteral("fileName"), report.fileName},
                           {QStringLiteral("status"), rawValue(report.status)}};
    });
    map.insert(QStringLiteral("sourceSummary"), report.sourceSummary());
    const auto shown = report.shownProvider();
    map.insert(QStringLiteral("shownProvider"), shown ? QVariant(rawValue(*shown)) : null());
    map.insert(QStringLiteral("isReviewed"), report.isReviewed());
    // The analyses in the form the views read (with marker identifiers), when the stored form
    // has them at all.
    if (map.contains(kAnalyses)) {
        QVariantList analyses = map.value(kAnalyses).toList();
        // Stored entries and report.analyses are paired by position, which needs toJson to keep
        // the list's order. The double bound stops at the shorter list: with three stored entries
        // and two analyses, the third entry stays in its stored form.
        for (qsizetype i = 0; i < analyses.size() && i < report.analyses.size(); ++i) {
            // toMap() returns a copy, so the changed entry has to be put back into the list, and
            // the list into the map afterwards. The other fields of the entry are kept; its
            // "analysis" alone is replaced.
            QVariantMap entry = analyses.at(i).toMap();
            entry.insert(kAnalysis, analysisValue(report.analyses.at(i).analysis));
            analyses[i] = entry;
        }
        map.insert(kAnalyses, analyses);
    }
    const auto selected = report.selectedAnalysis();
    map.insert(QStringLiteral("selectedAnalysis"), selected ? QVariant(analysisValue(*selected)) : null());
    return map;
}

QVariantMap dataSheetValue(const HealthDataSheet &sheet)
{
    QVariantMap map = storedForm(sheet, [&] {
        return QVariantMap{{QStringLiteral("id"), json::uuidText(sheet.id)},
                           {QStringLiteral("fileName"), sheet.fileName}};
    });
    // The key is missing when the identity fallback was used, and the rows are then left out.
    // Otherwise the rows are rebuilt from the sheet's records, not edited in place, so that each
    // one can ask its record for the identifier and location.
    if (map.contains(kBiomarkers)) {
        QVariantList rows;
        rows.reserve(sheet.biomarkers.size());
        for (const SheetBiomarker &row : sheet.biomarkers) {
            QVariantMap value = storedForm(row, [] { return QVariantMap(); });
            value.insert(QStringLiteral("id"), row.id());
            value.insert(QStringLiteral("sourceLocation"), row.sourceLocation());
            rows.append(value);
        }
        map.insert(kBiomarkers, rows);
    }
    return map;
}

// The fallback keeps the identifier and kind; the display name and result text are added
// afterwards in both cases, so a view still has something to show.
QVariantMap measurementValue(const ManualMeasurement &measurement)
{
    QVariantMap map = storedForm(measurement, [&] {
        return QVariantMap{{QStringLiteral("id"), json::uuidText(measurement.id)},
                           {QStringLiteral("kind"), rawValue(measurement.kind)}};
    });
    map.insert(QStringLiteral("displayName"), measurement.displayName());
    map.insert(QStringLiteral("resultText"), measurement.resultText());
    return map;
}

QVariantMap chatMessageValue(const ChatMessage &message)
{
    return {
        {QStringLiteral("id"), json::uuidText(message.id)},
        {QStringLiteral("role"), rawValue(message.role)},
        {QStringLiteral("provider"), rawValue(message.provider)},
        {QStringLiteral("text"), message.text},
        {QStringLiteral("createdAt"), message.createdAt},
    };
}

// Carries the whole report in its reportValue form beside the bare identifier, so a view can show
// the request without looking the report up.
QVariantMap analysisRequestValue(const AnalysisRequest &request)
{
    return {
        {QStringLiteral("id"), request.id()},
        {QStringLiteral("reportID"), json::uuidText(request.report.id)},
        {QStringLiteral("provider"), rawValue(request.provider)},
        {QStringLiteral("providerName"), provider::displayName(request.provider)},
        {QStringLiteral("report"), reportValue(request.report)},
    };
}

QVariantMap providerIssueValue(const ProviderAPIError &error)
{
    // Taken out first because an absent wait has to reach QML as null; a 0 would read as a wait of
    // no time.
    const auto retry = error.retryAfterSeconds();
    return {
        {QStringLiteral("id"), error.id()},
        {QStringLiteral("provider"), rawValue(error.provider())},
        {QStringLiteral("providerName"), provider::displayName(error.provider())},
        {QStringLiteral("kind"), rawValue(error.kind())},
        {QStringLiteral("title"), error.title()},
        {QStringLiteral("message"), error.errorDescription()},
        {QStringLiteral("recoveryDetail"), error.recoveryDetail()},
        {QStringLiteral("providerMessage"), error.providerMessage()},
        {QStringLiteral("requestID"), textValue(error.requestID())},
        {QStringLiteral("retryAfterSeconds"), retry ? QVariant(*retry) : null()},
        {QStringLiteral("showsBillingControls"), error.shouldShowBillingControls()},
    };
}

// When the stored form fails, the map holds the identifier alone.
QVariantMap actionValue(const HealthAction &action)
{
    QVariantMap map = storedForm(action, [] { return QVariantMap(); });
    map.insert(QStringLiteral("id"), action.id());
    return map;
}

// --- derived workspace values -----------------------------------------------------------------

namespace {

using ItemCase = ReviewItemKind::Case;
using DestinationCase = WorkspaceSearchDestination::Case;

// The names a view sees in "kind", used both for writing and for reading. A case without a row
// here would be written as an empty name and then refused by reviewItemFrom, so a new case needs a
// row here as well as a branch in that function's switch.
const std::pair<ItemCase, const char *> itemCaseNames[] = {
    {ItemCase::scanReport, "scanReport"},         {ItemCase::retryScan, "retryScan"},
    {ItemCase::retryAnalysis, "retryAnalysis"},   {ItemCase::verifyAnalysis, "verifyAnalysis"},
    {ItemCase::reviewDataSheet, "reviewDataSheet"}, {ItemCase::restoreVault, "restoreVault"},
    {ItemCase::finishProfile, "finishProfile"},     {ItemCase::checkValues, "checkValues"},
};

const std::pair<DestinationCase, const char *> destinationCaseNames[] = {
    {DestinationCase::section, "section"},
    {DestinationCase::report, "report"},
    {DestinationCase::dataSheet, "dataSheet"},
    {DestinationCase::measurement, "measurement"},
};

// Gives the name in the first row with this case, or an empty string when the table has none.
template<typename Case, size_t N>
QString caseName(const std::pair<Case, const char *> (&names)[N], Case value)
{
    for (const auto &[known, name] : names)
        if (known == value)
            return QString::fromLatin1(name);
    return {};
}

// The reverse lookup. The comparison is exact, letter case included, so "ScanReport" finds nothing
// while "scanReport" does.
template<typename Case, size_t N>
std::optional<Case> caseNamed(const std::pair<Case, const char *> (&names)[N], const QString &text)
{
    for (const auto &[known, name] : names)
        if (text == QLatin1String(name))
            return known;
    return std::nullopt;
}

// Wraps the view enumeration, not a bare integer, so the value has the type that views know as
// AppModel.Section.
QVariant sectionValue(OrvuSection section)
{
    return QVariant::fromValue(AppModel::toView(section));
}

// Reads a section by its position, which works because the view and model lists have the same
// order. The range check comes before the cast: -1 or a number equal to the count of cases gives
// none, never an OrvuSection outside the list.
std::optional<OrvuSection> sectionFrom(const QVariant &value)
{
    bool ok = false;
    const int index = value.toInt(&ok);
    if (!ok || index < 0 || index >= int(RawValues<OrvuSection>::cases.size()))
        return std::nullopt;
    return OrvuSection(index);
}

QVariantList actionValues(const QList<HealthAction> &actions)
{
    QVariantList list;
    list.reserve(actions.size());
    for (const HealthAction &action : actions)
        list.append(actionValue(action));
    return list;
}

} // namespace

// Writes a report's or a data sheet's identifier under the one key "recordID"; "kind" tells the
// reader which of the two it is. The count goes out as a double, the number type of JavaScript.
QVariantMap reviewItemValue(const ReviewItem &item)
{
    const ReviewItemKind &kind = item.kind;
    std::optional<QUuid> record = kind.reportID();
    if (!record)
        record = kind.dataSheetID();
    const auto provider = kind.provider();
    return {
        {QStringLiteral("id"), item.id},
        {QStringLiteral("priority"), reviewpriority::rawValue(item.priority)},
        {QStringLiteral("title"), item.title},
        {QStringLiteral("detail"), item.detail},
        {QStringLiteral("actionTitle"), item.actionTitle},
        {QStringLiteral("kind"), caseName(itemCaseNames, kind.kind())},
        {QStringLiteral("recordID"), idValue(record)},
        {QStringLiteral("provider"), provider ? QVariant(rawValue(*provider)) : null()},
        {QStringLiteral("values"), double(item.values)},
    };
}

std::optional<ReviewItem> reviewItemFrom(const QVariantMap &map)
{
    const auto kindCase = caseNamed(itemCaseNames, map.value(QStringLiteral("kind")).toString());
    // The flag tells a priority of 0 from one that did not read. toLongLong() gives 0 on failure
    // too, so without the flag a map lacking a priority would be taken as blocking, the most
    // urgent one.
    bool priorityRead = false;
    const qint64 priorityRaw = map.value(QStringLiteral("priority")).toLongLong(&priorityRead);
    const auto priority = priorityRead ? reviewpriority::fromRawValue(priorityRaw) : std::nullopt;
    if (!kindCase || !priority)
        return std::nullopt;

    // Parsed once for all cases and allowed to be absent, since restoreVault and finishProfile
    // need no record. The cases that do need one leave kind empty without it.
    const auto record = parseID(map.value(QStringLiteral("recordID")).toString());
    std::optional<ReviewItemKind> kind;
    switch (*kindCase) {
    case ItemCase::scanReport:
        if (record)
            kind = ReviewItemKind::scanReport(*record);
        break;
    case ItemCase::retryScan:
        if (record)
            kind = ReviewItemKind::retryScan(*record);
        break;
    case ItemCase::retryAnalysis:
        if (record)
            kind = ReviewItemKind::retryAnalysis(*record);
        break;
    case ItemCase::verifyAnalysis:
        // The one case that needs two parts: the record and a provider whose raw value is known.
        // If either is missing, kind stays empty and the item is refused below.
        if (const auto provider = fromRawValue<AIProvider>(map.value(QStringLiteral("provider")).toString());
            record && provider)
            kind = ReviewItemKind::verifyAnalysis(*record, *provider);
        break;
    case ItemCase::reviewDataSheet:
        if (record)
            kind = ReviewItemKind::reviewDataSheet(*record);
        break;
    case ItemCase::restoreVault:
        kind = ReviewItemKind::restoreVault();
        break;
    case ItemCase::finishProfile:
        kind = ReviewItemKind::finishProfile();
        break;
    case ItemCase::checkValues:
        if (record)
            kind = ReviewItemKind::checkValues(*record);
        break;
    }
    if (!kind)
        return std::nullopt;

    // From here on nothing can fail: a missing text reads as empty and a missing count as 0,
    // because the kind, the priority and the identifiers alone decide whether an item exists.
    ReviewItem item;
    item.id = map.value(QStringLiteral("id")).toString();
    item.priority = *priority;
    item.title = map.value(QStringLiteral("title")).toString();
    item.detail = map.value(QStringLiteral("detail")).toString();
    item.actionTitle = map.value(QStringLiteral("actionTitle")).toString();
    item.kind = *kind;
    // Undoes the conversion to double in reviewItemValue. Whole numbers up to 2 to the power of 53
    // survive the round trip exactly.
    item.values = qint64(map.value(QStringLiteral("values")).toDouble());
    return item;
}

// The nested item has the form reviewItemFrom reads, so a view can hand it back unchanged.
QVariantMap nextBestActionValue(const NextBestAction &action)
{
    return {
        {QStringLiteral("eyebrow"), action.eyebrow},
        {QStringLiteral("title"), action.title},
        {QStringLiteral("detail"), action.detail},
        {QStringLiteral("actionTitle"), action.actionTitle},
        {QStringLiteral("reviewItem"), action.reviewItem ? QVariant(reviewItemValue(*action.reviewItem)) : null()},
        {QStringLiteral("destination"), sectionValue(action.destination)},
    };
}

// Both "section" and "recordID" are written for every hit, with null for one the destination does
// not have. searchResultFrom picks the one to read by "kind".
QVariantMap searchResultValue(const WorkspaceSearchResult &result)
{
    const WorkspaceSearchDestination &destination = result.destination;
    const auto section = destination.sectionValue();
    return {
        {QStringLiteral("id"), result.id},
        {QStringLiteral("title"), result.title},
        {QStringLiteral("detail"), result.detail},
        {QStringLiteral("symbol"), result.symbol},
        {QStringLiteral("destination"),
         QVariantMap{{QStringLiteral("kind"), caseName(destinationCaseNames, destination.kind())},
                     {QStringLiteral("section"), section ? sectionValue(*section) : null()},
                     {QStringLiteral("recordID"), idValue(destination.recordID())}}},
    };
}

std::optional<WorkspaceSearchResult> searchResultFrom(const QVariantMap &map)
{
    const QVariantMap destinationMap = map.value(QStringLiteral("destination")).toMap();
    const auto kind = caseNamed(destinationCaseNames, destinationMap.value(QStringLiteral("kind")).toString());
    if (!kind)
        return std::nullopt;
    std::optional<WorkspaceSearchDestination> destination;
    // A section hit is read by position and the other kinds by identifier, so a "recordID" in a
    // section hit is ignored, as is a "section" in a record hit.
    if (*kind == DestinationCase::section) {
        if (const auto section = sectionFrom(destinationMap.value(QStringLiteral("section"))))
            destination = WorkspaceSearchDestination::section(*section);
    } else if (const auto id = parseID(destinationMap.value(QStringLiteral("recordID")).toString())) {
        switch (*kind) {
        case DestinationCase::report:
            destination = WorkspaceSearchDestination::report(*id);
            break;
        case DestinationCase::dataSheet:
            destination = WorkspaceSearchDestination::dataSheet(*id);
            break;
        case DestinationCase::measurement:
            destination = WorkspaceSearchDestination::measurement(*id);
            break;
        // Handled by the branch above; listed here so that the switch names all four kinds of the
        // table.
        case DestinationCase::section:
            break;
        }
    }
    // Still empty when the section was out of range or the identifier did not read. A hit that
    // leads nowhere is refused whole, while missing texts below are accepted as empty.
    if (!destination)
        return std::nullopt;

    WorkspaceSearchResult result;
    result.id = map.value(QStringLiteral("id")).toString();
    result.title = map.value(QStringLiteral("title")).toString();
    result.detail = map.value(QStringLiteral("detail")).toString();
    result.symbol = map.value(QStringLiteral("symbol")).toString();
    result.destination = *destination;
    return result;
}

// Actions go through actionValues, so each keeps its identifier even if its stored form cannot be
// written.
QVariantMap dashboardValue(const DashboardSnapshot &snapshot)
{
    return {
        {QStringLiteral("workflowScore"), snapshot.workflowScore},
        {QStringLiteral("needsAttention"), snapshot.needsAttention},
        {QStringLiteral("changedMarker"), textValue(snapshot.changedMarker)},
        {QStringLiteral("changeDetail"), snapshot.changeDetail},
        {QStringLiteral("risingCount"), snapshot.risingCount},
        {QStringLiteral("fallingCount"), snapshot.fallingCount},
        {QStringLiteral("unchangedCount"), snapshot.unchangedCount},
        {QStringLiteral("pendingActions"), actionValues(snapshot.pendingActions)},
        {QStringLiteral("nutritionActions"), actionValues(snapshot.nutritionActions)},
        {QStringLiteral("trainingActions"), actionValues(snapshot.trainingActions)},
    };
}

QVariantMap timelineEventValue(const HealthTimelineEvent &event)
{
    return {
        {QStringLiteral("id"), event.id},
        {QStringLiteral("date"), event.date},
        {QStringLiteral("kind"), rawValue(event.kind)},
        {QStringLiteral("title"), event.title},
        {QStringLiteral("detail"), event.detail},
    };
}

} // namespace orvu::app::view

namespace orvu::app::view {

// Unlike the other readers, this one never refuses a map. An unreadable identifier gives a null
// UUID, a missing value or page gives 0 and unreadable date text gives an invalid date, so callers
// have to check what they depend on.
HistoryPoint historyPointFrom(const QVariantMap &map)
{
    // Covers the ways "nothing" can arrive: a missing key or undefined as an invalid variant, and
    // JavaScript's null as a null pointer value.
    const auto isAbsent = [](const QVariant &value) {
        return !value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr;
    };
    HistoryPoint point;
    point.reportID = json::parseUuid(map.value(QStringLiteral("reportID")).toString());
    point.reportName = map.value(QStringLiteral("reportName")).toString();
    const QVariant date = map.value(QStringLiteral("date"));
    // A date value is taken directly, keeping its time spec. Anything else is read as ISO 8601
    // text, with or without milliseconds.
    point.date = date.typeId() == QMetaType::QDateTime ? date.toDateTime()
                                                        : QDateTime::fromString(date.toString(), Qt::ISODateWithMs);
    point.markerName = map.value(QStringLiteral("markerName")).toString();
    point.value = map.value(QStringLiteral("value")).toDouble();
    point.resultText = map.value(QStringLiteral("resultText")).toString();
    point.unit = map.value(QStringLiteral("unit")).toString();
    point.sourceID = map.value(QStringLiteral("sourceID")).toString();
    point.sourcePage = map.value(QStringLiteral("sourcePage")).toLongLong();
    const QVariant column = map.value(QStringLiteral("sourceColumn"));
    // Without this test an absent column would convert to 0 and look like a real column number.
    if (!isAbsent(column))
        point.sourceColumn = column.toLongLong();
    return point;
}

// Gives one point for each entry, in the same order. An entry that is not a map becomes a point
// with empty fields, so positions still match the view's list.
QList<HistoryPoint> historyPointsFrom(const QVariantList &list)
{
    QList<HistoryPoint> points;
    points.reserve(list.size());
    for (const QVariant &item : list)
        points.append(historyPointFrom(item.toMap()));
    return points;
}

} // namespace orvu::app::view
