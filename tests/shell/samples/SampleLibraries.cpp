/*
 * Builds whole program states by sample name, each with its originals sealed in a vault. make()
 * checks the name, opens a store on the data folder and hands it to one of the builders, which
 * seal files there while they fill in the records; seed() then saves the resulting state into the
 * same folder. Reports and sheets go through the program's own intake code, and analyses through
 * the providers' decoders and the sanitizer, with fixture files in place of live replies. Within a
 * report the order matters: it is sealed first, then scanned or analysed, because both later steps
 * use what sealing recorded.
 */
#include "SampleLibraries.h"

#include "BenchLibrary.h"
#include "Records.h"
#include "ai/ClaudeAnalysisService.h"
#include "ai/MedicalAnalysisPayload.h"
#include "ai/MedicalAnalysisSanitizer.h"
#include "ai/OpenAIAnalysisService.h"
#include "ai/ProviderAPIError.h"
#include "app/RecordFingerprint.h"
#include "insights/PlanActions.h"
#include "intake/HealthDataSheetImporter.h"
#include "intake/OCRScanParser.h"
#include "intake/ReportDocumentError.h"
#include "intake/ReportDocumentProcessor.h"
#include "vault/LocalEncryptedStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <stdexcept>

namespace orvu::test::samples {

namespace {

// Throws when the file cannot be opened, so a missing fixture stops the build of a sample instead
// of sealing an empty original.
QByteArray fixture(const QString &relativePath)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the fixture " + relativePath.toStdString());
    return file.readAll();
}

// UTC keeps the samples the same whatever time zone the computer is in: at(2026, 3, 2, 9, 12) is
// 09:12 UTC on 2 March 2026.
QDateTime at(int year, int month, int day, int hour = 9, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// Builds records whose originals are sealed in one vault, the way an import leaves them.
class Vault
{
public:
    explicit Vault(const QString &dataFolder) : m_store(dataFolder) {}

    // Seals `bytes` as the report's original and records its size, pages and fingerprint.
    void seal(HealthReport &report, const QByteArray &bytes) const
    {
        // The report's kind and id must be set before this is called: the kind decides how the
        // bytes are validated, and the id goes with them to the store. The page count found here
        // is what analysis() later sanitises against.
        report.pageCount = ReportDocumentProcessor::validate(bytes, report.sourceKind);
        report.byteCount = bytes.size();
        report.contentFingerprint = app::RecordFingerprint::make(bytes);
        report.encryptedPath = m_store.storeReport(bytes, report.id);
    }

    // A report imported from the fixture under `fileName`, ready to analyse.
    HealthReport report(const QString &fixturePath, const QString &fileName, const QDateTime &importedAt) const
    {
        HealthReport report;
        report.id = QUuid::createUuid();
        report.fileName = fileName;
        report.importedAt = importedAt;
        // The kind comes from the name the report is given, not from the fixture's path, so a
        // fixture stored under another name needs one that still leads to the right kind.
        const std::optional<HealthReportSourceKind> kind = sourcekind::detect(fileName);
        if (!kind)
            throw std::invalid_argument("no record kind for " + fileName.toStdString());
        report.sourceKind = *kind;
        report.status = ReportStatus::ready;
        // Last, because sealing reads the id and the kind set above.
        seal(report, fixture(fixturePath));
        return report;
    }

    // The local extraction of the report's sealed original (read back from the vault).
    LocalOCRScan scan(const HealthReport &report, const QDateTime &scannedAt) const
    {
        // Reads through encryptedPath, so the report must have been sealed by this vault's store.
        // Scanning what comes back, and not the fixture, also exercises the way from the vault to
        // the extraction.
        const QByteArray bytes = m_store.loadReport(report.encryptedPath);
        return OCRScanParser::makeScan(
            ReportDocumentProcessor::extract(bytes, report.sourceKind, OCRProcessingMode::automatic), scannedAt);
    }

    // A data sheet imported from `bytes` under `fileName`; reviewed when `reviewedAt` is given.
    HealthDataSheet sheet(const QByteArray &bytes, const QString &fileName, const QDateTime &importedAt,
                          const std::optional<QDateTime> &reviewedAt = std::nullopt) const
    {
        // The parser gets the file name along with the bytes. Its lists are moved into the sheet
        // below, so `parsed` must not be used for them afterwards.
        ParsedHealthDataSheet parsed = HealthDataSheetImporter::parse(bytes, fileName);
        HealthDataSheet sheet;
        sheet.id = QUuid::createUuid();
        sheet.fileName = fileName;
        sheet.importedAt = importedAt;
        sheet.byteCount = bytes.size();
        sheet.contentFingerprint = app::RecordFingerprint::make(bytes);
        sheet.kind = parsed.kind;
        sheet.biomarkers = std::move(parsed.biomarkers);
        sheet.leftOutRows = std::move(parsed.leftOut);
        sheet.skippedSheets = std::move(parsed.skippedSheets);
        // The flag and the date come from the same optional, so a sheet cannot be reviewed without
        // a date or carry a date while unreviewed.
        sheet.isReviewed = reviewedAt.has_value();
        sheet.reviewedAt = reviewedAt;
        // The id was drawn above because the store takes it together with the bytes.
        sheet.encryptedPath = m_store.storeReport(bytes, sheet.id);
        return sheet;
    }

private:
    LocalEncryptedStore m_store;
};

// The provider's analysis of a report as the coordinator stores it: the reply fixture (changed
// by `edit` first) decoded by the provider's client and sanitised for the report's pages.
MedicalAnalysis analysis(AIProvider provider, const HealthReport &report, const QDateTime &generatedAt,
                         const std::function<void(QJsonObject &)> &edit = {})
{
    QJsonObject reply = QJsonDocument::fromJson(fixture(QStringLiteral("ai/analysis_reply.json"))).object();
    // The edit changes the JSON before it is decoded, so altered values pass through the same
    // decoding and sanitising as the untouched ones. Without an edit the fixture is used as it is.
    if (edit)
        edit(reply);
    const QByteArray text = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    // Claude's reply goes to its own client and a local provider's to the shared payload decoder.
    // Whatever is neither of these takes the last branch, so a new remote provider would be
    // decoded as OpenAI until it gets a branch here.
    MedicalAnalysis result = provider == AIProvider::claude
        ? ClaudeAnalysisService::decodeAnalysisPayload(text, QStringLiteral("claude-sonnet-5"))
        : provider::isLocal(provider)
        ? MedicalAnalysisPayload::decode(text).analysis(provider::displayName(provider) + QStringLiteral(" local"),
                                                         QStringLiteral("llama3.1:8b"))
        : OpenAIAnalysisService::decodeAnalysisPayload(text, QStringLiteral("gpt-5.6-sol"));
    // Needs the page count that sealing recorded, so a report has to come from Vault::report() or
    // Vault::seal() before it is analysed.
    result = MedicalAnalysisSanitizer::sanitize(result, report.pageCount);
    // Set after decoding and sanitising, so the sample's fixed time is the one that stays.
    result.generatedAt = generatedAt;
    return result;
}

// Edits of the reply: its report date, its extraction confidence, and one marker's result.
void setReportField(QJsonObject &reply, const QString &key, const QJsonValue &value)
{
    // toObject() gives a copy, so the changed object has to be inserted into the reply again;
    // changing the copy alone would have no effect. A reply without a "report" object gets a new
    // one holding just this key.
    QJsonObject report = reply.value(QStringLiteral("report")).toObject();
    report.insert(key, value);
    reply.insert(QStringLiteral("report"), report);
}

// Sets the number, its printed text and its flag together so that they agree. The flag is taken as
// given and not worked out from the reference bounds, so the caller has to choose one that fits
// the value.
void setMarker(QJsonObject &reply, const QString &name, double value, const QString &flag,
               const QString &unit = QString())
{
    QJsonArray markers = reply.value(QStringLiteral("markers")).toArray();
    for (qsizetype i = 0; i < markers.size(); ++i) {
        QJsonObject marker = markers.at(i).toObject();
        // The name must match exactly. A name that no marker has leaves the reply unchanged and
        // raises no error, so a misspelt name shows up only as a value that stayed the same.
        if (marker.value(QStringLiteral("name")).toString() != name)
            continue;
        marker.insert(QStringLiteral("numeric_value"), value);
        // QString::number() writes the shortest usual form, so 5.2 gives "5.2" and 162 gives
        // "162".
        marker.insert(QStringLiteral("result_text"), QString::number(value));
        marker.insert(QStringLiteral("interpreted_flag"), flag);
        // An empty unit means that the fixture's own unit stays, so a value passed without one has
        // to be in that unit.
        if (!unit.isEmpty())
            marker.insert(QStringLiteral("unit"), unit);
        // The marker is a copy too, so it is put back at its place, and the array goes back into
        // the reply after the loop.
        markers.replace(i, marker);
    }
    reply.insert(QStringLiteral("markers"), markers);
}

// More of a blood panel, so the analysis page has a table to scroll and a map to read: a
// critical result, one without bounds and a system the provider wants looked at promptly.
void addPanelMarkers(QJsonObject &reply)
{
    QJsonArray markers = reply.value(QStringLiteral("markers")).toArray();
    const auto marker = [](const char *name, double value, const char *unit, double low, double high,
                           const char *flag, const char *labFlag, double confidence, int page) {
        // Bounds count only when low is below high. HDL with 1.0 and 2.2 gets the reference text
        // "1 - 2.2", while ferritin with 0 and 0 gets no text, zero bounds and
        // has_reference_bounds false.
        const bool bounded = low < high;
        return QJsonObject{
            {QStringLiteral("name"), QString::fromUtf8(name)},
            {QStringLiteral("result_text"), QString::number(value)},
            {QStringLiteral("numeric_value"), value},
            {QStringLiteral("has_numeric_value"), true},
            {QStringLiteral("unit"), QString::fromUtf8(unit)},
            {QStringLiteral("reference_text"), bounded ? QString::number(low) + QStringLiteral(" - ") + QString::number(high)
                                                       : QString()},
            {QStringLiteral("reference_low"), bounded ? low : 0},
            {QStringLiteral("reference_high"), bounded ? high : 0},
            {QStringLiteral("has_reference_bounds"), bounded},
            {QStringLiteral("laboratory_flag"), QString::fromUtf8(labFlag)},
            {QStringLiteral("interpreted_flag"), QString::fromUtf8(flag)},
            {QStringLiteral("explanation"), QString::fromUtf8(name) + QStringLiteral(" as printed on the report.")},
            {QStringLiteral("confidence"), confidence},
            {QStringLiteral("source_page"), page},
        };
    };
    markers.append(marker("HDL cholesterol", 1.4, "mmol/L", 1.0, 2.2, "in_range", "", 0.93, 2));
    // Flags are written by hand: 6.4 lies above the upper bound of 5.1, and both the laboratory's
    // "HH" and the interpreted "critical" say so. A changed value needs its flags checked as well.
    markers.append(marker("Potassium", 6.4, "mmol/L", 3.5, 5.1, "critical", "HH", 0.88, 1));
    markers.append(marker("TSH", 2.1, "mIU/L", 0.4, 4.0, "in_range", "", 0.79, 1));
    markers.append(marker("Ferritin", 48, "ug/L", 0, 0, "unknown", "", 0.61, 1));
    reply.insert(QStringLiteral("markers"), markers);
    QJsonArray systems = reply.value(QStringLiteral("systems")).toArray();
    // The systems refer to markers by name, so these names have to stay the same as in the markers
    // appended above.
    systems.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Electrolytes")},
                               {QStringLiteral("status"), QStringLiteral("prompt_review")},
                               {QStringLiteral("summary"), QStringLiteral("Potassium is flagged critical by the laboratory.")},
                               {QStringLiteral("marker_names"), QJsonArray{QStringLiteral("Potassium")}}});
    systems.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Thyroid")},
                               {QStringLiteral("status"), QStringLiteral("in_range")},
                               {QStringLiteral("summary"), QStringLiteral("TSH is inside the printed interval.")},
                               {QStringLiteral("marker_names"), QJsonArray{QStringLiteral("TSH")}}});
    reply.insert(QStringLiteral("systems"), systems);
}

// `secondary` is the second number of a pair, as in a blood pressure of 124 over 82; other kinds
// leave it out. The creation time equals the observation time, as if the value had been entered
// when it was taken.
ManualMeasurement measurement(MeasurementKind kind, double value, const QString &unit, const QDateTime &observedAt,
                              std::optional<double> secondary = std::nullopt)
{
    ManualMeasurement result;
    result.id = QUuid::createUuid();
    result.kind = kind;
    result.value = value;
    result.secondaryValue = secondary;
    result.unit = unit;
    result.observedAt = observedAt;
    result.createdAt = observedAt;
    return result;
}

// Completes the shown analysis's action at `index` for the report, as ticking it off does.
void completeAction(OrvuState &state, const HealthReport &report, qsizetype index, const QDateTime &when)
{
    // The action is looked up in the analysis the report currently shows, so the analyses must be
    // in place before an action is completed. An index past the end throws, which stops the build
    // when the fixture has fewer actions than a sample expects.
    const std::optional<MedicalAnalysis> shown = report.selectedAnalysis();
    if (!shown || index >= shown->actions.size())
        throw std::logic_error("no such action");
    // The key joins the action's id with a prefix made of the report and the provider shown, which
    // keeps the same action apart in two reports that were built from one reply fixture.
    const QString key = ActionScope::key(shown->actions.at(index).id(),
                                         ActionScope::prefix(report.id, report.shownProvider()));
    // The set says that the action is done and the map says when; both take the same key and have
    // to be filled together.
    state.completedActionIDs.insert(key);
    state.completedActionDates.insert(key, when);
}

// Verification is kept per provider, so marking one provider's analysis says nothing about another
// analysis of the same report.
void verify(HealthReport &report, AIProvider provider)
{
    report.verifiedProviders.insert(provider);
}

OrvuState defaultSample(const Vault &vault)
{
    OrvuState state = sampleLibrary();
    const QStringList originals{QStringLiteral("intake/text-report.pdf"), QStringLiteral("intake/scanned-report.pdf")};
    // The two PDFs take turns: reports 0 and 2 get the one with a text layer, reports 1 and 3 the
    // scanned one. Sealing also replaces the page count, size and fingerprint that the library
    // came with.
    for (qsizetype i = 0; i < state.reports.size(); ++i)
        vault.seal(state.reports[i], fixture(originals.at(i % originals.size())));
    return state;
}

// Not wholly empty: it has a profile name, which spares the first-run sheet. Most of the builders
// below start from this state and add their records to it.
OrvuState emptySample()
{
    OrvuState state;
    state.profileName = QStringLiteral("Ana");
    return state;
}

OrvuState recordsSample(const Vault &vault)
{
    // The five reports cover the states a record can be listed in: ready, analysing with a failed
    // local scan, analysed but not verified, failed, and analysed and verified.
    OrvuState state = emptySample();

    HealthReport panel = vault.report(QStringLiteral("intake/scanned-report.pdf"), QStringLiteral("panel.pdf"),
                                      at(2026, 3, 2, 9, 12));

    HealthReport photo = vault.report(QStringLiteral("intake/lab-small.png"), QStringLiteral("lab-photo.png"),
                                      at(2026, 2, 27, 18, 40));
    photo.status = ReportStatus::analyzing;
    // The text comes from the program's own error type, so the sample shows the same wording that
    // a real failed scan would.
    photo.localScanError = ReportDocumentError(ReportDocumentError::Kind::noReadableText).message();

    HealthReport notes = vault.report(QStringLiteral("samples/visit-notes.md"), QStringLiteral("visit-notes.md"),
                                      at(2026, 2, 20, 8, 5));
    notes.localScan = vault.scan(notes, at(2026, 2, 20, 8, 6));
    notes.setAnalysis(analysis(AIProvider::openAI, notes, at(2026, 2, 20, 8, 10)), AIProvider::openAI);
    notes.status = ReportStatus::analyzed;

    HealthReport bloodCount = vault.report(QStringLiteral("intake/lab-utf16le.txt"), QStringLiteral("blood-count.txt"),
                                           at(2026, 2, 11, 7, 30));
    bloodCount.status = ReportStatus::failed;
    // The message is the one the program itself makes for a reply with status 503, with the last
    // two arguments left empty.
    bloodCount.errorMessage = ProviderAPIError::decode(AIProvider::claude, 503, {}, {}).message();

    HealthReport lipids = vault.report(QStringLiteral("intake/text-report.pdf"), QStringLiteral("lipid-panel.pdf"),
                                       at(2026, 1, 14, 16, 45));
    lipids.localScan = vault.scan(lipids, at(2026, 1, 14, 16, 46));
    lipids.setAnalysis(analysis(AIProvider::claude, lipids, at(2026, 1, 14, 17, 0)), AIProvider::claude);
    // This sets the report apart from the visit notes above, which are analysed too but still wait
    // for verification.
    verify(lipids, AIProvider::claude);
    lipids.status = ReportStatus::analyzed;

    // Newest import first, from 2 March down to 14 January. The other builders with several
    // reports keep the same order.
    state.reports = {panel, photo, notes, bloodCount, lipids};
    // The first sheet has no review date and so stays unreviewed; the second was reviewed twenty
    // minutes after its import.
    state.dataSheets = {
        vault.sheet(fixture(QStringLiteral("sheets/labs_excel.csv")), QStringLiteral("labs.csv"), at(2026, 2, 25, 12, 0)),
        vault.sheet(fixture(QStringLiteral("sheets/export.json")), QStringLiteral("portal-export.json"),
                    at(2026, 1, 30, 10, 0), at(2026, 1, 30, 10, 20)),
    };
    state.measurements = {
        measurement(MeasurementKind::bloodPressure, 124, QStringLiteral("mmHg"), at(2026, 3, 1, 8, 0), 82),
        measurement(MeasurementKind::weight, 68.4, QStringLiteral("kg"), at(2026, 2, 28, 7, 45)),
        measurement(MeasurementKind::fastingGlucose, 5.2, QStringLiteral("mmol/L"), at(2026, 2, 26, 7, 30)),
    };
    return state;
}

OrvuState analysisSample(const Vault &vault)
{
    OrvuState state = emptySample();

    HealthReport newest = vault.report(QStringLiteral("intake/text-report.pdf"), QStringLiteral("blood-panel.pdf"),
                                       at(2026, 3, 4, 10, 0));
    newest.localScan = vault.scan(newest, at(2026, 3, 4, 10, 1));
    // This report carries two analyses, OpenAI's and Claude's, so there is a choice of provider.
    // Neither is verified, unlike the older report's.
    newest.setAnalysis(analysis(AIProvider::openAI, newest, at(2026, 3, 4, 10, 5), addPanelMarkers), AIProvider::openAI);
    newest.setAnalysis(analysis(AIProvider::claude, newest, at(2026, 3, 4, 10, 9),
                                [](QJsonObject &reply) {
                                    addPanelMarkers(reply);
                                    // The edits of the two analyses differ in this one field:
                                    // OpenAI's keeps the fixture's confidence, while Claude's says
                                    // 0.876.
                                    setReportField(reply, QStringLiteral("extraction_confidence"), 0.876);
                                }),
                       AIProvider::claude);
    newest.status = ReportStatus::analyzed;

    HealthReport older = vault.report(QStringLiteral("intake/scanned-report.pdf"), QStringLiteral("thyroid-check.pdf"),
                                      at(2025, 11, 18, 14, 30));
    older.setAnalysis(analysis(AIProvider::openAI, older, at(2025, 11, 18, 14, 40),
                               [](QJsonObject &reply) {
                                   // One day before the import of 18 November, so a view that
                                   // mixes up the report's date and its import date can be
                                   // noticed.
                                   setReportField(reply, QStringLiteral("report_date"), QStringLiteral("2025-11-17"));
                               }),
                      AIProvider::openAI);
    verify(older, AIProvider::openAI);
    older.status = ReportStatus::analyzed;

    state.reports = {newest, older};
    return state;
}

// Reports extracted on this computer only: dated numeric candidates, no AI analysis.
OrvuState localOnlySample(const Vault &vault)
{
    OrvuState state = emptySample();
    HealthReport lipids = vault.report(QStringLiteral("intake/text-report.pdf"), QStringLiteral("lipid-panel.pdf"),
                                       at(2026, 2, 14, 9, 0));
    // Nothing sets an analysis or changes the status, so both reports stay ready, as
    // Vault::report() left them, with a scan dated one minute after the import.
    lipids.localScan = vault.scan(lipids, at(2026, 2, 14, 9, 1));
    HealthReport notes = vault.report(QStringLiteral("samples/visit-notes.md"), QStringLiteral("visit-notes.md"),
                                      at(2026, 1, 20, 8, 5));
    notes.localScan = vault.scan(notes, at(2026, 1, 20, 8, 6));
    state.reports = {lipids, notes};
    return state;
}

// The analysis sample with the shown analysis at the emergency level.
OrvuState emergencySample(const Vault &vault)
{
    OrvuState state = emptySample();
    HealthReport report = vault.report(QStringLiteral("intake/text-report.pdf"), QStringLiteral("blood-panel.pdf"),
                                       at(2026, 3, 4, 10, 0));
    report.setAnalysis(analysis(AIProvider::openAI, report, at(2026, 3, 4, 10, 5),
                                [](QJsonObject &reply) {
                                    // insert() replaces the whole "urgency" object of the fixture,
                                    // so the level and the reason have to be given together. The
                                    // report has this one analysis, which leaves no other for the
                                    // page to show.
                                    reply.insert(QStringLiteral("urgency"),
                                                 QJsonObject{{QStringLiteral("level"), QStringLiteral("emergency")},
                                                             {QStringLiteral("reason"),
                                                              QStringLiteral("Potassium is far above the printed "
                                                                             "interval.")}});
                                }),
                       AIProvider::openAI);
    report.status = ReportStatus::analyzed;
    state.reports = {report};
    return state;
}

OrvuState longitudinalSample(const Vault &vault)
{
    OrvuState state = emptySample();

    struct Visit
    {
        QString fixture;
        QString fileName;
        QDateTime importedAt;
        QString reportDate;
        double glucose;
        double ldl;
        AIProvider provider;
    };
    // Newest first, with values that improve over the year: read from the oldest visit on, glucose
    // goes 5.9, 5.6, 5.2 and LDL 4.4, 3.6, 2.9. Each report date lies two days before its import,
    // and the newest visit has another provider than the two before it.
    const QList<Visit> visits{
        {QStringLiteral("intake/text-report.pdf"), QStringLiteral("blood-panel-2026-03.pdf"), at(2026, 3, 3, 9, 0),
         QStringLiteral("2026-03-01"), 5.2, 2.9, AIProvider::claude},
        {QStringLiteral("intake/mixed-report.pdf"), QStringLiteral("blood-panel-2025-09.pdf"), at(2025, 9, 12, 9, 0),
         QStringLiteral("2025-09-10"), 5.6, 3.6, AIProvider::openAI},
        {QStringLiteral("intake/scanned-report.pdf"), QStringLiteral("blood-panel-2025-03.pdf"), at(2025, 3, 6, 9, 0),
         QStringLiteral("2025-03-04"), 5.9, 4.4, AIProvider::openAI},
    };
    for (const Visit &visit : visits) {
        HealthReport report = vault.report(visit.fixture, visit.fileName, visit.importedAt);
        // The analysis is dated ten minutes after the import, 09:10 for an import at 09:00. The
        // edit may hold `visit` by reference because analysis() calls it before it returns and
        // does not keep it.
        report.setAnalysis(analysis(visit.provider, report, visit.importedAt.addSecs(600),
                                    [&visit](QJsonObject &reply) {
                                        setReportField(reply, QStringLiteral("report_date"), visit.reportDate);
                                        // With the limit at 6.1 all three glucose values, 5.2 to
                                        // 5.9, are in range.
                                        setMarker(reply, QStringLiteral("Glucose"), visit.glucose,
                                                  visit.glucose > 6.1 ? QStringLiteral("high") : QStringLiteral("in_range"));
                                        // With the limit at 3.0 the newest value, 2.9, is in
                                        // range, while 3.6 and 4.4 are high, so the series crosses
                                        // from one flag to the other.
                                        setMarker(reply, QStringLiteral("LDL cholesterol"), visit.ldl,
                                                  visit.ldl >= 3.0 ? QStringLiteral("high") : QStringLiteral("in_range"));
                                    }),
                           visit.provider);
        verify(report, visit.provider);
        report.status = ReportStatus::analyzed;
        state.reports.append(report);
    }
    // The newest report's text layer gives a local scan too.
    state.reports[0].localScan = vault.scan(state.reports[0], visits[0].importedAt.addSecs(60));

    // Done once the reports are in the state and have their analyses, since the keys are made from
    // both. The second visit has two actions completed, so the reply fixture must hold at least
    // two or the build throws.
    completeAction(state, state.reports[0], 0, at(2026, 3, 5, 19, 0));
    completeAction(state, state.reports[1], 0, at(2025, 9, 20, 19, 0));
    completeAction(state, state.reports[1], 1, at(2025, 10, 2, 19, 0));

    // Both sheets carry a review date, in contrast to the one appended at the end of this sample.
    state.dataSheets = {
        vault.sheet(fixture(QStringLiteral("sheets/trend_utf16.tsv")), QStringLiteral("glucose-diary.tsv"),
                    at(2025, 12, 1, 20, 0), at(2025, 12, 1, 20, 15)),
        vault.sheet(fixture(QStringLiteral("sheets/export.json")), QStringLiteral("portal-export.json"),
                    at(2025, 6, 30, 10, 0), at(2025, 6, 30, 10, 20)),
    };
    // Twelve monthly pairs from 1 April 2025 to 1 March 2026. Weight falls from 72.0 to 68.7 kg.
    // Blood pressure, taken two minutes later, falls from 132/86 to 121/81: the lower number drops
    // by one every second month because month / 2 is a whole-number division, 11 / 2 being 5.
    for (int month = 0; month < 12; ++month) {
        const QDateTime day = at(2025, 4, 1, 7, 30).addMonths(month);
        state.measurements.append(measurement(MeasurementKind::weight, 72.0 - 0.3 * month, QStringLiteral("kg"), day));
        state.measurements.append(measurement(MeasurementKind::bloodPressure, 132 - month, QStringLiteral("mmHg"),
                                              day.addSecs(120), 86 - month / 2));
    }

    // Two older records read on this computer and analysed by a local model, both reviewed: a
    // Markdown recheck whose local extraction found its collection date (its glucose in mmol/L,
    // where the laboratory PDF says mg/dL), and a text record whose extraction found no date
    // (only the dated scans enter the local trend). The text record's LDL is in mg/dL, the
    // recheck's in mmol/L: with one value in each, the local model's LDL series takes the newer
    // unit and says that it leaves one value out.
    HealthReport recheck = vault.report(QStringLiteral("samples/lipid-recheck.md"), QStringLiteral("lipid-recheck.md"),
                                        at(2025, 2, 16, 18, 0));
    recheck.localScan = vault.scan(recheck, at(2025, 2, 16, 18, 1));
    recheck.setAnalysis(analysis(AIProvider::ollama, recheck, at(2025, 2, 16, 18, 20),
                                 [](QJsonObject &reply) {
                                     setReportField(reply, QStringLiteral("report_date"), QStringLiteral("2025-02-14"));
                                     // No unit is passed for either marker, so both keep the units
                                     // of the reply fixture.
                                     setMarker(reply, QStringLiteral("Glucose"), 5.3, QStringLiteral("in_range"));
                                     setMarker(reply, QStringLiteral("LDL cholesterol"), 3.9, QStringLiteral("high"));
                                 }),
                        AIProvider::ollama);
    verify(recheck, AIProvider::ollama);
    recheck.status = ReportStatus::analyzed;

    HealthReport bloodCount = vault.report(QStringLiteral("intake/lab-utf16le.txt"), QStringLiteral("blood-count.txt"),
                                           at(2024, 11, 5, 8, 0));
    bloodCount.localScan = vault.scan(bloodCount, at(2024, 11, 5, 8, 1));
    bloodCount.setAnalysis(analysis(AIProvider::ollama, bloodCount, at(2024, 11, 5, 8, 15),
                                     [](QJsonObject &reply) {
                                         setReportField(reply, QStringLiteral("report_date"), QStringLiteral("2024-11-04"));
                                         // Value and unit change together here: 162 makes sense as
                                         // mg/dL but not in the unit of the LDL values above.
                                         // Glucose is not edited in this record and stays as the
                                         // fixture has it.
                                         setMarker(reply, QStringLiteral("LDL cholesterol"), 162, QStringLiteral("high"),
                                                   QStringLiteral("mg/dL"));
                                     }),
                           AIProvider::ollama);
    verify(bloodCount, AIProvider::ollama);
    bloodCount.status = ReportStatus::analyzed;
    // Appended after the three visits, which keeps the list newest first and leaves the indexes
    // used above pointing at the same reports.
    state.reports << recheck << bloodCount;

    // A data sheet nobody has reviewed yet: none of its rows enters the history.
    state.dataSheets.append(vault.sheet(fixture(QStringLiteral("sheets/labs_excel.csv")), QStringLiteral("labs.csv"),
                                        at(2025, 5, 20, 12, 0)));
    return state;
}

// Values read with a doubt or without a report date, and reviewed rows without a unit: a thyroid
// and iron panel a year apart read on this computer, the newer's ferritin ("1,250") marked for
// review as the extraction marks a number it could read two ways; a blood count that states no
// report date; and a reviewed wearable export that gives no unit for its columns.
OrvuState markedSample(const Vault &vault)
{
    OrvuState state = emptySample();
    HealthReport newer = vault.report(QStringLiteral("samples/thyroid-2026.md"), QStringLiteral("thyroid-2026.md"),
                                      at(2026, 3, 3, 9, 0));
    newer.localScan = vault.scan(newer, at(2026, 3, 3, 9, 1));
    // Goes through the scan's own candidates by reference, so the marks land in the report. A mark
    // that the extraction has already set is kept, since ferritin's is only added to it. The scan
    // must exist at this point, as the optional is read without a check.
    for (OCRMarkerCandidate &value : newer.localScan->markers)
        value.needsReview = value.needsReview || value.name == QLatin1String("Ferritin");
    HealthReport count = vault.report(QStringLiteral("intake/lab-utf16le.txt"), QStringLiteral("blood-count.txt"),
                                      at(2026, 2, 12, 18, 0));
    count.localScan = vault.scan(count, at(2026, 2, 12, 18, 1));
    HealthReport older = vault.report(QStringLiteral("samples/thyroid-2025.md"), QStringLiteral("thyroid-2025.md"),
                                      at(2025, 3, 5, 9, 0));
    older.localScan = vault.scan(older, at(2025, 3, 5, 9, 1));
    // Newest import first, with the undated blood count between the two thyroid panels.
    state.reports = {newer, count, older};
    state.dataSheets = {vault.sheet(fixture(QStringLiteral("sheets/activity_daily.csv")),
                                    QStringLiteral("wearable-activity.csv"), at(2026, 1, 8, 20, 0),
                                    at(2026, 1, 8, 20, 10))};
    return state;
}

// Values marked for review among clean ones, as a person finds them after importing reports:
// lipid panels of 2024, 2025 and 2026 and a recheck in 2025 read on this computer. The 2025
// triglycerides (a number read two ways) and the recheck's (in mmol/L, another unit than the
// panels') are marked, and so are the 2024 platelets (their unit, "K/µL" where the later panels
// write "10^3/µL", taken for damaged in reading).
OrvuState marksSample(const Vault &vault)
{
    OrvuState state = emptySample();
    // The file name serves twice, as the fixture under samples/ and as the name the report is
    // stored under. The scan is always made, which mark() below relies on.
    const auto panel = [&vault](const QString &file, const QDateTime &imported) {
        HealthReport report = vault.report(QStringLiteral("samples/") + file, file, imported);
        report.localScan = vault.scan(report, imported.addSecs(60));
        return report;
    };
    // Marks every candidate with exactly this name and replaces whatever reason it had. A name
    // that the scan does not contain changes nothing and gives no error, so the names used here
    // have to follow the sample files.
    const auto mark = [](HealthReport &report, const QString &name, const QString &reason) {
        for (OCRMarkerCandidate &value : report.localScan->markers) {
            if (value.name == name) {
                value.needsReview = true;
                value.reviewReason = reason;
            }
        }
    };
    HealthReport newest = panel(QStringLiteral("lipids-2026.md"), at(2026, 2, 16, 9, 0));
    HealthReport recheck = panel(QStringLiteral("lipids-2025-recheck.md"), at(2025, 8, 22, 9, 0));
    mark(recheck, QStringLiteral("Triglycerides"), QStringLiteral("number"));
    HealthReport middle = panel(QStringLiteral("lipids-2025.md"), at(2025, 2, 14, 9, 0));
    mark(middle, QStringLiteral("Triglycerides"), QStringLiteral("number"));
    HealthReport oldest = panel(QStringLiteral("lipids-2024.md"), at(2024, 2, 12, 9, 0));
    mark(oldest, QStringLiteral("Platelets"), QStringLiteral("unit"));
    // The order is by import date: February 2026, August 2025, February 2025, February 2024. Only
    // the newest report gets no mark from this builder.
    state.reports = {newest, recheck, middle, oldest};
    return state;
}

// The benchmarks' library, every report's original the one small text PDF.
OrvuState largeSample(const Vault &vault, int reports)
{
    OrvuState state = bench::makeLibrary(reports);
    // Read once, then sealed again for each report under that report's own id, so a library of
    // 1000 reports writes 1000 originals into the vault.
    const QByteArray original = fixture(QStringLiteral("intake/text-report.pdf"));
    for (HealthReport &report : state.reports) {
        // The kind has to be set before sealing, because seal() validates the bytes against it and
        // these bytes are a PDF whatever kind the library gave the report.
        report.sourceKind = HealthReportSourceKind::pdf;
        vault.seal(report, original);
        // No value may point past the last page of its original.
        for (ProviderAnalysis &entry : report.analyses) {
            // Uses the page count that seal() has just written, so this cannot move ahead of it.
            // With an original of one page, a marker on page 3 is moved to page 1.
            for (LabMarker &marker : entry.analysis.markers)
                marker.sourcePage = std::min(marker.sourcePage, report.pageCount);
        }
    }
    return state;
}

// A lab-results export of 20,000 rows (the header and 19,999 results), as the importer's
// largest accepted sheet. Every 97th result has no unit and every 89th no date.
QByteArray twentyThousandRows()
{
    // The two arrays belong together by index, "Glucose" with "mg/dL" and "TSH" with "mIU/L". Each
    // has eight entries, and the remainder by 8 below has to change with their number.
    static const char *const markers[] = {"Glucose", "Sodium", "Potassium", "Creatinine", "ALT", "HbA1c", "LDL", "TSH"};
    static const char *const units[] = {"mg/dL", "mmol/L", "mmol/L", "umol/L", "U/L", "%", "mg/dL", "mIU/L"};
    QByteArray text = "Test Name,Result,Units,Collection Date\r\n";
    const QDate first(2021, 1, 1);
    // Counting starts at 1 because the header takes up one of the allowed rows; starting at 0
    // would make the sheet one row too long.
    for (int row = 1; row < int(HealthDataSheetImporter::maximumRows); ++row) {
        const int m = row % 8;
        text += markers[m];
        // Values repeat in a fixed pattern between 40.0 and 129.9 with one decimal: row 1 gives
        // 40.7, and row 200 gives 90.0, since 1400 % 900 is 500. Nothing is random, so each build
        // makes the same bytes.
        text += ',' + QByteArray::number(40 + (row * 7 % 900) / 10.0, 'f', 1) + ',';
        // Only the content is left out and the commas are still written, so every row keeps four
        // fields. Row 97 reads "Sodium,107.9,,2021-01-13" and row 89 reads "Sodium,102.3,mmol/L,".
        if (row % 97 != 0)
            text += units[m];
        text += ',';
        // Eight neighbouring rows share a day, apart from where a multiple of 8 starts the next
        // one: rows 1 to 7 fall on 1 January 2021, rows 8 to 15 on 2 January.
        if (row % 89 != 0)
            text += first.addDays(row / 8).toString(Qt::ISODate).toLatin1();
        text += "\r\n";
    }
    return text;
}

OrvuState sheetSample(const Vault &vault)
{
    OrvuState state = emptySample();
    // The sheet counts as reviewed, half an hour after its import. Its rows are generated and
    // parsed anew on each call, so this sample costs a full import every time it is made.
    state.dataSheets = {vault.sheet(twentyThousandRows(), QStringLiteral("lab-history.csv"), at(2026, 2, 2, 18, 0),
                                    at(2026, 2, 2, 18, 30))};
    return state;
}

// Health exports as people save them, none reviewed yet: a synthetic patient's observations
// with text answers left out, a workbook whose second sheet repeats its first, and a sheet of
// decimal commas whose numbers with a point read two ways.
OrvuState exportsSample(const Vault &vault)
{
    OrvuState state = emptySample();
    // No review date is passed for any of the three, which is what leaves them unreviewed.
    state.dataSheets = {
        vault.sheet(fixture(QStringLiteral("sheets/observations_one_person.csv")), QStringLiteral("observations.csv"),
                    at(2026, 2, 20, 9, 0)),
        vault.sheet(fixture(QStringLiteral("sheets/readings_with_copy.xlsx")), QStringLiteral("readings.xlsx"),
                    at(2026, 2, 18, 9, 0)),
        vault.sheet(fixture(QStringLiteral("sheets/decimal_text_cells.csv")), QStringLiteral("esami.csv"),
                    at(2026, 2, 16, 9, 0)),
    };
    return state;
}

} // namespace

// make() accepts exactly these names, and the message for an unknown name lists them. A name added
// here also needs its own branch in make(), or it falls through to the last one and gets the sheet
// sample.
QStringList names()
{
    return {QStringLiteral("sample"), QStringLiteral("empty"), QStringLiteral("records"), QStringLiteral("analysis"),
            QStringLiteral("local-only"), QStringLiteral("emergency"), QStringLiteral("longitudinal"),
            QStringLiteral("marked"), QStringLiteral("marks"), QStringLiteral("lib200"), QStringLiteral("lib1000"), QStringLiteral("sheet20k"),
            QStringLiteral("exports")};
}

// Sets up no keychain backend of its own, so a caller that wants the keyring in a file has to set
// that before calling. If the sample cannot be built, the exception leaves here before any state
// is saved.
void seed(const QString &name, const QString &dataFolder)
{
    const OrvuState state = make(name, dataFolder);
    LocalEncryptedStore(dataFolder).saveState(state);
}

// The state that comes back points at originals sealed in `dataFolder` through its encrypted
// paths, so it belongs with that folder and is of little use without it.
OrvuState make(const QString &name, const QString &dataFolder)
{
    // Checked before the store is opened, so an unknown name writes nothing into the folder.
    if (!names().contains(name))
        throw std::invalid_argument("unknown sample " + name.toStdString() + " (one of "
                                    + names().join(QStringLiteral(", ")).toStdString() + ")");
    const Vault vault(dataFolder);
    OrvuState state;
    // The final branch has no test of its own and serves "sheet20k", the one name left over after
    // the check above.
    if (name == QLatin1String("sample"))
        state = defaultSample(vault);
    else if (name == QLatin1String("empty"))
        state = emptySample();
    else if (name == QLatin1String("records"))
        state = recordsSample(vault);
    else if (name == QLatin1String("analysis"))
        state = analysisSample(vault);
    else if (name == QLatin1String("local-only"))
        state = localOnlySample(vault);
    else if (name == QLatin1String("emergency"))
        state = emergencySample(vault);
    else if (name == QLatin1String("longitudinal"))
        state = longitudinalSample(vault);
    else if (name == QLatin1String("marked"))
        state = markedSample(vault);
    else if (name == QLatin1String("marks"))
        state = marksSample(vault);
    else if (name == QLatin1String("lib200"))
        state = largeSample(vault, 200);
    else if (name == QLatin1String("lib1000"))
        state = largeSample(vault, 1000);
    else if (name == QLatin1String("exports"))
        state = exportsSample(vault);
    else
        state = sheetSample(vault);
    return state;
}

} // namespace orvu::test::samples
