/*
 * Turns workspace records into the values that list-model roles hand to the views.
 * KeyedRecordModel in the header owns the rows and calls the static value(), roleNames() and
 * keyText() of its Traits struct, so this code keeps no state and works out each answer from the
 * record it is given. A role takes three matching parts: an enumerator, an answer in value() and a
 * name in roleNames(). Where a role can be null, view::null() stands for the missing value,
 * whereas a role that value() does not know gives an invalid QVariant. MarkerRow::rows and
 * SystemRow::rows act earlier, when setMarkers or setSystems fills a model, and give repeated
 * entries keys of their own.
 */
#include "app/WorkspaceModels.h"

#include "app/AppModel.h"
#include "app/ViewValues.h"
#include "insights/LocalValues.h"
#include "model/Json.h"
#include "model/RawEnum.h"

namespace orvu::app {

namespace {

// Works for any enumeration that has a rawValue overload. The explicit QVariant gives both
// branches of the conditional a common type, and the optional is dereferenced only once it is
// known to hold a value.
template<typename E>
QVariant optionalRaw(const std::optional<E> &value)
{
    return value ? QVariant(rawValue(*value)) : view::null();
}

// Raw values of a provider set in provider order.
QStringList providerRaws(const QSet<AIProvider> &providers)
{
    // Walks the enumeration rather than the set, because QSet iterates in no defined order. Two
    // sets with the same members therefore give equal lists, and an empty set gives an empty list.
    QStringList list;
    for (AIProvider provider : allCases<AIProvider>())
        if (providers.contains(provider))
            list.append(rawValue(provider));
    return list;
}

} // namespace

// --- reports -------------------------------------------------------------------------------------

QString ReportRoles::keyText(const HealthReport &report) { return json::uuidText(report.id); }

namespace {
// More report roles, after the listed ones: hasShownAnalysis (the analysis the report shows
// exists: its selected provider's, or with none selected the first one's), localOCRPageCount
// (the pages the local scan recognised, 0 without a scan), localScanDated (the local scan found
// a report date) and localMarkedCount (its values marked for review).
constexpr int hasShownAnalysisRole = ReportRoles::LocalMarkerCountRole + 1;
// These roles count on from the last enumerator of Role. With Qt::UserRole at 256,
// LocalMarkerCountRole is 278 and the four roles here are 279 to 282. An enumerator appended after
// LocalMarkerCountRole would also become 279 and clash with hasShownAnalysisRole, so the offsets
// must start from whichever enumerator is last.
constexpr int localOCRPageCountRole = ReportRoles::LocalMarkerCountRole + 2;
constexpr int localScanDatedRole = ReportRoles::LocalMarkerCountRole + 3;
constexpr int localMarkedCountRole = ReportRoles::LocalMarkerCountRole + 4;
} // namespace

// Answers in two stages: the switch returns for every enumerator of Role, and the roles defined
// above, which are not enumerators, fall past it to the comparisons below.
QVariant ReportRoles::value(const HealthReport &report, int role)
{
    switch (Role(role)) {
    case IdRole: return json::uuidText(report.id);
    case FileNameRole: return report.fileName;
    case ImportedAtRole: return report.importedAt;
    case PageCountRole: return report.pageCount;
    case ByteCountRole: return report.byteCount;
    case SourceKindRole: return rawValue(report.sourceKind);
    case StatusRole: return rawValue(report.status);
    case SelectedProviderRole: return optionalRaw(report.selectedProvider);
    case VerifiedProvidersRole: return providerRaws(report.verifiedProviders);
    // Follows the stored order of the analyses and keeps any repeats, unlike
    // VerifiedProvidersRole, which providerRaws puts in enumeration order.
    case AnalysisProvidersRole: {
        QStringList list;
        for (const ProviderAnalysis &entry : report.analyses)
            list.append(rawValue(entry.provider));
        return list;
    }
    case HasAnalysisRole: return !report.analyses.isEmpty();
    case LocalScanErrorRole: return view::textValue(report.localScanError);
    case ErrorMessageRole: return view::textValue(report.errorMessage);
    case SourceSummaryRole: return report.sourceSummary();
    case ShownProviderRole: return optionalRaw(report.shownProvider());
    case IsReviewedRole: return report.isReviewed();
    // Trimming only decides whether the analysis has a date at all; the text itself is returned
    // untrimmed. A date of two spaces thus falls through to the local scan's text, while " May 2"
    // is returned with its leading space. Without a scan the answer is an empty string, not null.
    case ReportDateRole: {
        const auto analysis = report.selectedAnalysis();
        if (analysis && !analysis->reportDate.trimmed().isEmpty())
            return analysis->reportDate;
        return report.localScan ? report.localScan->reportDateText : QString();
    }
    // 0 stands both for no shown analysis and for one without markers; hasShownAnalysis tells the
    // two apart. ReviewCountRole works the same way.
    case MarkerCountRole: {
        const auto analysis = report.selectedAnalysis();
        return analysis ? int(analysis->markers.size()) : 0;
    }
    case ReviewCountRole: {
        const auto analysis = report.selectedAnalysis();
        return analysis ? analysis->reviewCount() : 0;
    }
    // Null rather than a default level, so that a report without a shown analysis cannot be taken
    // for one that was given a level.
    case UrgencyLevelRole: {
        const auto analysis = report.selectedAnalysis();
        return analysis ? QVariant(rawValue(analysis->urgencyLevel)) : view::null();
    }
    case HasLocalScanRole: return report.localScan.has_value();
    // Counted afresh by localvalues::of on each read, as is localMarkedCount below, so both
    // numbers come from the same calculation and neither is stored on the report.
    case LocalMarkerCountRole: return int(localvalues::of(report).values);
    }
    // Can differ from hasAnalysis, which asks for any analysis at all: with one provider selected
    // and only another provider's analysis stored, hasAnalysis is true and this is false.
    if (role == hasShownAnalysisRole)
        return report.selectedAnalysis().has_value();
    if (role == localOCRPageCountRole)
        return report.localScan ? int(report.localScan->usedOCRPages.size()) : 0;
    // Tests the scan's parsed date, not the reportDateText that ReportDateRole falls back to;
    // these are separate fields. The check for a scan comes first because the optional may be
    // empty.
    if (role == localScanDatedRole)
        return report.localScan && report.localScan->reportDate.has_value();
    if (role == localMarkedCountRole)
        return int(localvalues::of(report).marked);
    // Reached by roles that have no answer here, for example Qt::DisplayRole, which is 0.
    return QVariant();
}

// Names through which views reach the roles. The four roles outside the enumeration must be listed
// too: value() would still answer them by number, but a delegate could not read them by name.
QHash<int, QByteArray> ReportRoles::roleNames()
{
    return {
        {IdRole, "id"}, {FileNameRole, "fileName"}, {ImportedAtRole, "importedAt"}, {PageCountRole, "pageCount"},
        {ByteCountRole, "byteCount"}, {SourceKindRole, "sourceKind"}, {StatusRole, "status"},
        {SelectedProviderRole, "selectedProvider"}, {VerifiedProvidersRole, "verifiedProviders"},
        {AnalysisProvidersRole, "analysisProviders"}, {HasAnalysisRole, "hasAnalysis"},
        {LocalScanErrorRole, "localScanError"}, {ErrorMessageRole, "errorMessage"},
        {SourceSummaryRole, "sourceSummary"}, {ShownProviderRole, "shownProvider"}, {IsReviewedRole, "isReviewed"},
        {ReportDateRole, "reportDate"}, {MarkerCountRole, "markerCount"}, {ReviewCountRole, "reviewCount"},
        {UrgencyLevelRole, "urgencyLevel"}, {HasLocalScanRole, "hasLocalScan"},
        {LocalMarkerCountRole, "localMarkerCount"}, {hasShownAnalysisRole, "hasShownAnalysis"},
        {localOCRPageCountRole, "localOCRPageCount"}, {localScanDatedRole, "localScanDated"},
        {localMarkedCountRole, "localMarkedCount"},
    };
}

// --- data sheets ---------------------------------------------------------------------------------

QString DataSheetRoles::keyText(const HealthDataSheet &sheet) { return json::uuidText(sheet.id); }

// Reads the sheet as it stands; the texts for rows read, left out and skipped are built on every
// read by the record's own functions.
QVariant DataSheetRoles::value(const HealthDataSheet &sheet, int role)
{
    switch (Role(role)) {
    case IdRole: return json::uuidText(sheet.id);
    case FileNameRole: return sheet.fileName;
    case ImportedAtRole: return sheet.importedAt;
    case ByteCountRole: return sheet.byteCount;
    case KindRole: return rawValue(sheet.kind);
    case IsReviewedRole: return sheet.isReviewed;
    case ReviewedAtRole: return sheet.reviewedAt ? QVariant(*sheet.reviewedAt) : view::null();
    case BiomarkerCountRole: return int(sheet.biomarkers.size());
    // An absent count becomes 0. The double carries whole numbers exactly up to 2^53, well past
    // the range of int, and arrives in QML as an ordinary number.
    case FoundValueCountRole: return double(sheet.foundValueCount.value_or(0));
    case RowsReadRole: return sheet.rowsReadText();
    // join puts the separator only between entries: three sentences get two "; ", one gets none,
    // and an empty list gives an empty string.
    case LeftOutRole: {
        QStringList sentences;
        for (const LeftOutRows &rows : sheet.leftOutRows)
            sentences << rows.text();
        return sentences.join(QStringLiteral("; "));
    }
    case SkippedSheetsRole: {
        QStringList sentences;
        for (const SkippedSheet &skipped : sheet.skippedSheets)
            sentences << skipped.text();
        return sentences.join(QStringLiteral("; "));
    }
    }
    // The switch has no default label, so compilers that warn about unhandled enumerators can
    // point out a role added to the enumeration without a case.
    return QVariant();
}

QHash<int, QByteArray> DataSheetRoles::roleNames()
{
    return {
        {IdRole, "id"}, {FileNameRole, "fileName"}, {ImportedAtRole, "importedAt"}, {ByteCountRole, "byteCount"},
        {KindRole, "kind"}, {IsReviewedRole, "isReviewed"}, {ReviewedAtRole, "reviewedAt"},
        {BiomarkerCountRole, "biomarkerCount"}, {FoundValueCountRole, "foundValueCount"},
        {RowsReadRole, "rowsRead"}, {LeftOutRole, "leftOut"}, {SkippedSheetsRole, "skippedSheets"},
    };
}

// --- measurements --------------------------------------------------------------------------------

QString MeasurementRoles::keyText(const ManualMeasurement &measurement) { return json::uuidText(measurement.id); }

QVariant MeasurementRoles::value(const ManualMeasurement &measurement, int role)
{
    switch (Role(role)) {
    case IdRole: return json::uuidText(measurement.id);
    case KindRole: return rawValue(measurement.kind);
    case NameRole: return measurement.name;
    case ValueRole: return measurement.value;
    // Null keeps a measurement without a second value apart from one whose second value is 0.
    case SecondaryValueRole:
        return measurement.secondaryValue ? QVariant(*measurement.secondaryValue) : view::null();
    case UnitRole: return measurement.unit;
    case ObservedAtRole: return measurement.observedAt;
    case NoteRole: return measurement.note;
    case CreatedAtRole: return measurement.createdAt;
    case DisplayNameRole: return measurement.displayName();
    case ResultTextRole: return measurement.resultText();
    }
    return QVariant();
}

QHash<int, QByteArray> MeasurementRoles::roleNames()
{
    return {
        {IdRole, "id"}, {KindRole, "kind"}, {NameRole, "name"}, {ValueRole, "value"},
        {SecondaryValueRole, "secondaryValue"}, {UnitRole, "unit"}, {ObservedAtRole, "observedAt"},
        {NoteRole, "note"}, {CreatedAtRole, "createdAt"}, {DisplayNameRole, "displayName"},
        {ResultTextRole, "resultText"},
    };
}

// --- review inbox --------------------------------------------------------------------------------

QVariant ReviewItemRoles::value(const ReviewItem &item, int role)
{
    // Unlike the other models, this one has no case for each role. It builds the whole map and
    // looks up the role's own name in it: TitleRole becomes "title", which is then the key read
    // from the map. ItemRole is answered first because it is the map itself, not an entry in it. A
    // name that the map lacks gives an invalid QVariant.
    const QVariantMap map = view::reviewItemValue(item);
    if (role == ItemRole)
        return map;
    return map.value(QString::fromLatin1(roleNames().value(role)));
}

// Doubles as the lookup table of value(), so each name except "item" must match a key that
// view::reviewItemValue writes. Renaming one here alone would leave that role without a value.
QHash<int, QByteArray> ReviewItemRoles::roleNames()
{
    return {
        {IdRole, "id"}, {PriorityRole, "priority"}, {TitleRole, "title"}, {DetailRole, "detail"},
        {ActionTitleRole, "actionTitle"}, {KindRole, "kind"}, {RecordIDRole, "recordID"},
        {ProviderRole, "provider"}, {ItemRole, "item"}, {ValuesRole, "values"},
    };
}

// --- chat transcript -----------------------------------------------------------------------------

QString ChatMessageRoles::keyText(const ChatMessage &message) { return json::uuidText(message.id); }

// RoleRole is the author side of the message, as raw text; the parameter role is the model role
// being asked for.
QVariant ChatMessageRoles::value(const ChatMessage &message, int role)
{
    switch (Role(role)) {
    case IdRole: return json::uuidText(message.id);
    case RoleRole: return rawValue(message.role);
    case ProviderRole: return rawValue(message.provider);
    case TextRole: return message.text;
    case CreatedAtRole: return message.createdAt;
    }
    return QVariant();
}

QHash<int, QByteArray> ChatMessageRoles::roleNames()
{
    return {
        {IdRole, "id"}, {RoleRole, "role"}, {ProviderRole, "provider"}, {TextRole, "text"},
        {CreatedAtRole, "createdAt"},
    };
}

// --- markers -------------------------------------------------------------------------------------

QList<MarkerRow> MarkerRow::rows(const QList<LabMarker> &markers)
{
    // Keys must differ within the list because the model identifies its rows by them. Markers with
    // identifiers A, B, A, A get the keys A, B, A#2, A#3.
    QList<MarkerRow> rows;
    rows.reserve(markers.size());
    QHash<QString, int> seen;
    for (const LabMarker &marker : markers) {
        const QString id = marker.id();
        // operator[] inserts 0 for an identifier not met before, so the first occurrence counts as
        // 1 and keeps the plain identifier. The number depends on order: if the first of two equal
        // markers is removed, the next call gives the other one the plain key.
        const int occurrence = ++seen[id];
        rows.append({occurrence == 1 ? id : id + QLatin1Char('#') + QString::number(occurrence), marker});
    }
    return rows;
}

// Same numbering as MarkerRow::rows, applied to the system's identifier: two systems called
// "Heart" become "Heart" and "Heart#2", in stored order.
QList<SystemRow> SystemRow::rows(const QList<SystemInsight> &systems)
{
    QList<SystemRow> rows;
    rows.reserve(systems.size());
    QHash<QString, int> seen;
    for (const SystemInsight &system : systems) {
        const int occurrence = ++seen[system.id()];
        rows.append({occurrence == 1 ? system.id() : system.id() + QLatin1Char('#') + QString::number(occurrence),
                     system});
    }
    return rows;
}

// IdRole gives the row key, suffix included, whereas MarkerRoles keeps the identifier and the key
// in separate roles.
QVariant SystemRoles::value(const SystemRow &row, int role)
{
    switch (Role(role)) {
    case IdRole: return row.key;
    case NameRole: return row.system.name;
    case StatusRole: return row.system.status;
    case SummaryRole: return row.system.summary;
    case MarkerNamesRole: return row.system.markerNames;
    }
    return QVariant();
}

QHash<int, QByteArray> SystemRoles::roleNames()
{
    return {{IdRole, "id"}, {NameRole, "name"}, {StatusRole, "status"}, {SummaryRole, "summary"},
            {MarkerNamesRole, "markerNames"}};
}

// IdRole can be the same for two rows, because it leaves out the "#2" suffix; code that needs one
// particular row must use KeyRole.
QVariant MarkerRoles::value(const MarkerRow &row, int role)
{
    const LabMarker &marker = row.marker;
    switch (Role(role)) {
    case IdRole: return marker.id();
    case NameRole: return marker.name;
    case ResultTextRole: return marker.resultText;
    // hasNumericValue decides whether the number means anything, so it must be tested before
    // numericValue is passed on; otherwise a marker without a number would show whatever the field
    // holds.
    case NumericValueRole: return marker.hasNumericValue ? QVariant(marker.numericValue) : view::null();
    case UnitRole: return marker.unit;
    case ReferenceTextRole: return marker.referenceText;
    // Both bounds hang on the one flag, so low and high are either both given or both null.
    case ReferenceLowRole: return marker.hasReferenceBounds ? QVariant(marker.referenceLow) : view::null();
    case ReferenceHighRole: return marker.hasReferenceBounds ? QVariant(marker.referenceHigh) : view::null();
    case LaboratoryFlagRole: return marker.laboratoryFlag;
    case InterpretedFlagRole: return rawValue(marker.interpretedFlag);
    case ExplanationRole: return marker.explanation;
    case ConfidenceRole: return marker.confidence;
    case SourcePageRole: return marker.sourcePage;
    case ResultWithUnitRole: return marker.resultWithUnit();
    case IsGraphableRole: return marker.isGraphable();
    case KeyRole: return row.key;
    }
    return QVariant();
}

QHash<int, QByteArray> MarkerRoles::roleNames()
{
    return {
        {IdRole, "id"}, {NameRole, "name"}, {ResultTextRole, "resultText"}, {NumericValueRole, "numericValue"},
        {UnitRole, "unit"}, {ReferenceTextRole, "referenceText"}, {ReferenceLowRole, "referenceLow"},
        {ReferenceHighRole, "referenceHigh"}, {LaboratoryFlagRole, "laboratoryFlag"},
        {InterpretedFlagRole, "interpretedFlag"}, {ExplanationRole, "explanation"}, {ConfidenceRole, "confidence"},
        {SourcePageRole, "sourcePage"}, {ResultWithUnitRole, "resultWithUnit"}, {IsGraphableRole, "isGraphable"}, {KeyRole, "key"},
    };
}

// --- providers -----------------------------------------------------------------------------------

QString ProviderRoles::keyText(const ProviderRow &row) { return rawValue(row.provider); }

// The provider appears twice, in two forms: IdRole is the raw text that keyText also gives, and
// ProviderRole is the value that AppModel::toView makes for QML. The name and the local flag are
// derived from the provider, the rest is read from the row.
QVariant ProviderRoles::value(const ProviderRow &row, int role)
{
    switch (Role(role)) {
    case IdRole: return rawValue(row.provider);
    case ProviderRole: return QVariant::fromValue(AppModel::toView(row.provider));
    case DisplayNameRole: return provider::displayName(row.provider);
    case IsLocalRole: return provider::isLocal(row.provider);
    case IsConnectedRole: return row.isConnected;
    case HasSavedCredentialRole: return row.hasSavedCredential;
    case IsConnectingRole: return row.isConnecting;
    case IsDiscoveringRole: return row.isDiscovering;
    case EndpointRole: return row.endpoint;
    case ModelNameRole: return row.model;
    case IsRemoteLocalModelRole: return row.isRemoteLocalModel;
    // Each option becomes a map because QML can read its entries as properties; "name" and
    // "isRemote" are therefore part of what views rely on. No discovered models gives an empty
    // list, not null.
    case DiscoveredModelsRole: {
        QVariantList list;
        for (const LocalModelOption &option : row.discoveredModels)
            list.append(QVariantMap{{QStringLiteral("name"), option.name}, {QStringLiteral("isRemote"), option.isRemote}});
        return list;
    }
    }
    return QVariant();
}

// The row's model field is exposed as "modelName"; Qt Quick already gives delegates an object
// called model, which a role of that name would clash with.
QHash<int, QByteArray> ProviderRoles::roleNames()
{
    return {
        {IdRole, "id"}, {ProviderRole, "provider"}, {DisplayNameRole, "displayName"}, {IsLocalRole, "isLocal"},
        {IsConnectedRole, "isConnected"}, {HasSavedCredentialRole, "hasSavedCredential"},
        {IsConnectingRole, "isConnecting"}, {IsDiscoveringRole, "isDiscovering"}, {EndpointRole, "endpoint"},
        {ModelNameRole, "modelName"}, {IsRemoteLocalModelRole, "isRemoteLocalModel"},
        {DiscoveredModelsRole, "discoveredModels"},
    };
}

} // namespace orvu::app
