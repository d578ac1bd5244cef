#pragma once

// The coordinator's record lists as id-keyed list models (AppModel exposes each as a CONSTANT
// property; the coordinator is their only writer). Every model has the property `count` and the
// invokable `indexOf(id)`; its roles are listed on the class. Identifiers are upper-case UUID
// text, enumerations raw values ("ready", "claude"), optionals null, dates date values.

#include "app/RecordListModel.h"
#include "model/DataSheet.h"
#include "model/HealthReport.h"
#include "model/Measurement.h"
#include "model/RequestValues.h"
#include "model/WorkspaceValues.h"

namespace orvu::app {

// The typed part shared by the models: the rows, the whole-list write point and the role
// plumbing. `Traits` gives key(record), keyText(record), value(record, role) and roleNames().
template<typename T, typename Traits>
class KeyedRecordModel : public RecordListModel
{
public:
    using RecordListModel::RecordListModel;

    // Replaces the rows with `records` (see RecordListModel for the signals).
    void setRecords(QList<T> records) { replaceRows(m_rows, std::move(records), &Traits::key, &Traits::value); }
    const QList<T> &records() const { return m_rows; }

protected:
    qsizetype rowTotal() const override { return m_rows.size(); }
    QVariant roleValue(qsizetype row, int role) const override { return Traits::value(m_rows.at(row), role); }
    QHash<int, QByteArray> roles() const override { return Traits::roleNames(); }
    QString keyText(qsizetype row) const override { return Traits::keyText(m_rows.at(row)); }

private:
    QList<T> m_rows;
};

// A model declares its base as ORVU_KEYED_RECORD_MODEL(T, Traits). moc, and the QML type
// registrar that reads its output, cannot name a template base; they see RecordListModel, which is
// the base meta-object either way (the template adds none). So tools such as qmllint know every
// model as a list model with `count` and `indexOf`.
#ifdef Q_MOC_RUN
#define ORVU_KEYED_RECORD_MODEL(T, Traits) orvu::app::RecordListModel
#else
#define ORVU_KEYED_RECORD_MODEL(T, Traits) KeyedRecordModel<T, Traits>
#endif

struct ReportRoles
{
    enum Role {
        IdRole = Qt::UserRole + 1, FileNameRole, ImportedAtRole, PageCountRole, ByteCountRole,
        SourceKindRole, StatusRole, SelectedProviderRole, VerifiedProvidersRole, AnalysisProvidersRole,
        HasAnalysisRole, LocalScanErrorRole, ErrorMessageRole, SourceSummaryRole, ShownProviderRole,
        IsReviewedRole, ReportDateRole, MarkerCountRole, ReviewCountRole, UrgencyLevelRole,
        HasLocalScanRole, LocalMarkerCountRole,
    };
    static QUuid key(const HealthReport &report) { return report.id; }
    static QString keyText(const HealthReport &report);
    static QVariant value(const HealthReport &report, int role);
    static QHash<int, QByteArray> roleNames();
};

// The records, newest import first. Roles:
//   id, fileName, importedAt, pageCount, byteCount, sourceKind ("pdf", "image", "markdown",
//   "text"), status ("ready", "analyzing", "analyzed", "failed"),
//   selectedProvider (raw or null), verifiedProviders (raw values, provider order),
//   analysisProviders (raw values of the analyses, stored order), hasAnalysis, localScanError
//   (or null), errorMessage (or null), sourceSummary ("12 pages"), shownProvider (raw or null),
//   isReviewed, and of the shown analysis: reportDate (its text, else the local scan's, else
//   empty), markerCount, reviewCount, urgencyLevel (raw or null); hasLocalScan and
//   localMarkerCount (the local scan's values, a value repeated on another page once, as
//   localvalues counts them; 0 without a scan).
class ReportListModel : public ORVU_KEYED_RECORD_MODEL(HealthReport, ReportRoles)
{
    Q_OBJECT
public:
    using KeyedRecordModel::KeyedRecordModel;
};

struct DataSheetRoles
{
    enum Role {
        IdRole = Qt::UserRole + 1, FileNameRole, ImportedAtRole, ByteCountRole, KindRole, IsReviewedRole,
        ReviewedAtRole, BiomarkerCountRole, FoundValueCountRole, RowsReadRole, LeftOutRole, SkippedSheetsRole,
    };
    static QUuid key(const HealthDataSheet &sheet) { return sheet.id; }
    static QString keyText(const HealthDataSheet &sheet);
    static QVariant value(const HealthDataSheet &sheet, int role);
    static QHash<int, QByteArray> roleNames();
};

// Imported data sheets, newest first. Roles:
//   id, fileName, importedAt, byteCount, kind ("csv", "tsv", "json", "xlsx"), isReviewed,
//   reviewedAt (or null), biomarkerCount (the detected rows), foundValueCount (the values the
//   sheet held when only the first were kept, else 0), rowsRead ("20,000 of 21,700 rows read" when
//   some rows were not read, else empty), leftOut (the data rows that gave no value, a sentence
//   for each reason joined by "; ": "205 text rows left out: answers without a number"; empty when
//   none), skippedSheets (the worksheets that gave nothing: "Sheet “Soln” skipped: it repeats
//   sheet “Data” (the same dates, names and values)", joined by "; "; empty when none).
class DataSheetListModel : public ORVU_KEYED_RECORD_MODEL(HealthDataSheet, DataSheetRoles)
{
    Q_OBJECT
public:
    using KeyedRecordModel::KeyedRecordModel;
};

struct MeasurementRoles
{
    enum Role {
        IdRole = Qt::UserRole + 1, KindRole, NameRole, ValueRole, SecondaryValueRole, UnitRole, ObservedAtRole,
        NoteRole, CreatedAtRole, DisplayNameRole, ResultTextRole,
    };
    static QUuid key(const ManualMeasurement &measurement) { return measurement.id; }
    static QString keyText(const ManualMeasurement &measurement);
    static QVariant value(const ManualMeasurement &measurement, int role);
    static QHash<int, QByteArray> roleNames();
};

// Hand-entered measurements, newest first. Roles:
//   id, kind (raw: "bloodPressure", "weight", …), name, value, secondaryValue (or null), unit,
//   observedAt, note, createdAt, displayName (the name, else the kind's title), resultText
//   ("72.5", "120/80").
class MeasurementListModel : public ORVU_KEYED_RECORD_MODEL(ManualMeasurement, MeasurementRoles)
{
    Q_OBJECT
public:
    using KeyedRecordModel::KeyedRecordModel;
};

struct ReviewItemRoles
{
    enum Role {
        IdRole = Qt::UserRole + 1, PriorityRole, TitleRole, DetailRole, ActionTitleRole, KindRole, RecordIDRole,
        ProviderRole, ItemRole, ValuesRole,
    };
    static QString key(const ReviewItem &item) { return item.id; }
    static QString keyText(const ReviewItem &item) { return item.id; }
    static QVariant value(const ReviewItem &item, int role);
    static QHash<int, QByteArray> roleNames();
};

// The review inbox, most urgent first (derived from the vault state, the profile name, the
// records and the data sheets). Roles:
//   id (the item key, e.g. "scan-<REPORT-UUID>"), priority (0 blocking, 1 verify, 2 routine),
//   title, detail, actionTitle, kind ("scanReport", "retryScan", "retryAnalysis",
//   "verifyAnalysis", "reviewDataSheet", "restoreVault", "finishProfile", "checkValues"),
//   recordID (report or sheet identifier, or null), provider (raw or null), item (the whole
//   item as a map, for AppModel.perform(item)), values (how many values it asks to check).
class ReviewInboxModel : public ORVU_KEYED_RECORD_MODEL(ReviewItem, ReviewItemRoles)
{
    Q_OBJECT
public:
    using KeyedRecordModel::KeyedRecordModel;
};

struct ChatMessageRoles
{
    enum Role { IdRole = Qt::UserRole + 1, RoleRole, ProviderRole, TextRole, CreatedAtRole };
    static QUuid key(const ChatMessage &message) { return message.id; }
    static QString keyText(const ChatMessage &message);
    static QVariant value(const ChatMessage &message, int role);
    static QHash<int, QByteArray> roleNames();
};

// Every provider's chat messages, oldest first. Roles:
//   id, role ("user", "assistant"), provider (raw), text, createdAt.
class ChatTranscriptModel : public ORVU_KEYED_RECORD_MODEL(ChatMessage, ChatMessageRoles)
{
    Q_OBJECT
public:
    using KeyedRecordModel::KeyedRecordModel;
};

// One marker of an analysis with its row key: the marker's identifier, with "#2", "#3", … added
// to the second and later markers of the same identifier (an analysis may list one result twice).
struct MarkerRow
{
    QString key;
    LabMarker marker;

    // The rows of `markers` in their order.
    static QList<MarkerRow> rows(const QList<LabMarker> &markers);
    bool operator==(const MarkerRow &) const = default;
};

struct MarkerRoles
{
    enum Role {
        IdRole = Qt::UserRole + 1, NameRole, ResultTextRole, NumericValueRole, UnitRole, ReferenceTextRole,
        ReferenceLowRole, ReferenceHighRole, LaboratoryFlagRole, InterpretedFlagRole, ExplanationRole,
        ConfidenceRole, SourcePageRole, ResultWithUnitRole, IsGraphableRole, KeyRole,
    };
    static QString key(const MarkerRow &row) { return row.key; }
    static QString keyText(const MarkerRow &row) { return row.key; }
    static QVariant value(const MarkerRow &row, int role);
    static QHash<int, QByteArray> roleNames();
};

// The markers of one analysis, in stored order, keyed by LabMarker's identifier
// ("name|sourcePage|resultText"). Roles:
//   id (the identifier a correction names), name, resultText, numericValue (or null),
//   unit, referenceText, referenceLow and referenceHigh (or null without bounds),
//   laboratoryFlag, interpretedFlag ("in_range", "low", "high", "critical", "unknown"),
//   explanation, confidence, sourcePage, resultWithUnit, isGraphable, key (the row's key: the
//   identifier, with "#2", … for a repeated one).
class MarkerListModel : public ORVU_KEYED_RECORD_MODEL(MarkerRow, MarkerRoles)
{
    Q_OBJECT
public:
    using KeyedRecordModel::KeyedRecordModel;
    void setMarkers(const QList<LabMarker> &markers) { setRecords(MarkerRow::rows(markers)); }
};

// One body system of an analysis with its row key: the system's name, with "#2", "#3", … added
// to the second and later systems of the same name.
struct SystemRow
{
    QString key;
    SystemInsight system;

    static QList<SystemRow> rows(const QList<SystemInsight> &systems);
    bool operator==(const SystemRow &) const = default;
};

struct SystemRoles
{
    enum Role { IdRole = Qt::UserRole + 1, NameRole, StatusRole, SummaryRole, MarkerNamesRole };
    static QString key(const SystemRow &row) { return row.key; }
    static QString keyText(const SystemRow &row) { return row.key; }
    static QVariant value(const SystemRow &row, int role);
    static QHash<int, QByteArray> roleNames();
};

// Body systems of one analysis, in stored order. Roles: id (the row key), name, status (as the
// provider wrote it), summary, markerNames.
class SystemListModel : public ORVU_KEYED_RECORD_MODEL(SystemRow, SystemRoles)
{
    Q_OBJECT
public:
    using KeyedRecordModel::KeyedRecordModel;
    void setSystems(const QList<SystemInsight> &systems) { setRecords(SystemRow::rows(systems)); }
};


// One provider's connection state and configuration as a row.
struct ProviderRow
{
    AIProvider provider = AIProvider::openAI;
    bool isConnected = false;
    bool hasSavedCredential = false;
    bool isConnecting = false;
    bool isDiscovering = false;
    QString endpoint;
    QString model;
    bool isRemoteLocalModel = false;
    QList<LocalModelOption> discoveredModels;
    bool operator==(const ProviderRow &) const = default;
};

struct ProviderRoles
{
    enum Role {
        IdRole = Qt::UserRole + 1, ProviderRole, DisplayNameRole, IsLocalRole, IsConnectedRole,
        HasSavedCredentialRole, IsConnectingRole, IsDiscoveringRole, EndpointRole, ModelNameRole,
        IsRemoteLocalModelRole, DiscoveredModelsRole,
    };
    static AIProvider key(const ProviderRow &row) { return row.provider; }
    static QString keyText(const ProviderRow &row);
    static QVariant value(const ProviderRow &row, int role);
    static QHash<int, QByteArray> roleNames();
};

// Every provider, in provider order (AppModel.providers). Roles:
//   id (raw value: "openai", …), provider (the AppModel.Provider value), displayName, isLocal,
//   isConnected, hasSavedCredential, isConnecting (its connection test or model start runs),
//   isDiscovering (its model listing runs), endpoint and modelName (the configuration a
//   connection uses), isRemoteLocalModel (the chosen local model is served from another host),
//   discoveredModels (the last listing: [{"name", "isRemote"}]).
class ProviderListModel : public ORVU_KEYED_RECORD_MODEL(ProviderRow, ProviderRoles)
{
    Q_OBJECT
public:
    using KeyedRecordModel::KeyedRecordModel;
    // The row of a provider.
    int rowOf(AIProvider provider) const { return int(provider); }
};

} // namespace orvu::app
