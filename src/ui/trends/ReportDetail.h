#pragma once

#include "app/WorkspaceModels.h"
#include "model/HealthReport.h"

#include <QDateTime>
#include "app/AppModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <optional>

namespace orvu::ui {

// One report as a page shows it, built from the coordinator's typed records (QML: ReportDetail).
// A page creates it and sets `reportID` (empty: the coordinator's selected report, as
// AppModel.selectedReport chooses it) and optionally `provider` (empty: the analysis the report
// shows). It follows the workspace: `changed` is emitted only when the shown report or analysis
// changed; the markers model then updates row by row, keyed by the marker identifier.
//
// Properties (all announced by `changed`):
//   exists, id, fileName, importedAt, pageCount, byteCount, sourceKind, status, sourceSummary,
//   selectedProvider, shownProvider (raw or null), isReviewed, verifiedProviders,
//   analysisProviders, errorMessage, localScanError (or null), hasLocalScan;
//   of the shown analysis: analysisProvider (raw or null), hasAnalysis, isVerified, generatedAt,
//   serviceName (the analysis's "provider" label, e.g. "OpenAI API"), model, reportDate,
//   laboratory, patientName, documentType, extractionConfidence, pageQualityNotes, simpleSummary,
//   whatRemainsUnknown, doctorQuestions, urgencyLevel (raw or null), urgencyReason, limitations,
//   reviewCount, markerCount.
// Models (constant objects): markers and graphableMarkers (MarkerListModel roles); systems, the
// body systems a systems panel lists (those that name a marker or whose status is not
// "no_result"; SystemListModel roles).
class ReportDetail : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString reportID READ reportID WRITE setReportID NOTIFY reportIDChanged)
    Q_PROPERTY(QString provider READ provider WRITE setProvider NOTIFY providerChanged)

    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(QString id READ id NOTIFY changed)
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    Q_PROPERTY(QDateTime importedAt READ importedAt NOTIFY changed)
    // Numbers for QML as doubles (what a script number is; the tools know no 64-bit integer).
    Q_PROPERTY(double pageCount READ pageCount NOTIFY changed)
    Q_PROPERTY(double byteCount READ byteCount NOTIFY changed)
    Q_PROPERTY(QString sourceKind READ sourceKind NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString sourceSummary READ sourceSummary NOTIFY changed)
    Q_PROPERTY(QVariant selectedProvider READ selectedProvider NOTIFY changed)
    Q_PROPERTY(QVariant shownProvider READ shownProvider NOTIFY changed)
    Q_PROPERTY(bool isReviewed READ isReviewed NOTIFY changed)
    Q_PROPERTY(QStringList verifiedProviders READ verifiedProviders NOTIFY changed)
    Q_PROPERTY(QStringList analysisProviders READ analysisProviders NOTIFY changed)
    Q_PROPERTY(QVariant errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QVariant localScanError READ localScanError NOTIFY changed)
    Q_PROPERTY(bool hasLocalScan READ hasLocalScan NOTIFY changed)

    Q_PROPERTY(QVariant analysisProvider READ analysisProvider NOTIFY changed)
    Q_PROPERTY(bool hasAnalysis READ hasAnalysis NOTIFY changed)
    Q_PROPERTY(bool isVerified READ isVerified NOTIFY changed)
    Q_PROPERTY(QDateTime generatedAt READ generatedAt NOTIFY changed)
    Q_PROPERTY(QString serviceName READ serviceName NOTIFY changed)
    Q_PROPERTY(QString model READ model NOTIFY changed)
    Q_PROPERTY(QString reportDate READ reportDate NOTIFY changed)
    Q_PROPERTY(QString laboratory READ laboratory NOTIFY changed)
    Q_PROPERTY(QString patientName READ patientName NOTIFY changed)
    Q_PROPERTY(QString documentType READ documentType NOTIFY changed)
    Q_PROPERTY(double extractionConfidence READ extractionConfidence NOTIFY changed)
    Q_PROPERTY(QStringList pageQualityNotes READ pageQualityNotes NOTIFY changed)
    Q_PROPERTY(QStringList simpleSummary READ simpleSummary NOTIFY changed)
    Q_PROPERTY(QStringList whatRemainsUnknown READ whatRemainsUnknown NOTIFY changed)
    Q_PROPERTY(QStringList doctorQuestions READ doctorQuestions NOTIFY changed)
    Q_PROPERTY(QVariant urgencyLevel READ urgencyLevel NOTIFY changed)
    Q_PROPERTY(QString urgencyReason READ urgencyReason NOTIFY changed)
    Q_PROPERTY(QStringList limitations READ limitations NOTIFY changed)
    Q_PROPERTY(int reviewCount READ reviewCount NOTIFY changed)
    Q_PROPERTY(int markerCount READ markerCount NOTIFY changed)

    Q_PROPERTY(orvu::app::MarkerListModel *markers READ markers CONSTANT)
    Q_PROPERTY(orvu::app::MarkerListModel *graphableMarkers READ graphableMarkers CONSTANT)
    Q_PROPERTY(orvu::app::SystemListModel *systems READ systems CONSTANT)

public:
    // Reads the coordinator registered for QML (registerAppModelSingleton), if any.
    explicit ReportDetail(QObject *parent = nullptr);

    // The coordinator it reads (tests set it directly).
    void setSource(app::AppModel *source);
    app::AppModel *source() const { return m_source; }

    QString reportID() const { return m_reportID; }
    void setReportID(const QString &id);
    QString provider() const { return m_provider; }
    void setProvider(const QString &provider);

    // The shown report and analysis as records (C++ callers).
    const std::optional<HealthReport> &report() const { return m_report; }
    const std::optional<MedicalAnalysis> &analysis() const { return m_analysis; }

    bool exists() const { return m_report.has_value(); }
    QString id() const;
    QString fileName() const;
    QDateTime importedAt() const;
    qint64 pageCount() const;
    qint64 byteCount() const;
    QString sourceKind() const;
    QString status() const;
    QString sourceSummary() const;
    QVariant selectedProvider() const;
    QVariant shownProvider() const;
    bool isReviewed() const;
    QStringList verifiedProviders() const;
    QStringList analysisProviders() const;
    QVariant errorMessage() const;
    QVariant localScanError() const;
    bool hasLocalScan() const;

    QVariant analysisProvider() const;
    bool hasAnalysis() const { return m_analysis.has_value(); }
    bool isVerified() const;
    QDateTime generatedAt() const;
    QString serviceName() const;
    QString model() const;
    QString reportDate() const;
    QString laboratory() const;
    QString patientName() const;
    QString documentType() const;
    double extractionConfidence() const;
    QStringList pageQualityNotes() const;
    QStringList simpleSummary() const;
    QStringList whatRemainsUnknown() const;
    QStringList doctorQuestions() const;
    QVariant urgencyLevel() const;
    QString urgencyReason() const;
    QStringList limitations() const;
    int reviewCount() const;
    int markerCount() const;

    app::MarkerListModel *markers() const { return m_markers; }
    app::MarkerListModel *graphableMarkers() const { return m_graphableMarkers; }
    app::SystemListModel *systems() const { return m_systems; }

    // The texts a correction sheet starts from for the marker of row key `key` ("markerID", the
    // identifier a correction names, and "name", "resultText", "numericText", "unit",
    // "referenceText", "laboratoryFlag", "explanation", "sourcePageText"); empty when the shown
    // analysis has no such marker. For a sheet's one-time copy, not for bindings.
    Q_INVOKABLE QVariantMap correctionTexts(const QString &key) const;

Q_SIGNALS:
    void reportIDChanged();
    void providerChanged();
    void changed();

private:
    void refresh();

    QPointer<app::AppModel> m_source;
    QMetaObject::Connection m_reportsConnection;
    QMetaObject::Connection m_selectionConnection;
    QString m_reportID;
    QString m_provider;
    std::optional<HealthReport> m_report;
    std::optional<AIProvider> m_analysisProvider;
    std::optional<MedicalAnalysis> m_analysis;
    app::MarkerListModel *const m_markers = new app::MarkerListModel(this);
    app::MarkerListModel *const m_graphableMarkers = new app::MarkerListModel(this);
    app::SystemListModel *const m_systems = new app::SystemListModel(this);
};

} // namespace orvu::ui
