// The analysis flow: consent, the provider run, storing the result, cancellation.

#include "app/AppModel.h"

#include "ai/MedicalAnalysisSanitizer.h"
#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

namespace {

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

void AppModel::confirmAnalysis(const QVariantMap &request)
{
    // The sheet hands back the request it shows; only the current one is confirmed.
    if (m_consentRequest && request.value(QStringLiteral("id")).toString() == m_consentRequest->id())
        confirmAnalysis(*m_consentRequest);
}

void AppModel::confirmAnalysis(const AnalysisRequest &request)
{
    // Copies first: the request may be the consent sheet's own, which is cleared below.
    const QUuid reportID = request.report.id;
    const AIProvider provider = request.provider;

    m_analysisPresentationOperation.cancel();
    setConsentRequestValue(std::nullopt);
    // Its result could not be saved: nothing is sent.
    if (refuseWhileReadOnly())
        return;

    // Starting cancels the report's earlier run and makes this one the report's current run, so
    // the earlier run's result is dropped even when its client never noticed the cancellation.
    const Operation operation = m_analysisOperations.start(reportID, m_generation);
    analyze(operation, reportID, provider);
}

QCoro::Task<void> AppModel::analyze(Operation operation, QUuid reportID, AIProvider provider)
{
    if (!operation.isStillCurrent() || !reportIndex(reportID)) {
        operation.finish();
        co_return;
    }

    // The keyring may wait for an unlock prompt: ask it away from the GUI thread. A failure
    // counts as no credential.
    std::optional<QString> credential;
    {
        std::shared_ptr<KeyringPort> keyring = m_ports.keyring;
        auto readCredential = [keyring, provider]() -> std::optional<QString> {
            try {
                return keyring->credential(provider);
            } catch (...) {
                return std::nullopt;
            }
        };
        try {
            credential = co_await runDetached(*m_ports.executor, readCredential);
        } catch (...) {
            co_return; // the executor shut down
        }
    }
    if (!operation.isStillCurrent())
        co_return;
    const std::optional<qsizetype> index = reportIndex(reportID);
    if (!index) {
        operation.finish();
        co_return;
    }

    // A cloud provider without a key is not a failure of the report: the provider is marked
    // disconnected and its connection sheet opens; the report stays as it was.
    if (!provider::isLocal(provider) && (!credential || credential->isEmpty())) {
        QSet<AIProvider> connected = m_connectedProviders;
        connected.remove(provider);
        setConnectedProviderSet(connected);
        m_ports.settings->setValue(connectionStateKey(provider), false);
        operation.finish();
        showConnection(toView(provider));
        co_return;
    }

    // Analysing, in memory only: this status is never saved by the run itself.
    QList<HealthReport> reports = m_reports;
    reports[*index].status = ReportStatus::analyzing;
    reports[*index].errorMessage.reset();
    const HealthReport report = reports.at(*index);
    setReportList(std::move(reports));
    setAnalysisProgress(readingProgress(provider));

    const bool local = provider::isLocal(provider);
    if (local)
        setAnalysisProgress(localExtractionProgress);

    std::exception_ptr failure;
    MedicalAnalysis result;
    try {
        // Opening the original and preparing what is sent (the analysis PDF, or the page-linked
        // text of an on-device extraction) may take minutes on a long scan: it runs on the
        // executor and stops at the run's cancellation.
        std::shared_ptr<VaultPort> vault = m_ports.vault;
        std::shared_ptr<IntakePort> intake = m_ports.intake;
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
        AnalysisInput input = co_await runDetached(*m_ports.executor, prepare);
        if (!operation.isStillCurrent())
            co_return;

        const LocalProviderConfiguration configuration = configurationFor(provider);
        result = co_await m_ports.providers->analyze(provider, std::move(input), configuration, credential,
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

    const std::optional<qsizetype> current = reportIndex(reportID);
    if (!current)
        co_return;
    QList<HealthReport> updated = m_reports;
    HealthReport &target = updated[*current];
    target.setAnalysis(MedicalAnalysisSanitizer::sanitize(result, target.pageCount), provider);
    target.status = ReportStatus::analyzed;
    target.errorMessage.reset();
    setReportList(std::move(updated));
    setAnalysisProgress(QString());
    setSelectedReportUuid(reportID);

    // The window moves and says so once the save is on disk; a failed save has put the last saved
    // library back and said so.
    (void)persistThenSay(readyToast(provider), [this] { setSelection(Section::Trends); });
}

void AppModel::failAnalysis(const QUuid &reportID, AIProvider provider, std::exception_ptr error)
{
    const std::optional<qsizetype> index = reportIndex(reportID);
    if (!index)
        return;
    const QString description = describe(error);

    QList<HealthReport> reports = m_reports;
    HealthReport &report = reports[*index];
    // Earlier analyses of any provider stay and remain shown.
    report.status = report.analyses.isEmpty() ? ReportStatus::failed : ReportStatus::analyzed;
    report.errorMessage = provider::displayName(provider) + QStringLiteral(": ") + description;
    setReportList(std::move(reports));

    try {
        std::rethrow_exception(error);
    } catch (const ProviderAPIError &issue) {
        setConnectionIssueValue(issue);
        // A rate limit passes; anything else sends the provider through its connection sheet
        // before it is used again.
        if (issue.kind() != ProviderAPIErrorKind::rateLimited) {
            QSet<AIProvider> connected = m_connectedProviders;
            connected.remove(provider);
            setConnectedProviderSet(connected);
            m_ports.settings->setValue(connectionStateKey(provider), false);
        }
    } catch (...) {
    }

    setAnalysisProgress(QString());
    if (persist())
        showToast(description);
}

void AppModel::cancelAnalysis(const QString &reportID)
{
    const std::optional<QUuid> id = view::parseID(reportID);
    if (id) {
        // The cancelled run finds itself no longer current when it resumes and changes nothing.
        m_analysisOperations.cancel(*id);
        if (const std::optional<qsizetype> index = reportIndex(*id);
            index && m_reports.at(*index).status == ReportStatus::analyzing) {
            QList<HealthReport> reports = m_reports;
            HealthReport &report = reports[*index];
            report.status = report.analyses.isEmpty() ? ReportStatus::ready : ReportStatus::analyzed;
            report.errorMessage.reset();
            setReportList(std::move(reports));
            if (!persist()) {
                setAnalysisProgress(QString());
                return;
            }
        }
    }
    setAnalysisProgress(QString());
    showToast(canceledToast);
}

} // namespace orvu::app
