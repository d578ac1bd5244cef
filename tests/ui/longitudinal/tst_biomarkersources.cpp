// The Biomarkers page's sources against a real coordinator: which values each source holds,
// how the selection settles when the controls come into view, and how it follows the workspace.

#include "Records.h"
#include "TestPorts.h"
#include "ui/longitudinal/LongitudinalObjects.h"
#include "vault/KeychainStore.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

namespace {

// The sample library (two reports, the older analysed by OpenAI, unreviewed; one weight) with
// the measurements taken out, so nothing is a source yet.
OrvuState bareLibrary()
{
    OrvuState state = sampleLibrary();
    state.measurements.clear();
    return state;
}

HealthDataSheet sheet(bool reviewed, const QStringList &markers)
{
    HealthDataSheet result;
    result.id = QUuid::createUuid();
    result.fileName = QStringLiteral("labs.csv");
    result.isReviewed = reviewed;
    for (qsizetype i = 0; i < markers.size(); ++i) {
        SheetBiomarker row;
        row.name = markers.at(i);
        row.numericValue = 4.0 + double(i);
        row.hasNumericValue = true;
        row.resultText = QString::number(row.numericValue);
        row.unit = QStringLiteral("mmol/L");
        row.observedAt = QDateTime(QDate(2024, 1, 5), QTime(8, 0), Qt::UTC);
        row.sourceSheet = QStringLiteral("labs");
        row.sourceRow = i + 2;
        result.biomarkers.append(row);
    }
    return result;
}

} // namespace

class TestBiomarkerSources : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestPorts> m_ports;
    std::unique_ptr<AppModel> m_model;

    AppModel &model() { return *m_model; }

    std::unique_ptr<ui::BiomarkerSources> sourcesOn(const OrvuState &state)
    {
        Access::load(model(), state);
        auto sources = std::make_unique<ui::BiomarkerSources>();
        sources->setSource(&model());
        return sources;
    }

private Q_SLOTS:
    void init()
    {
        KeychainStore::deleteVaultKey();
        m_ports = std::make_unique<TestPorts>();
        m_model = std::make_unique<AppModel>(m_ports->ports());
        settle();
    }

    void cleanup()
    {
        m_model.reset();
        m_ports.reset();
        KeychainStore::deleteVaultKey();
    }

    // Unreviewed sheets and unverified analyses feed no source: the page shows its empty state.
    void unreviewedValuesAreNoSource()
    {
        OrvuState state = bareLibrary();
        state.dataSheets = {sheet(false, {QStringLiteral("Glucose")})};
        const auto sources = sourcesOn(state);
        QVERIFY(!sources->hasPoints());
        QVERIFY(sources->sources().isEmpty());
        QCOMPARE(sources->sourceID(), QStringLiteral("sheet"));
        QCOMPARE(sources->markerName(), QString());
        QCOMPARE(sources->countText(), QStringLiteral("0 SOURCE VALUES"));
    }

    // Values only from one provider's verified analysis: the source moves from "sheet" to that
    // provider and its first marker is selected.
    void onlyAVerifiedAnalysis()
    {
        OrvuState state = bareLibrary();
        HealthReport &analysed = state.reports[1];
        for (ProviderAnalysis &entry : analysed.analyses)
            entry.analysis.reportDate = QStringLiteral("2026-01-15");
        analysed.verifiedProviders.insert(AIProvider::openAI);
        const auto sources = sourcesOn(state);
        QCOMPARE(sources->sources(), QStringList{"openai"});
        QCOMPARE(sources->sourceLabels(), QStringList{"OpenAI"});
        QCOMPARE(sources->sourceID(), QStringLiteral("openai"));
        QCOMPARE(sources->markerName(), QStringLiteral("Glucose"));
        QCOMPARE(sources->series()->rowCount(), 1);
        QCOMPARE(sources->countText(), QStringLiteral("1 SOURCE VALUE"));
    }

    // Choosing another source selects its first marker even when the old one exists there too;
    // a change that leaves the marker list as it was keeps the person's choice.
    void selectionFollowsSourceAndMarkers()
    {
        OrvuState state = bareLibrary();
        state.dataSheets = {sheet(true, {QStringLiteral("Weight"), QStringLiteral("Albumin")})};
        state.measurements = {measurement(72.5)};
        const auto sources = sourcesOn(state);
        QCOMPARE(sources->sources(), (QStringList{"manual", "sheet"}));
        QCOMPARE(sources->sourceID(), QStringLiteral("sheet"));
        QCOMPARE(sources->markerName(), QStringLiteral("Albumin"));
        sources->setMarkerName(QStringLiteral("Weight"));

        QSignalSpy markerChanged(sources.get(), &ui::BiomarkerSources::markerNameChanged);
        // Another measurement: the sheet's markers stay the same list, so the choice stays.
        Access::setMeasurements(model(), {measurement(72.5), measurement(71.0)});
        settle(); // the values are rebuilt off the GUI thread
        QCOMPARE(sources->markerName(), QStringLiteral("Weight"));
        QCOMPARE(markerChanged.count(), 0);
        QCOMPARE(sources->totalCount(), 4);

        sources->setSourceID(QStringLiteral("manual"));
        QCOMPARE(sources->markerName(), QStringLiteral("Weight"));
        QCOMPARE(sources->points()->rowCount(), 2);
        sources->setSourceID(QStringLiteral("sheet"));
        QCOMPARE(sources->markerName(), QStringLiteral("Albumin"));
    }

    // A source that disappears while shown stays selected with nothing to chart.
    void vanishedSourceStaysSelected()
    {
        OrvuState state = bareLibrary();
        state.dataSheets = {sheet(true, {QStringLiteral("Albumin")})};
        state.measurements = {measurement(72.5)};
        const auto sources = sourcesOn(state);
        QCOMPARE(sources->markerName(), QStringLiteral("Albumin"));
        state.dataSheets.clear();
        Access::load(model(), state);
        settle();
        QCOMPARE(sources->sourceID(), QStringLiteral("sheet"));
        QVERIFY(sources->markers().isEmpty());
        QCOMPARE(sources->markerName(), QString());
        QCOMPARE(sources->series()->rowCount(), 0);
        QVERIFY(sources->hasPoints());
    }
};

QTEST_MAIN(TestBiomarkerSources)
#include "tst_biomarkersources.moc"
