// The analysis flow: consent, the provider run, storing the result, cancellation; and the
// provider choice that leads to it.

#include "app/AnalysisArea.h"

#include "app/ProviderArea.h"
#include "app/SettingsArea.h"

#include "ai/MedicalAnalysisSanitizer.h"
#include "model/RawEnum.h"

#include <chrono>

namespace orvu::app {

namespace {

// The picker's closing animation finishes before the next sheet opens.
constexpr std::chrono::milliseconds presentationDelay{260};

const QString canceledToast = QStringLiteral("Analysis canceled. The encrypted original is unchanged.");

QString readingProgress(AIProvider provider)
{
    return provider::displayName(provider) + QStringLiteral(" is reading the report text, tables, and images\u2026");
}

const QString localExtractionProgress =
    QStringLiteral("Extracting text and running on-device OCR before local analysis\u2026");

QString readyToast(AIProvider provider)
{
    return provider::displayName(provider)
           + QStringLiteral(" analysis is ready. Compare every value with the original record.");
}

// The name a cloud provider is given for the analysis PDF: the record's last path component
// without its final extension, then ".pdf".
QString analysisFileName(const QString &fileName)
{
    QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name + QStringLiteral(".pdf");
}

QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OrvuError &own) {
        return own.message();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("The analysis failed.");
    }
}

} // namespace

void AnalysisArea::confirm(const AnalysisRequest &request)
{
    // Copies first: the request may be the consent sheet's own, which is cleared below.
    const QUuid reportID = request.report.id;
    const AIProvider provider = request.provider;

    m_presentationOperation.cancel();
    m_host.setConsentRequestValue(std::nullopt);
    // Its result could not be saved: nothing is sent.
    if (m_host.refuseWhileReadOnly())
        return;

    // Starting cancels the report's earlier run and makes this one the report's current run, so
    // the earlier run's result is dropped even when its client never noticed the cancellation.
    const Operation operation = m_analysisOperations.start(reportID, m_host.generation());
    analyze(operation, reportID, provider);
}

QCoro::Task<void> AnalysisArea::analyze(Operation operation, QUuid reportID, AIProvider provider)
{
    if (!operation.isStillCurrent() || !m_host.reportIndex(reportID)) {
        operation.finish();
        co_return;
    }

    // The keyring may wait for an unlock prompt: ask it away from the GUI thread. A failure
    // counts as no credential.
    std::optional<QString> credential;
    {
        std::shared_ptr<KeyringPort> keyring = m_host.ports().keyring;
        auto readCredential = [keyring, provider]() -> std::optional<QString> {
            try {
                return keyring->credential(provider);
            } catch (...) {
                return std::nullopt;
            }
        };
        try {
            credential = co_await runDetached(*m_host.ports().executor, readCredential);
        } catch (...) {
            co_return; // the executor shut down
        }
    }
    if (!operation.isStillCurrent())
        co_return;
    const std::optional<qsizetype> index = m_host.reportIndex(reportID);
    if (!index) {
        operation.finish();
        co_return;
    }

    // A cloud provider without a key is not a failure of the report: the provider is marked
    // disconnected and its connection sheet opens; the report stays as it was.
    if (!provider::isLocal(provider) && (!credential || credential->isEmpty())) {
        m_providers.loseConnection(provider);
        operation.finish();
        m_providers.showConnection(provider);
        co_return;
    }

    // Analysing, in memory only: this status is never saved by the run itself.
    QList<HealthReport> reports = m_host.reportList();
    reports[*index].status = ReportStatus::analyzing;
    reports[*index].errorMessage.reset();
    const HealthReport report = reports.at(*index);
    m_host.setReportList(std::move(reports));
    setProgress(readingProgress(provider));

    const bool local = provider::isLocal(provider);
    if (local)
        setProgress(localExtractionProgress);

    std::exception_ptr failure;
    MedicalAnalysis result;
    try {
        // Opening the original and preparing what is sent (the analysis PDF, or the page-linked
        // text of an on-device extraction) may take minutes on a long scan: it runs on the
        // executor and stops at the run's cancellation.
        std::shared_ptr<VaultPort> vault = m_host.ports().vault;
        std::shared_ptr<IntakePort> intake = m_host.ports().intake;
        const CancellationToken cancellation = operation.cancellation();
        auto prepare = [vault, intake, report, local, cancellation]() -> AnalysisInput {
            const QByteArray original = vault->loadReport(report.encryptedPath);
            cancellation.check();
            AnalysisInput input;
            if (!local) {
                input.analysisPDF = intake->analysisPDF(original, report.sourceKind);
                input.fileName = analysisFileName(report.fileName);
            } else if (report.localScan) {
                ExtractedPDFText extracted;
                extracted.text = report.localScan->extractedText;
                extracted.usedOCRPages = report.localScan->usedOCRPages;
                extracted.truncated = report.localScan->truncated;
                input.extracted = std::move(extracted);
            } else {
                // On-device recognition whatever the OCR setting; the result is not kept.
                input.extracted = intake->extract(original, report.sourceKind, OCRProcessingMode::onDevice,
                                                  cancellation);
            }
            return input;
        };
        AnalysisInput input = co_await runDetached(*m_host.ports().executor, prepare);
        if (!operation.isStillCurrent())
            co_return;

        const LocalProviderConfiguration configuration = SettingsArea::configurationFor(*m_host.ports().settings, provider);
        result = co_await m_host.ports().providers->analyze(provider, std::move(input), configuration, credential,
                                                     operation.cancellation());
    } catch (...) {
        failure = std::current_exception();
    }

    // A run that was cancelled, replaced, or belongs to a workspace that is gone changes nothing.
    if (!operation.isStillCurrent())
        co_return;
    operation.finish();
    if (failure) {
        failAnalysis(reportID, provider, failure);
        co_return;
    }

    const std::optional<qsizetype> current = m_host.reportIndex(reportID);
    if (!current)
        co_return;
    QList<HealthReport> updated = m_host.reportList();
    HealthReport &target = updated[*current];
    target.setAnalysis(MedicalAnalysisSanitizer::sanitize(result, target.pageCount), provider);
    target.status = ReportStatus::analyzed;
    target.errorMessage.reset();
    m_host.setReportList(std::move(updated));
    setProgress(QString());
    m_host.setSelectedReportUuid(reportID);

    // The window moves and says so once the save is on disk; a failed save has put the last saved
    // library back and said so.
    (void)m_host.persistThenSay(readyToast(provider), [host = &m_host] { host->setSelection(OrvuSection::trends); });
}

void AnalysisArea::failAnalysis(const QUuid &reportID, AIProvider provider, std::exception_ptr error)
{
    const std::optional<qsizetype> index = m_host.reportIndex(reportID);
    if (!index)
        return;
    const QString description = describe(error);

    QList<HealthReport> reports = m_host.reportList();
    HealthReport &report = reports[*index];
    // Earlier analyses of any provider stay and remain shown.
    report.status = report.analyses.isEmpty() ? ReportStatus::failed : ReportStatus::analyzed;
    report.errorMessage = provider::displayName(provider) + QStringLiteral(": ") + description;
    m_host.setReportList(std::move(reports));

    try {
        std::rethrow_exception(error);
    } catch (const ProviderAPIError &issue) {
        m_providers.noteRefusal(provider, issue);
    } catch (...) {
    }

    setProgress(QString());
    if (m_host.persist())
        m_host.showToast(description);
}

void AnalysisArea::cancel(std::optional<QUuid> id)
{
    if (id) {
        // The cancelled run finds itself no longer current when it resumes and changes nothing.
        m_analysisOperations.cancel(*id);
        if (const std::optional<qsizetype> index = m_host.reportIndex(*id);
            index && m_host.reportList().at(*index).status == ReportStatus::analyzing) {
            QList<HealthReport> reports = m_host.reportList();
            HealthReport &report = reports[*index];
            report.status = report.analyses.isEmpty() ? ReportStatus::ready : ReportStatus::analyzed;
            report.errorMessage.reset();
            m_host.setReportList(std::move(reports));
            if (!m_host.persist()) {
                setProgress(QString());
                return;
            }
        }
    }
    setProgress(QString());
    m_host.showToast(canceledToast);
}

void AnalysisArea::requestAnalysis(const QUuid &id)
{
    const std::optional<qsizetype> index = m_host.reportIndex(id);
    if (!index || m_host.refuseWhileReadOnly())
        return;
    m_host.setSelectedReportUuid(id);
    m_host.setProviderPickerReportValue(m_host.reportList().at(*index));
}

void AnalysisArea::chooseProvider(AIProvider provider, const QUuid &id)
{
    const std::optional<qsizetype> index = m_host.reportIndex(id);
    if (!index)
        return; // the picker stays open
    AnalysisRequest request{m_host.reportList().at(*index), provider};

    m_host.setProviderPickerReportValue(std::nullopt);
    // Starting cancels the hand-over of an earlier choice.
    Operation operation = m_presentationOperation.start(m_host.generation());
    const bool consent = m_providers.connectedProviderSet().contains(provider);
    if (!consent)
        m_providers.setPendingAnalysisRequest(std::move(request));
    runPresentation(operation, id, provider, consent);
}

QCoro::Task<void> AnalysisArea::runPresentation(Operation operation, QUuid reportID, AIProvider provider, bool consent)
{
    // An interrupted wait is no error: the checks below decide.
    co_await m_host.ports().clock->sleep(presentationDelay, operation.cancellation());
    if (!operation.isStillCurrent()) {
        operation.finish();
        co_return;
    }
    // The report as it is now, not the copy taken at the choice.
    if (const std::optional<qsizetype> index = m_host.reportIndex(reportID)) {
        if (consent)
            m_host.setConsentRequestValue(AnalysisRequest{m_host.reportList().at(*index), provider});
        else
            m_host.setConnectionProviderValue(provider);
    }
    operation.finish();
}

void AnalysisArea::selectProvider(AIProvider provider, const QUuid &id)
{
    const std::optional<qsizetype> index = m_host.reportIndex(id);
    if (!index || m_host.refuseWhileReadOnly())
        return;
    if (m_host.reportList().at(*index).analysis(provider)) {
        QList<HealthReport> reports = m_host.reportList();
        reports[*index].selectedProvider = provider;
        m_host.setReportList(std::move(reports));
    }
    m_host.setSelectedReportUuid(id);
    m_host.persist();
}

AnalysisArea::AnalysisArea(AreaHost &host, ProviderArea &providers)
    : m_host(host)
    , m_providers(providers)
{
}

void AnalysisArea::setProgress(const QString &progress)
{
    m_analysisProgress = progress;
    Q_EMIT progressChanged();
}

void AnalysisArea::dropRun(const QUuid &reportID)
{
    m_analysisOperations.cancel(reportID);
}

void AnalysisArea::cancelOperations()
{
    m_analysisOperations.cancelAll();
    m_presentationOperation.cancel();
}

bool AnalysisArea::settleInterruptedAnalyses(QList<HealthReport> &reports)
{
    bool changed = false;
    for (HealthReport &report : reports) {
        if (report.status != ReportStatus::analyzing)
            continue;
        report.status = report.analyses.isEmpty() ? ReportStatus::ready : ReportStatus::analyzed;
        report.errorMessage.reset();
        changed = true;
    }
    return changed;
}

} // namespace orvu::app
