// Values read with a doubt, and what a series leaves out: a local-scan value marked for review
// keeps its mark and source line as a point, takes no part in a series' unit, line or
// comparison, and is never the marker a view opens on; a report's values are counted one way
// (a value repeated on another page once, dated or not); the unit notice names what a marker's
// series leaves out; reviewed sheet rows without a unit are found with their columns.

#include "insights/HistoryBuilders.h"
#include "insights/HistoryNotes.h"
#include "insights/LocalValues.h"

#include <QTest>

using namespace orvu;

Q_DECLARE_METATYPE(orvu::history::UnitNotice)

namespace {

QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

OCRMarkerCandidate candidate(const QString &name, double value, const QString &unit, qint64 page = 1,
                             bool marked = false)
{
    OCRMarkerCandidate c;
    c.name = name;
    c.numericValue = value;
    c.resultText = QString::number(value);
    c.unit = unit;
    c.sourcePage = page;
    c.rawLine = name + QLatin1Char(' ') + c.resultText + QLatin1Char(' ') + unit;
    c.needsReview = marked;
    return c;
}

HealthReport scanned(const QString &fileName, std::optional<QDateTime> date, const QList<OCRMarkerCandidate> &values)
{
    HealthReport report;
    report.id = QUuid::createUuid();
    report.fileName = fileName;
    LocalOCRScan scan;
    scan.reportDate = date;
    scan.markers = values;
    report.localScan = scan;
    return report;
}

HistoryPoint point(const QString &name, double value, const QString &unit, const QDateTime &date, bool marked = false)
{
    HistoryPoint p;
    p.reportID = QUuid::createUuid();
    p.date = date;
    p.markerName = name;
    p.value = value;
    p.resultText = QString::number(value);
    p.unit = unit;
    p.sourceID = QStringLiteral("ocr");
    p.needsReview = marked;
    return p;
}

SheetBiomarker row(const QString &name, double value, const QString &unit, std::optional<qint64> column,
                   bool dated = true)
{
    SheetBiomarker r;
    r.name = name;
    r.numericValue = value;
    r.hasNumericValue = true;
    r.resultText = QString::number(value);
    r.unit = unit;
    r.sourceColumn = column;
    r.sourceRow = 2;
    if (dated)
        r.observedAt = day(2025, 5, 1);
    return r;
}

} // namespace

class HistoryNotesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A marked candidate is a marked point that shows where it was read and what a check names;
    // an unmarked one carries its line but no key.
    void aMarkedCandidateIsAMarkedPoint()
    {
        const HealthReport report = scanned(QStringLiteral("panel.pdf"), day(2024, 3, 2),
                                            {candidate(QStringLiteral("Glucose"), 5.4, QStringLiteral("mmol/L")),
                                             candidate(QStringLiteral("Specific gravity"), 1.02, QString(), 2, true)});
        const QList<HistoryPoint> points = OCRHistoryBuilder::points({report});
        QCOMPARE(points.size(), 2);
        QVERIFY(!points.at(0).needsReview);
        QCOMPARE(points.at(0).sourceText, QStringLiteral("Glucose 5.4 mmol/L"));
        QCOMPARE(points.at(0).valueKey, QString());
        QVERIFY(points.at(1).needsReview);
        QCOMPARE(points.at(1).sourceText, QStringLiteral("Specific gravity 1.02 "));
        QCOMPARE(points.at(1).valueKey, report.localScan->markers.at(1).id());
    }

    // The series keeps marked values (to be listed and checked) but they choose no unit while a
    // clean value exists, and the comparison compares clean values only.
    void markedValuesStayOffTheLine_data()
    {
        QTest::addColumn<QList<HistoryPoint>>("points");
        QTest::addColumn<QStringList>("seriesUnits");
        QTest::addColumn<QList<double>>("compared"); // previous, latest; empty for none
        const QString tsh = QStringLiteral("TSH");
        QTest::newRow("a damaged unit outvoted by no clean value")
            << QList<HistoryPoint>{point(tsh, 2.1, "mIU/L", day(2023, 1, 1)), point(tsh, 1.9, "mlU/", day(2024, 1, 1), true),
                                   point(tsh, 1.8, "mlU/", day(2024, 6, 1), true)}
            << QStringList{"mIU/L"} << QList<double>{};
        QTest::newRow("the newest marked, compared without it")
            << QList<HistoryPoint>{point(tsh, 2.1, "mIU/L", day(2023, 1, 1)), point(tsh, 1.9, "mIU/L", day(2024, 1, 1)),
                                   point(tsh, 1900, "mIU/L", day(2024, 6, 1), true)}
            << QStringList{"mIU/L", "mIU/L", "mIU/L"} << QList<double>{2.1, 1.9};
        QTest::newRow("only marked values: their own unit, nothing compared")
            << QList<HistoryPoint>{point(tsh, 2.1, "mIU/L", day(2023, 1, 1), true),
                                   point(tsh, 1.9, "mIU/L", day(2024, 1, 1), true)}
            << QStringList{"mIU/L", "mIU/L"} << QList<double>{};
    }
    void markedValuesStayOffTheLine()
    {
        QFETCH(QList<HistoryPoint>, points);
        QFETCH(QStringList, seriesUnits);
        QFETCH(QList<double>, compared);
        const QList<HistoryPoint> series = HealthHistoryBuilder::comparableSeries(points, QStringLiteral("TSH"));
        QStringList units;
        for (const HistoryPoint &p : series)
            units << p.unit;
        QCOMPARE(units, seriesUnits);
        const auto comparison = HistoryComparison::latestIn(series);
        QCOMPARE(comparison.has_value(), !compared.isEmpty());
        if (comparison) {
            QCOMPARE(comparison->previous.value, compared.at(0));
            QCOMPARE(comparison->latest.value, compared.at(1));
        }
        QCOMPARE(history::linePoints(series).size(), series.size() - history::markedCount(series));
    }

    // The marker a view opens on is the first whose values are not all marked.
    void theOpeningMarkerIsClean_data()
    {
        QTest::addColumn<QList<HistoryPoint>>("points");
        QTest::addColumn<QString>("marker");
        const QDateTime d = day(2024, 1, 1);
        QTest::newRow("a damaged name sorts first") << QList<HistoryPoint>{point("@Emperature Celsius", 36.6, "C", d, true),
                                                                           point("Glucose", 5.4, "mmol/L", d)}
                                                    << "Glucose";
        QTest::newRow("one clean value is enough") << QList<HistoryPoint>{point("Albumin", 40, "g/L", d, true),
                                                                          point("Albumin", 41, "g/L", d),
                                                                          point("Glucose", 5.4, "mmol/L", d)}
                                                   << "Albumin";
        QTest::newRow("every value marked: the first") << QList<HistoryPoint>{point("Albumin", 40, "g/L", d, true),
                                                                              point("Glucose", 5.4, "mmol/L", d, true)}
                                                       << "Albumin";
        QTest::newRow("no points") << QList<HistoryPoint>{} << "";
    }
    void theOpeningMarkerIsClean()
    {
        QFETCH(QList<HistoryPoint>, points);
        QFETCH(QString, marker);
        QCOMPARE(history::defaultMarker(points, HealthHistoryBuilder::markerNames(points)), marker);
    }

    // What a marker's series leaves out, per unit in the spelling first met; the marker alone.
    void theUnitNoticeNamesWhatIsLeftOut_data()
    {
        QTest::addColumn<QList<HistoryPoint>>("points");
        QTest::addColumn<orvu::history::UnitNotice>("notice");
        const QString ldl = QStringLiteral("LDL");
        const auto at = [](int year) { return day(year, 1, 1); };
        QTest::newRow("one unit") << QList<HistoryPoint>{point(ldl, 3.1, "mmol/L", at(2023)), point(ldl, 2.9, "MMOL/L", at(2024))}
                                  << history::UnitNotice{"mmol/L", 2, {}};
        QTest::newRow("another unit and none")
            << QList<HistoryPoint>{point(ldl, 120, "mg/dL", at(2020)), point(ldl, 3.1, "mmol/L", at(2021)),
                                   point(ldl, 2.9, "mmol/L", at(2022)), point(ldl, 3.0, "", at(2023)),
                                   point(ldl, 118, "MG/DL", at(2024)), point(ldl, 2.8, "mmol/L", at(2025)),
                                   point("HDL", 1.2, "mg/dL", at(2025))}
            << history::UnitNotice{"mmol/L", 6, {{"mg/dL", 2}, {"", 1}}};
        QTest::newRow("a series without a unit")
            << QList<HistoryPoint>{point(ldl, 3.1, "", at(2023)), point(ldl, 2.9, "", at(2024)), point(ldl, 110, "mg/dL", at(2025))}
            << history::UnitNotice{"", 3, {{"mg/dL", 1}}};
    }
    void theUnitNoticeNamesWhatIsLeftOut()
    {
        QFETCH(QList<HistoryPoint>, points);
        QFETCH(orvu::history::UnitNotice, notice);
        const QString name = QStringLiteral("LDL");
        const history::UnitNotice found =
            history::unitNotice(points, name, HealthHistoryBuilder::comparableSeries(points, name));
        QCOMPARE(found.seriesUnit, notice.seriesUnit);
        QCOMPARE(found.markerValues, notice.markerValues);
        QCOMPARE(found.leftOut, notice.leftOut);
        QCOMPARE(found.leftOutCount(), HealthHistoryBuilder::otherUnitCount(points, name));
    }

    // A report's values: candidates with a finite value, a value repeated on another page once;
    // the totals say how many have no report date and how many are marked.
    void aReportsValuesAreCountedOneWay()
    {
        const HealthReport dated = scanned(
            QStringLiteral("panel.pdf"), day(2024, 3, 2),
            {candidate("Glucose", 5.4, "mmol/L", 1), candidate("Sodium", 140, "mmol/L", 1),
             candidate("Glucose", 5.4, "mmol/L", 3), candidate("Potassium", std::numeric_limits<double>::infinity(), "mmol/L", 1),
             candidate("Glucose", 5.9, "mmol/L", 3, true)});
        // Sodium was marked for its unit and confirmed since: checked, no longer marked.
        OCRMarkerCandidate confirmed = candidate("Sodium", 139, "mmol/L", 2);
        confirmed.reviewReason = QStringLiteral("unit");
        const HealthReport undated = scanned(QStringLiteral("note.md"), std::nullopt,
                                             {candidate("Ferritin", 40, "ng/mL"), candidate("TSH", 1.2, "mIU/L", 1, true),
                                              confirmed, confirmed});
        HealthReport unscanned;
        unscanned.fileName = QStringLiteral("later.pdf");

        const localvalues::ReportValues first = localvalues::of(dated);
        QVERIFY(first.scanned && first.dated);
        QCOMPARE(first.values, 3);
        QCOMPARE(first.marked, 1);
        QCOMPARE(first.checked, 0);
        QCOMPARE(OCRHistoryBuilder::points({dated}).size(), first.values);
        QStringList names;
        for (const OCRMarkerCandidate &value : localvalues::valuesOf(dated))
            names << value.name + QLatin1Char('@') + QString::number(value.sourcePage);
        QCOMPARE(names, (QStringList{"Glucose@1", "Sodium@1", "Glucose@3"}));

        const localvalues::Totals totals = localvalues::totals({dated, undated, unscanned});
        QCOMPARE(totals.scannedReports, 2);
        QCOMPARE(totals.values, 6);
        QCOMPARE(totals.undatedValues, 3);
        QCOMPARE(totals.undatedReports, 1);
        QCOMPARE(totals.marked, 2);
        // The confirmed value is read twice: it counts once, as every value does.
        QCOMPARE(totals.checked, 1);
        QCOMPARE(localvalues::checkedCount({dated, undated, unscanned}), 1);
        QCOMPARE(OCRHistoryBuilder::candidateCount({dated, undated, unscanned}), totals.values);
    }

    // Reviewed rows with a number and a date but no unit, by sheet, with their columns, and beside
    // them the undated rows; rows of unreviewed sheets and dated rows with a unit are not among
    // them.
    void reviewedRowsWithoutAUnitAreFound()
    {
        HealthDataSheet wearable;
        wearable.id = QUuid::createUuid();
        wearable.fileName = QStringLiteral("wearable-export.csv");
        wearable.isReviewed = true;
        wearable.biomarkers = {row("Steps", 8000, "", 2), row("Resting HR", 61, " ", 3), row("Steps", 9000, "", 2),
                               row("Weight", 71, "kg", 4), row("Steps", 7000, "", 2, false)};
        HealthDataSheet draft = wearable;
        draft.id = QUuid::createUuid();
        draft.isReviewed = false;
        HealthDataSheet labs;
        labs.id = QUuid::createUuid();
        labs.fileName = QStringLiteral("labs.csv");
        labs.isReviewed = true;
        labs.biomarkers = {row("Glucose", 5.4, "mmol/L", std::nullopt), row("Note score", 3, "", std::nullopt)};

        const QList<history::UnitlessRows> found = history::unitlessReviewedRows({wearable, draft, labs});
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0).sheetID, wearable.id);
        QCOMPARE(found.at(0).sheetName, QStringLiteral("wearable-export"));
        QCOMPARE(found.at(0).rows, 3);
        QCOMPARE(found.at(0).columns, (QList<history::UnitlessRows::Column>{{"B", "Steps"}, {"C", "Resting HR"}}));
        QCOMPARE(found.at(1).rows, 1);
        QCOMPARE(found.at(1).columns, (QList<history::UnitlessRows::Column>{{"", "Note score"}}));
        // The undated rows beside them, with a unit or without, and where they are.
        QCOMPARE(found.at(0).undated, 1);
        QCOMPARE(found.at(0).undatedWithoutUnit, 1);
        QCOMPARE(found.at(0).undatedRows, QList<qint64>{2});
        QCOMPARE(found.at(1).undated, 0);

        // A sheet whose only such rows are undated is found too.
        HealthDataSheet undated;
        undated.id = QUuid::createUuid();
        undated.fileName = QStringLiteral("undated.csv");
        undated.isReviewed = true;
        undated.biomarkers = {row("Glucose", 5.4, "mmol/L", std::nullopt, false), row("Weight", 71, "kg", 4)};
        const QList<history::UnitlessRows> alone = history::unitlessReviewedRows({undated});
        QCOMPARE(alone.size(), 1);
        QCOMPARE(alone.at(0).rows, 0);
        QCOMPARE(alone.at(0).undated, 1);
        QCOMPARE(alone.at(0).undatedWithoutUnit, 0);
    }
};

QTEST_GUILESS_MAIN(HistoryNotesTest)
#include "tst_historynotes.moc"
