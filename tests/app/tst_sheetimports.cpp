// Health exports imported as a user imports them (the real sheet reader, the real vault on disk,
// the test session's keyring): what an import left out is said in its toast, kept with the sheet
// and shown on its card; a sheet's times of day stay apart in the history; a correction keeps a
// sheet's date as written. Fixtures: tests/fixtures/sheets/make_saved_exports.py.
#include "CoordinatorTest.h"
#include "Records.h"
#include "app/InsightModels.h"
#include "app/WorkspaceModels.h"
#include "insights/DashboardBuilder.h"
#include "model/HealthDateParser.h"
#include "model/Json.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <numeric>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

namespace {

QByteArray fixtureBytes(const QString &name)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/sheets/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

const QString reviewTail = QStringLiteral(". Review the detected rows before using them in trends.");

} // namespace

class TestSheetImports : public QObject, CoordinatorTest
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_chosen;

    OrvuState onDisk() { return m_ports->vault->loadStateWithRecovery().state; }

    void start()
    {
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        startModel();
        m_ports->executor->runAll();
        Access::load(model(), OrvuState());
    }

    // Imports a fixture as the user picks it; the imported sheet.
    HealthDataSheet import(const QString &fixture)
    {
        const QString path = m_chosen->filePath(fixture);
        QFile file(path);
        const QByteArray bytes = fixtureBytes(fixture);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(fixture));
        file.close();
        if (!m_ports->executor->runUntilDone(model().importDataSheet(QUrl::fromLocalFile(path))))
            return HealthDataSheet();
        return model().dataSheetList().constFirst();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void init()
    {
        QVERIFY(openPorts());
        m_chosen = std::make_unique<QTemporaryDir>();
        QVERIFY(m_chosen->isValid());
    }

    void cleanup()
    {
        closePorts();
        m_chosen.reset();
    }

    // What an import left out, and why, is said in its toast, kept with the sheet in the library
    // and read by the sheet's card; the library read back holds the same.
    void whatAnImportLeftOutIsKeptAndSaid_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("values");
        QTest::addColumn<QString>("leftOut");
        QTest::addColumn<QString>("skipped");
        QTest::newRow("answers in words and a survey question")
            << "observations_one_person.csv" << 25
            << "5 text rows left out: answers without a number; 20 survey answers left out: answers to questions, "
               "not measurements"
            << "";
        QTest::newRow("an analysis copy and a sheet of notes")
            << "readings_with_copy.xlsx" << 90 << ""
            << "Sheet \u201CSoln\u201D skipped: it repeats sheet \u201CData\u201D (the same dates, names and values); "
               "Sheet \u201CNotes\u201D skipped: no table of results";
        QTest::newRow("every row read") << "messwerte_de.csv" << 60 << "" << "";
    }

    void whatAnImportLeftOutIsKeptAndSaid()
    {
        QFETCH(QString, fixture);
        QFETCH(int, values);
        QFETCH(QString, leftOut);
        QFETCH(QString, skipped);
        start();
        const HealthDataSheet sheet = import(fixture);
        QCOMPARE(sheet.biomarkers.size(), values);

        const QStringList said = QStringList{leftOut, skipped}.filter(QRegularExpression(QStringLiteral(".")));
        QCOMPARE(model().toastText().value_or(QString()),
                 QStringLiteral("Data sheet encrypted") + (said.isEmpty() ? QString() : QStringLiteral(": "))
                     + said.join(QStringLiteral("; ")) + reviewTail);

        DataSheetListModel cards;
        cards.setRecords(model().dataSheetList());
        const QModelIndex card = cards.index(0);
        QCOMPARE(cards.data(card, DataSheetRoles::LeftOutRole).toString(), leftOut);
        QCOMPARE(cards.data(card, DataSheetRoles::SkippedSheetsRole).toString(), skipped);

        // Kept in the library as it was imported, and read back so.
        QCOMPARE(onDisk().dataSheets, model().dataSheetList());
        Access::load(model(), onDisk());
        QCOMPARE(model().dataSheetList().constFirst().leftOutRows, sheet.leftOutRows);
        QCOMPARE(model().dataSheetList().constFirst().skippedSheets, sheet.skippedSheets);
    }

    // A continuous-glucose export, reviewed: its readings of one day are apart in the history,
    // each at its time as written.
    void readingsOfADayStayApartInTheHistory()
    {
        start();
        const HealthDataSheet sheet = import(QStringLiteral("cgm_readings.tsv"));
        QCOMPARE(sheet.biomarkers.size(), 111);
        model().markDataSheetReviewed(json::uuidText(sheet.id));
        m_ports->executor->runAll();
        const QList<HistoryPoint> points = DashboardBuilder::allReviewedPoints(
            model().reportList(), model().dataSheetList(), model().measurementList());
        QCOMPARE(points.size(), 111);
        QSet<qint64> instants;
        for (const HistoryPoint &point : points)
            instants.insert(point.date.toMSecsSinceEpoch());
        QCOMPARE(instants.size(), 111);

        HistoryPointListModel rows;
        rows.setRecords(points);
        QStringList firstOfADay;
        for (int i = 0; i < 3; ++i)
            firstOfADay << rows.data(rows.index(i), HistoryPointRoles::DateTextRole).toString();
        QCOMPARE(firstOfADay, (QStringList{"Mar 18, 2017, 7:00\u202FAM", "Mar 18, 2017, 7:05\u202FAM",
                                           "Mar 18, 2017, 7:10\u202FAM"}));
        // Kept in the library as written, and read back so.
        const OrvuState stored = onDisk();
        QCOMPARE(stored.dataSheets.constFirst().biomarkers, model().dataSheetList().constFirst().biomarkers);
        QVERIFY(HealthDateParser::hasWrittenTime(*stored.dataSheets.constFirst().biomarkers.constFirst().observedAt));
    }

    // A reviewed wearable export whose header gives no unit: its values stay out of the history,
    // and the sheet says which of its columns gave them, each with its markers and count.
    void columnsWithoutUnitsAreNamed()
    {
        start();
        const HealthDataSheet sheet = import(QStringLiteral("activity_daily.csv"));
        // 30 days of 13 measure columns, from TotalSteps (C) to Calories (O).
        QCOMPARE(sheet.biomarkers.size(), 30 * 13);
        model().markDataSheetReviewed(json::uuidText(sheet.id));
        m_ports->executor->runAll();
        const HealthDataSheet reviewed = onDisk().dataSheets.constFirst();
        QVERIFY(reviewed.isReviewed);
        QVERIFY(DashboardBuilder::allReviewedPoints(model().reportList(), model().dataSheetList(),
                                                    model().measurementList())
                    .isEmpty());

        const QList<HealthDataSheet::UnitlessColumn> columns = reviewed.unitlessColumns();
        QCOMPARE(columns.size(), 13);
        for (qsizetype i = 0; i < columns.size(); ++i) {
            QCOMPARE(columns.at(i).column, qint64(3 + i));
            QCOMPARE(columns.at(i).values, qint64(30));
            QCOMPARE(columns.at(i).markers.size(), 1);
        }
        QCOMPARE(columns.constFirst().label(false), QStringLiteral("TotalSteps (col C)"));
        QCOMPARE(columns.constLast().label(false), QStringLiteral("Calories (col O)"));
        QCOMPARE(columns.constFirst().label(true), QStringLiteral("TotalSteps (CSV \u00B7 col C)"));

        // A unit given by a correction takes its column's row out of the list, the rest stay.
        const SheetBiomarker steps = reviewed.biomarkers.constFirst();
        QVERIFY(model().updateDataSheetMarker(json::uuidText(sheet.id), steps.id(), steps.name, steps.resultText,
                                              QStringLiteral("steps"), QVariant(*steps.observedAt)));
        m_ports->executor->runAll();
        const QList<HealthDataSheet::UnitlessColumn> after = onDisk().dataSheets.constFirst().unitlessColumns();
        QCOMPARE(after.size(), 13);
        const auto stepsColumn = std::find_if(after.cbegin(), after.cend(),
                                              [](const HealthDataSheet::UnitlessColumn &c) { return c.column == 3; });
        QVERIFY(stepsColumn != after.cend());
        QCOMPARE(stepsColumn->values, qint64(29));
        QCOMPARE(std::accumulate(after.cbegin(), after.cend(), qint64(0),
                                 [](qint64 sum, const HealthDataSheet::UnitlessColumn &c) { return sum + c.values; }),
                 qint64(30 * 13 - 1));
    }

    // A correction of a row keeps its date as the sheet's are kept: a time as written, a midnight
    // as the day alone.
    void aCorrectionKeepsItsDateAsWritten_data()
    {
        QTest::addColumn<QTime>("typed");
        QTest::addColumn<bool>("writtenTime");
        QTest::newRow("a time of day") << QTime(7, 55) << true;
        QTest::newRow("midnight is the day") << QTime(0, 0) << false;
    }

    void aCorrectionKeepsItsDateAsWritten()
    {
        QFETCH(QTime, typed);
        QFETCH(bool, writtenTime);
        start();
        const HealthDataSheet sheet = import(QStringLiteral("cgm_readings.tsv"));
        const SheetBiomarker row = sheet.biomarkers.constFirst();
        // The correction sheet types local wall-clock time.
        const QDateTime local(QDate(2017, 3, 18), typed, Qt::LocalTime);
        QVERIFY(model().updateDataSheetMarker(json::uuidText(sheet.id), row.id(), row.name, row.resultText,
                                              QStringLiteral("mg/dL"), QVariant(local)));
        m_ports->executor->runAll();
        const SheetBiomarker corrected = onDisk().dataSheets.constFirst().biomarkers.constFirst();
        QCOMPARE(corrected, model().dataSheetList().constFirst().biomarkers.constFirst());
        QVERIFY(corrected.observedAt);
        QCOMPARE(HealthDateParser::hasWrittenTime(*corrected.observedAt), writtenTime);
        QCOMPARE(corrected.observedAt->date(), QDate(2017, 3, 18));
        QCOMPARE(corrected.observedAt->time(), typed);
    }
};

QTEST_MAIN(TestSheetImports)

#include "tst_sheetimports.moc"
