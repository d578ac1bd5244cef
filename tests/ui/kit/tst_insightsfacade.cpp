// The Insights singleton hands QML the insight builders' own values: points, comparisons and
// actions go in as QML holds them, and every field comes back.
#include "InsightFixtures.h"

#include "app/ViewValues.h"
#include "insights/DashboardBuilder.h"
#include "insights/HealthExportError.h"
#include "insights/HistoryBuilders.h"
#include "insights/PlanActions.h"
#include "model/Json.h"
#include "model/RawEnum.h"
#include "ui/kit/InsightsFacade.h"

#include <QTest>

using namespace orvu;
using orvu::ui::InsightsFacade;
namespace values = orvu::ui::insightvalues;

namespace {

// Every field of the point, read from the map as QML reads it.
void verifyCarries(const QVariantMap &map, const HistoryPoint &point)
{
    // Expected values come straight from the point, so a field that is misnamed or dropped in the
    // map fails under its own key.
    QCOMPARE(map.value(QStringLiteral("id")).toString(), point.id());
    QCOMPARE(map.value(QStringLiteral("reportID")).toString(), json::uuidText(point.reportID));
    QCOMPARE(map.value(QStringLiteral("reportName")).toString(), point.reportName);
    QCOMPARE(map.value(QStringLiteral("date")).toDateTime(), point.date);
    QCOMPARE(map.value(QStringLiteral("markerName")).toString(), point.markerName);
    QCOMPARE(map.value(QStringLiteral("value")).toDouble(), point.value);
    QCOMPARE(map.value(QStringLiteral("resultText")).toString(), point.resultText);
    QCOMPARE(map.value(QStringLiteral("unit")).toString(), point.unit);
    QCOMPARE(map.value(QStringLiteral("sourceID")).toString(), point.sourceID);
    QCOMPARE(map.value(QStringLiteral("sourcePage")).toLongLong(), point.sourcePage);
    // A point without a column must hold an explicit null under this key. A missing key would give
    // an invalid variant, whose type is not Nullptr, and so would fail too.
    const QVariant column = map.value(QStringLiteral("sourceColumn"));
    if (point.sourceColumn)
        QCOMPARE(column.toLongLong(), *point.sourceColumn);
    else
        QCOMPARE(column.typeId(), QMetaType::Nullptr);
    // And back: the map is the whole point.
    QCOMPARE(values::pointFrom(map), point);
}

// The sizes are compared first because a failed comparison leaves this function, which keeps the
// loop from reading past the end of a shorter list. Points are matched by index, so the order
// counts as well.
void verifyCarries(const QVariantList &maps, const QList<HistoryPoint> &points)
{
    QCOMPARE(maps.size(), points.size());
    for (qsizetype i = 0; i < points.size(); ++i)
        verifyCarries(maps.at(i).toMap(), points.at(i));
}

} // namespace

// Runs each question twice, once through the insight builders on the model's types and once
// through InsightsFacade on the variants QML would pass, and compares the answers. The library is
// filled once before the tests and only read by them.
class TestInsightsFacade : public QObject
{
    Q_OBJECT

    OrvuState m_library;

private Q_SLOTS:
    void initTestCase()
    {
        m_library = fixtures::insightsLibrary();
    }

    // The library exercises every kind of point, so the series below are not vacuous.
    void libraryHasEveryKindOfPoint()
    {
        const OrvuState &s = m_library;
        QVERIFY(!OCRHistoryBuilder::points(s.reports).isEmpty());
        QVERIFY(!DataSheetHistoryBuilder::points(s.dataSheets, true).isEmpty());
        QVERIFY(!ManualMeasurementHistoryBuilder::points(s.measurements).isEmpty());
        const auto all = DashboardBuilder::allReviewedPoints(s.reports, s.dataSheets, s.measurements);
        QVERIFY(std::any_of(all.begin(), all.end(), [](const HistoryPoint &p) { return p.sourceColumn; }));
        QVERIFY(std::any_of(all.begin(), all.end(), [](const HistoryPoint &p) { return !p.sourceColumn; }));
    }

    // Every marker's series and its latest change, with the direction and sentence QML shows.
    void seriesAndComparisons()
    {
        // The points are gathered once and then turned into maps, so both sides start from the
        // same list in the same order.
        const auto all = DashboardBuilder::allReviewedPoints(m_library.reports, m_library.dataSheets,
                                                             m_library.measurements);
        const QVariantList allMaps = values::toVariant(all);
        int compared = 0;
        for (const QList<HistoryPoint> &series : HealthHistoryBuilder::allComparableSeries(all)) {
            // The first point's marker name stands for the whole series and is the key by which
            // the facade is asked to pick the series out again.
            const QString name = series.first().markerName;
            const QVariantList seriesMaps = InsightsFacade::comparableSeries(allMaps, name);
            verifyCarries(seriesMaps, HealthHistoryBuilder::comparableSeries(all, name));

            // The builder compares within the series from the grouped list, while the facade is
            // given the maps it picked by name, so the two ways of forming a series must lead to
            // the same latest pair.
            const auto comparison = HistoryComparison::latestIn(series);
            const QVariant map = InsightsFacade::latestComparison(seriesMaps);
            // Checked before the branch below, so the sentence for a series with nothing to
            // compare is covered too.
            QCOMPARE(InsightsFacade::comparisonDetail(map), DashboardBuilder::comparisonDetail(comparison));
            if (!comparison) {
                QCOMPARE(map.typeId(), QMetaType::Nullptr);
                continue;
            }
            // Counts the series that got as far as the field checks. Without it the test would
            // pass even if no series had a comparison.
            ++compared;
            const QVariantMap fields = map.toMap();
            verifyCarries(fields.value(QStringLiteral("previous")).toMap(), comparison->previous);
            verifyCarries(fields.value(QStringLiteral("latest")).toMap(), comparison->latest);
            QCOMPARE(fields.value(QStringLiteral("absoluteChange")).toDouble(), comparison->absoluteChange);
            // The percentage is optional in the comparison, and its absence has to reach QML as
            // null, not as a zero that would read as no change.
            const QVariant percentage = fields.value(QStringLiteral("percentageChange"));
            if (comparison->percentageChange)
                QCOMPARE(percentage.toDouble(), *comparison->percentageChange);
            else
                QCOMPARE(percentage.typeId(), QMetaType::Nullptr);
            // Only reached with a comparison in hand, since the builder's direction takes the
            // comparison itself and not the optional.
            QCOMPARE(InsightsFacade::direction(map), DashboardBuilder::direction(*comparison));
        }
        QVERIFY(compared > 0);
        // A single point has no earlier one to compare with, so the answer is null. The check
        // above has already shown that the list is not empty.
        QCOMPARE(InsightsFacade::latestComparison(QVariantList{allMaps.first()}).typeId(), QMetaType::Nullptr);
    }

    void planDomainOfEveryAction()
    {
        // Guards against a library without actions, for which the loops would check nothing.
        int seen = 0;
        for (const HealthReport &report : m_library.reports) {
            for (const ProviderAnalysis &entry : report.analyses) {
                for (const HealthAction &action : entry.analysis.actions) {
                    ++seen;
                    // The action is passed in the form QML holds it, and the domain comes back as
                    // the raw text of the enum value the classifier picks.
                    QCOMPARE(InsightsFacade::planDomain(app::view::actionValue(action)),
                             rawValue(plandomain::classify(action)));
                }
            }
        }
        QVERIFY(seen > 0);
    }

    // The rows hold inputs only; the expected scope is worked out in the test. They cover either
    // part missing, a provider spelt with a capital, and a report identifier that is not a UUID.
    void actionScope_data()
    {
        QTest::addColumn<QVariant>("reportID");
        QTest::addColumn<QVariant>("provider");
        const QUuid id = QUuid::createUuid();
        const QVariant lower = id.toString(QUuid::WithoutBraces).toLower();
        const QVariant null = app::view::null();
        QTest::newRow("both") << lower << QVariant(QStringLiteral("claude"));
        QTest::newRow("no report") << null << QVariant(QStringLiteral("claude"));
        QTest::newRow("no provider") << lower << null;
        QTest::newRow("unknown provider") << lower << QVariant(QStringLiteral("Claude"));
        QTest::newRow("not an identifier") << QVariant(QStringLiteral("report-1")) << QVariant(QStringLiteral("ollama"));
    }

    void actionScope()
    {
        QFETCH(QVariant, reportID);
        QFETCH(QVariant, provider);
        // The same two texts the facade receives are parsed here first, so the builder's scope
        // rests on the parsed values while the facade has to do its own parsing.
        const auto id = app::view::parseID(reportID.toString());
        const auto known = fromRawValue<AIProvider>(provider.toString());
        const auto expected = ActionScope::prefix(id, known);
        const QVariant prefix = InsightsFacade::actionScopePrefix(reportID, provider);
        QCOMPARE(prefix, app::view::textValue(expected));

        // Completion in that scope, under every stored key form and none.
        const QString action = QStringLiteral("1|Nutrition|Eat more fibre");
        // Each key is later tried alone as the whole completed list, so one form that is accepted
        // cannot hide another that is not.
        QStringList keys = ActionScope::candidateKeys(action, expected);
        // A key with the same action under a foreign prefix, here "other|1|Nutrition|Eat more
        // fibre". The facade must judge it as the builder does.
        keys.append(QStringLiteral("other|") + action);
        for (const QString &key : keys) {
            QCOMPARE(InsightsFacade::isActionCompleted(action, {key}, prefix),
                     ActionScope::isCompleted(action, {key}, expected));
        }
        // The loop only shows that both sides agree. These two fix the answer itself: the action's
        // own key in this scope counts as completed, and an empty list does not, so a constant
        // answer would fail one of them.
        QVERIFY(InsightsFacade::isActionCompleted(action, {ActionScope::key(action, expected)}, prefix));
        QVERIFY(!InsightsFacade::isActionCompleted(action, {}, prefix));
    }

    void evidenceOfEveryAction()
    {
        for (const HealthReport &report : m_library.reports) {
            for (const ProviderAnalysis &entry : report.analyses) {
                for (const HealthAction &action : entry.analysis.actions) {
                    const auto expected = HealthEvidenceLibrary::sources(action);
                    const QVariantList actual = InsightsFacade::evidenceSources(app::view::actionValue(action));
                    // Comparing the sizes first keeps the indexed reads below in range. Sources
                    // are then matched by position, so they must come back in the builder's order.
                    QCOMPARE(actual.size(), expected.size());
                    for (qsizetype i = 0; i < expected.size(); ++i) {
                        const QVariantMap map = actual.at(i).toMap();
                        QCOMPARE(map.value(QStringLiteral("id")).toString(), expected.at(i).id());
                        QCOMPARE(map.value(QStringLiteral("title")).toString(), expected.at(i).title);
                        QCOMPARE(map.value(QStringLiteral("publisher")).toString(), expected.at(i).publisher);
                        // The map holds the address as text, so it is parsed again and compared as
                        // a URL.
                        QCOMPARE(QUrl(map.value(QStringLiteral("url")).toString()), expected.at(i).url);
                        QCOMPARE(map.value(QStringLiteral("relevance")).toString(), expected.at(i).relevance);
                    }
                }
            }
        }
    }

    void exportErrorText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        using Kind = HealthExportError::Kind;
        QTest::newRow("empty") << "empty" << HealthExportError(Kind::empty).errorDescription();
        QTest::newRow("workbook") << "workbookFailed" << HealthExportError(Kind::workbookFailed).errorDescription();
        QTest::newRow("image") << "imageFailed" << HealthExportError(Kind::imageFailed).errorDescription();
        // Kind names are matched with their case: "empty" is known, "Empty" is not, and an unknown
        // name gives an empty text.
        QTest::newRow("unknown") << "Empty" << QString();
    }

    void exportErrorText()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QCOMPARE(InsightsFacade::exportErrorText(kind), expected);
    }

};

// The facade's functions are called directly with variants, without an engine or a window, so the
// tests run without a GUI application.
QTEST_GUILESS_MAIN(TestInsightsFacade)
#include "tst_insightsfacade.moc"
