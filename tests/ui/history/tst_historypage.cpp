// The History screen's state against a real coordinator (vault in a throw-away folder, keyring in
// memory): the source it opens on, the first marker of a source, what survives a change of the
// workspace, the source cards' counts, and the original of the selected report.

#include "MemoryKeychainBackend.h"
#include "Records.h"
#include "TestPorts.h"
#include "ui/history/HistoryPage.h"
#include "vault/KeychainStore.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

Q_DECLARE_METATYPE(orvu::OrvuState)

namespace {

QDateTime day(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(9, 0), Qt::UTC);
}

ManualMeasurement named(const QString &name, double value, const QString &unit, const QDateTime &when)
{
    ManualMeasurement result = measurement(value, MeasurementKind::custom);
    result.name = name;
    result.unit = unit;
    result.observedAt = when;
    result.createdAt = when;
    return result;
}

// A report whose local scan found `markers` (name, value, unit) on a page, dated when `date` is.
HealthReport scanned(const QString &fileName, const std::optional<QDateTime> &date,
                     const QList<std::tuple<QString, double, QString>> &markers)
{
    HealthReport result = report(fileName);
    LocalOCRScan scan;
    scan.scannedAt = day(2026, 2, 1);
    scan.reportDate = date;
    for (const auto &[name, value, unit] : markers) {
        OCRMarkerCandidate candidate;
        candidate.name = name;
        candidate.numericValue = value;
        candidate.resultText = QString::number(value);
        candidate.unit = unit;
        candidate.sourcePage = 2;
        scan.markers.append(candidate);
    }
    result.localScan = scan;
    return result;
}

// A report with `provider`'s analysis, dated and verified.
HealthReport verified(const QString &fileName, AIProvider provider, const QString &reportDate, const QString &glucose)
{
    HealthReport result = report(fileName);
    MedicalAnalysis value = analysis(glucose);
    value.reportDate = reportDate;
    result.setAnalysis(value, provider);
    result.verifiedProviders.insert(provider);
    result.status = ReportStatus::analyzed;
    return result;
}

HealthDataSheet sheet(bool reviewed)
{
    HealthDataSheet result;
    result.id = QUuid::createUuid();
    result.fileName = QStringLiteral("labs.csv");
    result.importedAt = day(2026, 1, 3);
    result.isReviewed = reviewed;
    SheetBiomarker row;
    row.name = QStringLiteral("Glucose");
    row.resultText = QStringLiteral("95");
    row.numericValue = 95;
    row.hasNumericValue = true;
    row.unit = QStringLiteral("mg/dL");
    row.observedAt = day(2024, 1, 5);
    row.sourceSheet = QStringLiteral("labs");
    row.sourceRow = 2;
    result.biomarkers = {row};
    return result;
}

} // namespace

class HistoryPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestPorts> m_ports;
    std::unique_ptr<AppModel> m_model;

    void load(const OrvuState &state)
    {
        m_ports->vault->saveState(state);
        Access::load(*m_model, state);
    }

    OrvuState library(QList<HealthReport> reports, QList<HealthDataSheet> sheets = {},
                      QList<ManualMeasurement> measurements = {})
    {
        OrvuState state;
        state.profileName = QStringLiteral("Ada");
        state.reports = std::move(reports);
        state.dataSheets = std::move(sheets);
        state.measurements = std::move(measurements);
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        KeychainStore::setBackend(std::make_shared<MemoryKeychainBackend>());
    }

    void init()
    {
        m_ports = std::make_unique<TestPorts>();
        m_model = std::make_unique<AppModel>(m_ports->ports());
        settle();
    }

    void cleanup()
    {
        m_model.reset();
        m_ports.reset();
    }

    void opensOnTheFirstSourceWithPoints_data()
    {
        QTest::addColumn<OrvuState>("state");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("marker");
        QTest::newRow("empty workspace") << library({}) << "ocr" << "";
        QTest::newRow("measurements and verified analyses")
            << library({verified("a.pdf", AIProvider::claude, "2026-01-15", "5.4")}, {},
                       {named("Weight", 70, "kg", day(2026, 1, 2))})
            << "manual" << "Weight";
        QTest::newRow("a reviewed sheet and verified analyses")
            << library({verified("a.pdf", AIProvider::openAI, "2026-01-15", "5.4")}, {sheet(true)})
            << "data-sheets" << "Glucose";
        QTest::newRow("only an unreviewed sheet")
            << library({verified("a.pdf", AIProvider::ollama, "2026-01-15", "5.4")}, {sheet(false)})
            << "ollama" << "Glucose";
        QTest::newRow("verified Claude and Ollama")
            << library({verified("a.pdf", AIProvider::ollama, "2026-01-15", "5.4"),
                        verified("b.pdf", AIProvider::claude, "2025-06-02", "5.1")})
            << "claude" << "Glucose";
        QTest::newRow("local extraction first")
            << library({scanned("scan.pdf", day(2025, 3, 1), {{"Ferritin", 18, "ng/mL"}})}, {},
                       {named("Weight", 70, "kg", day(2026, 1, 2))})
            << "ocr" << "Ferritin";
    }
    void opensOnTheFirstSourceWithPoints()
    {
        QFETCH(OrvuState, state);
        QFETCH(QString, source);
        QFETCH(QString, marker);
        load(state);
        ui::HistoryPage page;
        page.setSource(m_model.get());
        QCOMPARE(page.sourceID(), QStringLiteral("ocr"));
        QCOMPARE(page.markerName(), QString());
        page.appear();
        QCOMPARE(page.sourceID(), source);
        QCOMPARE(page.markerName(), marker);
        QCOMPARE(page.series()->rowCount() > 0, !marker.isEmpty());
    }

    // Marker names sort by code point: upper-case letters before lower-case ones.
    void firstMarkerInCodePointOrder()
    {
        load(library({}, {},
                      {named("eGFR", 92, "mL/min", day(2026, 1, 2)), named("LDL", 2.9, "mmol/L", day(2026, 1, 3)),
                       named("Weight", 70, "kg", day(2026, 1, 4))}));
        ui::HistoryPage page;
        page.setSource(m_model.get());
        page.appear();
        QCOMPARE(page.markers(), (QStringList{"LDL", "Weight", "eGFR"}));
        QCOMPARE(page.markerName(), QStringLiteral("LDL"));
    }

    // Picking a source chooses its first marker (none when it has no points); the workspace
    // changing keeps the chosen marker even when its points are gone.
    void markerFollowsTheSourceNotTheWorkspace()
    {
        OrvuState state = library({verified("a.pdf", AIProvider::claude, "2026-01-15", "5.4")}, {},
                                  {named("eGFR", 92, "mL/min", day(2026, 1, 2)),
                                   named("LDL", 2.9, "mmol/L", day(2026, 1, 3))});
        load(state);
        ui::HistoryPage page;
        page.setSource(m_model.get());
        page.appear();
        QCOMPARE(page.sourceID(), QStringLiteral("manual"));
        page.setMarkerName(QStringLiteral("eGFR"));

        page.chooseSource(QStringLiteral("claude"));
        QCOMPARE(page.markerName(), QStringLiteral("Glucose"));
        page.chooseSource(QStringLiteral("gemini"));
        QCOMPARE(page.markerName(), QString());
        QCOMPARE(page.emptyTitle(), QStringLiteral("No comparable verified history yet."));
        page.chooseSource(QStringLiteral("manual"));
        QCOMPARE(page.markerName(), QStringLiteral("LDL"));
        page.setMarkerName(QStringLiteral("eGFR"));
        QCOMPARE(page.series()->rowCount(), 1);

        QSignalSpy changed(&page, &ui::HistoryPage::changed);
        m_model->deleteMeasurement(state.measurements.at(0).id.toString(QUuid::WithoutBraces));
        settle();
        QCOMPARE(page.markerName(), QStringLiteral("eGFR"));
        QCOMPARE(page.series()->rowCount(), 0);
        QCOMPARE(page.sourceCardSummary(), QStringLiteral("1 local measurement \u00B7 1 chart point"));
        QCOMPARE(page.emptyTitle(), QStringLiteral("No manual measurements yet."));
        QCOMPARE(page.emptyAction(), QStringLiteral("quickEntry"));
        QVERIFY(changed.count() >= 1);
    }

    // While local extraction has points the person's source stays whenever the screen comes on
    // again; without them the first source with points takes over.
    void chosenSourceSurvivesWhileLocalExtractionHasPoints()
    {
        const HealthReport scan = scanned("scan.pdf", day(2025, 3, 1), {{"Ferritin", 18, "ng/mL"}});
        OrvuState state = library({scan, verified("a.pdf", AIProvider::claude, "2026-01-15", "5.4")}, {},
                                  {named("Weight", 70, "kg", day(2026, 1, 2))});
        load(state);
        ui::HistoryPage page;
        page.setSource(m_model.get());
        page.appear();
        page.chooseSource(QStringLiteral("claude"));
        page.appear();
        QCOMPARE(page.sourceID(), QStringLiteral("claude"));

        state.reports.removeFirst();
        load(state);
        page.appear();
        QCOMPARE(page.sourceID(), QStringLiteral("manual"));
        QCOMPARE(page.markerName(), QStringLiteral("Weight"));
    }

    // Scans without a detected date count as extracted and their candidates are counted as
    // undated; the empty state under the OCR card says that no date was found.
    void sourceCardsCountTheWholeSource()
    {
        load(library({scanned("first.pdf", std::nullopt, {{"Ferritin", 18, "ng/mL"}}),
                      scanned("second.pdf", std::nullopt, {{"Glucose", 5.4, "mmol/L"}})},
                     {sheet(false)}));
        ui::HistoryPage page;
        page.setSource(m_model.get());
        page.appear();
        QCOMPARE(page.sourceID(), QStringLiteral("ocr"));
        QCOMPARE(page.sourceCard(), QStringLiteral("ocr"));
        QCOMPARE(page.sourceCardSummary(), QStringLiteral("2 reports extracted \u00B7 2 numeric candidates, none dated; "
                                                          "they are listed with their reports in Records"));
        QCOMPARE(page.emptyTitle(), QStringLiteral("No dated local extraction yet."));
        QCOMPARE(page.emptyAction(), QStringLiteral("records"));

        page.chooseSource(QStringLiteral("data-sheets"));
        QCOMPARE(page.sourceCard(), QStringLiteral("dataSheets"));
        QCOMPARE(page.sourceCardSummary(), QStringLiteral("0 reviewed sheets \u00B7 0 comparable rows"));
        QCOMPARE(page.emptyTitle(), QStringLiteral("No comparable verified history yet."));
        page.chooseSource(QStringLiteral("manual"));
        QCOMPARE(page.sourceCard(), QStringLiteral("none"));
    }

    // A marker in two units: only the points in the unit of the oldest form the series; units
    // match ignoring case. The chart's texts follow the series.
    void seriesKeepsTheFirstUnit()
    {
        load(library({scanned("old.pdf", day(2024, 3, 18), {{"Glucose", 92, "mg/dL"}}),
                      scanned("mid.pdf", day(2025, 2, 14), {{"Glucose", 5.3, "mmol/L"}}),
                      scanned("new.pdf", day(2026, 1, 10), {{"Glucose", 99, "MG/DL"}})}));
        ui::HistoryPage page;
        page.setSource(m_model.get());
        page.appear();
        QCOMPARE(page.markerName(), QStringLiteral("Glucose"));
        QCOMPARE(page.series()->rowCount(), 2);
        QCOMPARE(page.chartDetail(), QStringLiteral("2 OCR PREVIEW POINTS \u00B7 mg/dL"));
        QVERIFY(page.chartCaption().startsWith(QStringLiteral("This straight line")));
        QCOMPARE(page.direction(), QStringLiteral("Higher"));
        QCOMPARE(page.changeText(), QStringLiteral("+7 MG/DL"));
        QCOMPARE(page.percentageText(), QStringLiteral("+7.6%"));
        QCOMPARE(page.previousResult(), QStringLiteral("92 mg/dL"));
        QCOMPARE(page.latestDate(), QStringLiteral("Jan 10, 2026"));
        QCOMPARE(page.fourthColumnHeader(), QStringLiteral("PAGE"));
        // The notice counts this marker's values only and names the unit left out.
        QCOMPARE(page.leftOutText(), QStringLiteral("1 of 3 values not shown: it is in mmol/L; the chart shows mg/dL."));
    }

    // A report's "OCR trend" opens on that report's first marker whose value is not marked, not
    // on the first marker of every report; a damaged name marked for review is never the opening
    // marker; a marked value is listed but off the line and out of the comparison.
    void opensOnTheReportsOwnCleanMarker()
    {
        HealthReport older = scanned("older.pdf", day(2024, 5, 1), {{"Albumin", 40, "g/L"}, {"TSH", 2.1, "mIU/L"}});
        HealthReport newer = scanned("newer.pdf", day(2025, 5, 1),
                                     {{"@Emperature Celsius", 36.6, "C"}, {"Albumin", 41, "g/L"}, {"TSH", 1900, "mIU/L"}});
        newer.localScan->markers[0].needsReview = true;
        newer.localScan->markers[1].needsReview = true;
        newer.localScan->markers[2].needsReview = true;
        HealthReport third = scanned("third.pdf", day(2025, 9, 1), {{"TSH", 1.8, "mIU/L"}});
        load(library({third, newer, older}));
        ui::HistoryPage page;
        page.setSource(m_model.get());
        page.appear();
        QCOMPARE(page.markerName(), QStringLiteral("Albumin"));

        m_model->showLocalTrend(third.id.toString(QUuid::WithoutBraces));
        page.appear();
        QCOMPARE(page.sourceID(), QStringLiteral("ocr"));
        QCOMPARE(page.markerName(), QStringLiteral("TSH"));
        QCOMPARE(page.series()->rowCount(), 3);
        QCOMPARE(page.markedCount(), 1);
        QCOMPARE(page.marked()->records().constFirst().sourceText, newer.localScan->markers.at(2).rawLine);
        QCOMPARE(page.previousResult(), QStringLiteral("2.1 mIU/L"));
        QCOMPARE(page.latestResult(), QStringLiteral("1.8 mIU/L"));
        // Taken once: showing History again opens as usual, on the first clean marker.
        page.appear();
        QCOMPARE(page.markerName(), QStringLiteral("Albumin"));
    }

    // Reviewed sheet rows without a unit: the data-sheet source says which and why instead of
    // asking for AI analyses.
    void unitlessSheetRowsAreExplained()
    {
        HealthDataSheet wearable = sheet(true);
        wearable.fileName = QStringLiteral("wearable.csv");
        for (SheetBiomarker &row : wearable.biomarkers) {
            row.name = QStringLiteral("Steps");
            row.unit.clear();
            row.sourceColumn = 2;
        }
        load(library({}, {wearable}));
        ui::HistoryPage page;
        page.setSource(m_model.get());
        page.chooseSource(QStringLiteral("data-sheets"));
        const QString unitless = QStringLiteral("1 reviewed row of wearable stays out of charts because the sheet gives "
                                                "no unit for it (column B \u201CSteps\u201D).");
        QCOMPARE(page.unitlessText(), unitless);
        QCOMPARE(page.emptyTitle(), QStringLiteral("No reviewed row with a date and a unit yet."));
        QVERIFY(page.emptyDetail().startsWith(unitless));
        QCOMPARE(page.emptyAction(), QStringLiteral("biomarkers"));
    }

    // "View original" is offered while the selected report has a local scan, whatever marker is
    // shown; an original that cannot be opened is reported by the coordinator's toast.
    void viewOriginalFollowsTheSelectedReport()
    {
        const HealthReport withScan = scanned("scan.pdf", day(2025, 3, 1), {{"Ferritin", 18, "ng/mL"}});
        const HealthReport plain = report(QStringLiteral("plain.pdf"));
        load(library({withScan, plain}));
        ui::HistoryPage page;
        page.setSource(m_model.get());
        page.appear();
        m_model->setSelectedReportID(withScan.id.toString(QUuid::WithoutBraces));
        QVERIFY(page.canViewOriginal());
        QSignalSpy changed(&page, &ui::HistoryPage::changed);
        m_model->setSelectedReportID(plain.id.toString(QUuid::WithoutBraces));
        QVERIFY(!page.canViewOriginal());
        QCOMPARE(changed.count(), 1);

        m_model->setSelectedReportID(withScan.id.toString(QUuid::WithoutBraces));
        page.viewOriginal();
        QCOMPARE(m_model->toastText().value_or(QString()), QStringLiteral("The encrypted original could not be opened."));
    }
};

QTEST_GUILESS_MAIN(HistoryPageTest)
#include "tst_historypage.moc"
