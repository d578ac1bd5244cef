// The values of a report's local extraction that the extraction marked for review: the inbox
// leads to the report's page, where the person confirms or corrects each against the original;
// both are saved to the real vault and clear the mark, after which the value joins its series'
// line. A report's "OCR trend" opens History on its own series.

#include "CoordinatorTest.h"
#include "Records.h"
#include "app/DerivedValues.h"
#include "app/PresentationArea.h"
#include "insights/HistoryBuilders.h"
#include "insights/LocalValues.h"
#include "model/Json.h"

#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

namespace {

const QString saveFailureToast = QStringLiteral("Orvu could not save the encrypted library.");
const QString notFoundToast = QStringLiteral("The selected value could not be found.");

// What the correction sheet sends for a local value.
struct Typed
{
    QString name, result, numeric, unit, page;
};

OCRMarkerCandidate value(const QString &name, const QString &result, double number, const QString &unit,
                         bool marked)
{
    OCRMarkerCandidate c;
    c.name = name;
    c.resultText = result;
    c.numericValue = number;
    c.unit = unit;
    c.sourcePage = 1;
    c.rawLine = name + QLatin1Char(' ') + result + QLatin1Char(' ') + unit;
    c.needsReview = marked;
    return c;
}

// A dated report whose extraction read TSH in two ways it could not choose between.
HealthReport thyroidReport()
{
    HealthReport result = report(QStringLiteral("thyroid.pdf"));
    LocalOCRScan scan;
    scan.scannedAt = QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC);
    scan.reportDate = QDateTime(QDate(2024, 3, 2), QTime(0, 0), Qt::UTC);
    scan.markers = {value(QStringLiteral("TSH"), QStringLiteral("1,200"), 1.2, QStringLiteral("mIU/L"), true),
                    value(QStringLiteral("Free T4"), QStringLiteral("14"), 14, QStringLiteral("pmol/L"), false)};
    result.localScan = scan;
    return result;
}

} // namespace

Q_DECLARE_METATYPE(Typed)

class TestLocalValues : public QObject, CoordinatorTest
{
    Q_OBJECT

    void start(const QList<HealthReport> &reports)
    {
        startModel();
        OrvuState state;
        state.reports = reports;
        state.profileName = QStringLiteral("Sam");
        loadLibrary(state);
    }

    HealthReport saved(int index) { return m_ports->vault->loadStateWithRecovery().state.reports.at(index); }
    QString toast() const { return m_model->toastText().value_or(QString()); }
    static QString key(const HealthReport &r, int index) { return r.localScan->markers.at(index).id(); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(openPorts());
    }

    void cleanup()
    {
        closePorts();
    }

    // The inbox names the report's marked values; its button opens the report's page.
    void theInboxLeadsToTheReportsPage()
    {
        const HealthReport target = thyroidReport();
        start({report(QStringLiteral("other.pdf")), target});
        const QList<ReviewItem> items = model().derivedValues().reviewItems();
        const auto check = std::find_if(items.cbegin(), items.cend(),
                                        [](const ReviewItem &item) { return item.id.startsWith(QLatin1String("check|")); });
        QVERIFY(check != items.cend());
        QCOMPARE(check->values, 1);
        QCOMPARE(check->actionTitle, QStringLiteral("Check values"));
        model().perform(*check);
        QCOMPARE(model().presentationArea().selection(), OrvuSection::trends);
        QCOMPARE(model().selectedReportUuid(), std::optional<QUuid>(target.id));
    }

    // Confirmed: saved without the mark, the value joins the line, the inbox item goes.
    void aConfirmedValueJoinsTheLine()
    {
        const HealthReport target = thyroidReport();
        start({target});
        QVERIFY(OCRHistoryBuilder::points(model().reportList()).constFirst().needsReview);

        QVERIFY(model().confirmLocalValue(json::uuidText(target.id), key(target, 0)));

        // A mark stored without its reason was a number read two ways: the reason stays as the
        // trace of the check.
        HealthReport expected = target;
        expected.localScan->markers[0].needsReview = false;
        expected.localScan->markers[0].reviewReason = QStringLiteral("number");
        QCOMPARE(model().reportList().constFirst(), expected);
        QCOMPARE(saved(0), expected);
        QCOMPARE(toast(), QStringLiteral("Value confirmed against the original."));
        const QList<HistoryPoint> points = OCRHistoryBuilder::points(model().reportList());
        QVERIFY(std::none_of(points.cbegin(), points.cend(), [](const HistoryPoint &p) { return p.needsReview; }));
        for (const ReviewItem &item : model().derivedValues().reviewItems())
            QVERIFY2(!item.id.startsWith(QLatin1String("check|")), qPrintable(item.id));
    }

    // A confirmed or corrected value keeps why it was marked, and counts as checked against its
    // original (as Review counts it) once saved; a value that was never marked is not counted.
    void aCheckKeepsWhyTheValueWasMarked_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("corrected");
        QTest::addColumn<QString>("kept");
        QTest::newRow("confirmed, a unit damaged in reading") << true << "unit" << false << "unit";
        QTest::newRow("corrected, a name and a unit") << true << "unit,name" << true << "unit,name";
        QTest::newRow("corrected, marked before reasons were kept") << true << "" << true << "number";
        QTest::newRow("corrected, never marked") << false << "" << true << "";
    }
    void aCheckKeepsWhyTheValueWasMarked()
    {
        QFETCH(bool, marked);
        QFETCH(QString, reason);
        QFETCH(bool, corrected);
        QFETCH(QString, kept);
        HealthReport target = thyroidReport();
        target.localScan->markers[0].needsReview = marked;
        target.localScan->markers[0].reviewReason = reason;
        start({target});
        QCOMPARE(localvalues::checkedCount(model().reportList()), 0);
        QVERIFY(corrected ? model().updateLocalValue(json::uuidText(target.id), key(target, 0), QStringLiteral("TSH"),
                                                     QStringLiteral("1.2"), QStringLiteral("1.2"),
                                                     QStringLiteral("mIU/L"), QStringLiteral("1"))
                          : model().confirmLocalValue(json::uuidText(target.id), key(target, 0)));
        const OCRMarkerCandidate stored = saved(0).localScan->markers.at(0);
        QVERIFY(!stored.needsReview);
        QCOMPARE(stored.reviewReason, kept);
        QCOMPARE(stored.checkedAgainstOriginal(), marked);
        QCOMPARE(localvalues::checkedCount(model().reportList()), marked ? 1 : 0);
        QCOMPARE(localvalues::totals(model().reportList()).checked, marked ? 1 : 0);
    }

    // Corrected: each field as typed (blank name or result keeps the extracted one), the number
    // read by the typed-number rule, the mark cleared, the source line kept.
    void aCorrectionFollowsWhatWasTyped_data()
    {
        QTest::addColumn<Typed>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<qint64>("page");
        QTest::newRow("the thousandfold reading") << Typed{"TSH", "1200", "1,200", "mIU/L", "1"} << "TSH" << "1200"
                                                  << 1200.0 << "mIU/L" << qint64(1);
        QTest::newRow("decimal comma, another page") << Typed{"TSH", "", "1,2", " µIU/mL ", "2"} << "TSH" << "1,200"
                                                     << 1.2 << "µIU/mL" << qint64(2);
        QTest::newRow("blank name, page not a number") << Typed{"  ", "1.2", "1.2", "", "two"} << "TSH" << "1.2"
                                                       << 1.2 << "" << qint64(1);
    }
    void aCorrectionFollowsWhatWasTyped()
    {
        QFETCH(Typed, typed);
        QFETCH(QString, name);
        QFETCH(QString, result);
        QFETCH(double, number);
        QFETCH(QString, unit);
        QFETCH(qint64, page);
        const HealthReport target = thyroidReport();
        start({target});
        QVERIFY(model().updateLocalValue(json::uuidText(target.id), key(target, 0), typed.name, typed.result,
                                         typed.numeric, typed.unit, typed.page));
        const OCRMarkerCandidate corrected = saved(0).localScan->markers.at(0);
        QCOMPARE(corrected.name, name);
        QCOMPARE(corrected.resultText, result);
        QCOMPARE(corrected.numericValue, number);
        QCOMPARE(corrected.unit, unit);
        QCOMPARE(corrected.sourcePage, page);
        QVERIFY(!corrected.needsReview);
        QCOMPARE(corrected.rawLine, target.localScan->markers.at(0).rawLine);
        QCOMPARE(model().reportList().constFirst().localScan->markers.at(0), corrected);
        QCOMPARE(toast(), QStringLiteral("Value corrected against the original."));
    }

    // Nothing changes for a number that does not read, a value or report that is not there, or a
    // save that fails (the library rolls back).
    void aRefusedChangeLeavesTheValueMarked_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("said");
        QTest::newRow("unreadable number") << "number" << "Enter a valid numeric value.";
        QTest::newRow("empty number") << "empty" << "Enter a valid numeric value.";
        QTest::newRow("unknown value") << "value" << notFoundToast;
        QTest::newRow("unknown report") << "report" << notFoundToast;
        QTest::newRow("failed save of a confirmation") << "save-confirm" << saveFailureToast;
        QTest::newRow("failed save of a correction") << "save-correct" << saveFailureToast;
    }
    void aRefusedChangeLeavesTheValueMarked()
    {
        QFETCH(QString, what);
        QFETCH(QString, said);
        const HealthReport target = thyroidReport();
        start({target});
        if (what.startsWith(QLatin1String("save")))
            m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        const QString id = what == QLatin1String("report") ? json::uuidText(QUuid::createUuid()) : json::uuidText(target.id);
        const QString valueKey = what == QLatin1String("value") ? QStringLiteral("1|TSH|9|mIU/L") : key(target, 0);
        const QString number = what == QLatin1String("number") ? QStringLiteral("1,2,3")
                                                               : what == QLatin1String("empty") ? QString() : QStringLiteral("1.2");
        const bool stored = what == QLatin1String("save-confirm")
            ? model().confirmLocalValue(id, valueKey)
            : model().updateLocalValue(id, valueKey, QStringLiteral("TSH"), QStringLiteral("1.2"), number,
                                       QStringLiteral("mIU/L"), QStringLiteral("1"));
        QVERIFY(!stored);
        QCOMPARE(model().reportList().constFirst(), target);
        QCOMPARE(saved(0), target);
        QCOMPARE(toast(), said);
    }

    // The correction sheet can be asked for a local value; anything else that names no provider
    // is not taken.
    void theCorrectionSheetTakesALocalValue()
    {
        const HealthReport target = thyroidReport();
        start({target});
        const QVariantMap local{{"reportID", json::uuidText(target.id)}, {"provider", "ocr"}, {"markerKey", key(target, 0)}};
        model().setMarkerCorrection(local);
        QCOMPARE(model().markerCorrection().toMap(), local);
        model().setMarkerCorrection(QVariant());
        model().setMarkerCorrection(QVariantMap{{"reportID", json::uuidText(target.id)}, {"provider", "scanner"},
                                                {"markerKey", key(target, 0)}});
        QVERIFY(model().markerCorrection().isNull());
    }

    // "OCR trend" selects the report and leaves History a focus it takes once.
    void theLocalTrendOpensOnTheReport()
    {
        const HealthReport target = thyroidReport();
        start({report(QStringLiteral("newer.pdf")), target});
        model().showLocalTrend(json::uuidText(target.id));
        QCOMPARE(model().presentationArea().selection(), OrvuSection::history);
        QCOMPARE(model().selectedReportUuid(), std::optional<QUuid>(target.id));
        QCOMPARE(model().takeHistoryFocus(), std::optional<QUuid>(target.id));
        QCOMPARE(model().takeHistoryFocus(), std::optional<QUuid>());
        model().showLocalTrend(QStringLiteral("not an id"));
        QCOMPARE(model().takeHistoryFocus(), std::optional<QUuid>());
    }
};

QTEST_MAIN(TestLocalValues)
#include "tst_localvalues.moc"
