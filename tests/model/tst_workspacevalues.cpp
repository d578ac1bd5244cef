/*
 * Checks the small value types behind the review list, the next step and the workspace search.
 * Priorities must sort and convert to and from raw numbers. Review kinds and search destinations
 * are tagged values, so equality has to look at both the case and its payload, and an accessor
 * must answer nullopt when the case carries no such payload. Equality is then repeated on the
 * structs that hold these values, to show that a difference inside reaches the outside.
 */
#include "model/WorkspaceValues.h"

#include <QTest>

#include <algorithm>
#include <limits>

using namespace orvu;

// QTest::addColumn and QFETCH carry the values through the meta-type system, which has to know
// both types. The macro must stand at global scope, outside the anonymous namespace, and before
// the first use of the type as a column.
Q_DECLARE_METATYPE(ReviewItemKind)
Q_DECLARE_METATYPE(WorkspaceSearchDestination)

namespace {

// Two fixed, different ids are enough for every test: one side keeps reportA and the other takes
// reportB when only the payload should differ. They also stand in for data sheet and measurement
// ids, since the accessors just hand the value back.
const QUuid reportA = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
const QUuid reportB = QUuid::fromString(QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0"));

// Everything but the kind is fixed, so two items built here are equal exactly when their kinds
// are. This lets kindEquality reuse its expected value for whole items.
ReviewItem item(const ReviewItemKind &kind)
{
    return ReviewItem{QStringLiteral("scan|A"), ReviewPriority::routine, QStringLiteral("Scan the report"),
                      QStringLiteral("Reads the values on this computer."), QStringLiteral("Scan"), kind};
}

} // namespace

class WorkspaceValuesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void prioritiesSortByRawValue()
    {
        // The list starts in the wrong order, so the sort has work to do. Ascending order puts
        // blocking first and routine last.
        QList<ReviewPriority> priorities{ReviewPriority::verify, ReviewPriority::routine, ReviewPriority::blocking};
        std::sort(priorities.begin(), priorities.end());
        // The extra parentheses keep the commas in the braces from being read as separate macro
        // arguments.
        QCOMPARE(priorities, (QList<ReviewPriority>{ReviewPriority::blocking, ReviewPriority::verify, ReviewPriority::routine}));
        QVERIFY(ReviewPriority::blocking < ReviewPriority::verify);
        QVERIFY(ReviewPriority::routine >= ReviewPriority::verify);
        // The equal case tells <= apart from <.
        QVERIFY(ReviewPriority::verify <= ReviewPriority::verify);
    }

    void priorityFromRawValue_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<bool>("known");
        QTest::newRow("0") << qint64(0) << true;
        QTest::newRow("1") << qint64(1) << true;
        QTest::newRow("2") << qint64(2) << true;
        // 3 is the first number past the known range 0 to 2, and -1 the first one below it.
        QTest::newRow("3") << qint64(3) << false;
        QTest::newRow("-1") << qint64(-1) << false;
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << false;
    }

    void priorityFromRawValue()
    {
        QFETCH(qint64, raw);
        QFETCH(bool, known);
        const auto priority = reviewpriority::fromRawValue(raw);
        QCOMPARE(priority.has_value(), known);
        // Unknown numbers give an empty optional and are done here. Known ones must convert back
        // to the number they came from.
        if (priority)
            QCOMPARE(reviewpriority::rawValue(*priority), raw);
    }

    void kindEquality_data()
    {
        QTest::addColumn<ReviewItemKind>("a");
        QTest::addColumn<ReviewItemKind>("b");
        QTest::addColumn<bool>("equal");
        // This case carries two values, a report and a provider. The next rows change one of them
        // at a time, so a comparison that skipped either would fail.
        QTest::newRow("same verify") << ReviewItemKind::verifyAnalysis(reportA, AIProvider::claude)
                                     << ReviewItemKind::verifyAnalysis(reportA, AIProvider::claude) << true;
        QTest::newRow("verify, other provider") << ReviewItemKind::verifyAnalysis(reportA, AIProvider::claude)
                                                << ReviewItemKind::verifyAnalysis(reportA, AIProvider::openAI) << false;
        QTest::newRow("verify, other report") << ReviewItemKind::verifyAnalysis(reportA, AIProvider::claude)
                                              << ReviewItemKind::verifyAnalysis(reportB, AIProvider::claude) << false;
        // Both sides hold the same id and differ only in the case, so comparing payloads alone
        // would call them equal.
        QTest::newRow("scan vs retry scan") << ReviewItemKind::scanReport(reportA) << ReviewItemKind::retryScan(reportA)
                                            << false;
        QTest::newRow("retry analysis vs data sheet") << ReviewItemKind::retryAnalysis(reportA)
                                                      << ReviewItemKind::reviewDataSheet(reportA) << false;
        // Cases without a payload are equal by their case alone.
        QTest::newRow("restore vault") << ReviewItemKind::restoreVault() << ReviewItemKind::restoreVault() << true;
        QTest::newRow("restore vs profile") << ReviewItemKind::restoreVault() << ReviewItemKind::finishProfile() << false;
    }

    void kindEquality()
    {
        QFETCH(ReviewItemKind, a);
        QFETCH(ReviewItemKind, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(item(a) == item(b), equal);
    }

    void kindPayloads()
    {
        const ReviewItemKind verify = ReviewItemKind::verifyAnalysis(reportA, AIProvider::lmStudio);
        QCOMPARE(verify.kind(), ReviewItemKind::Case::verifyAnalysis);
        QCOMPARE(verify.reportID(), std::optional(reportA));
        QCOMPARE(verify.provider(), std::optional(AIProvider::lmStudio));
        // The report id must not show up as a data sheet id: each accessor answers only for the
        // cases that own its value.
        QCOMPARE(verify.dataSheetID(), std::nullopt);
        const ReviewItemKind sheet = ReviewItemKind::reviewDataSheet(reportB);
        QCOMPARE(sheet.dataSheetID(), std::optional(reportB));
        // The same rule the other way round: a data sheet id is not offered as a report id.
        QCOMPARE(sheet.reportID(), std::nullopt);
        QCOMPARE(ReviewItemKind::finishProfile().reportID(), std::nullopt);
    }

    void nextBestActionEquality()
    {
        // The nullopt is the empty reviewItem, and the section after it is the destination. The
        // checks below change these two.
        const NextBestAction base{QStringLiteral("NEXT STEP"), QStringLiteral("Add your first record"),
                                  QStringLiteral("Import a PDF or an image."), QStringLiteral("Add record"),
                                  std::nullopt, OrvuSection::records};
        NextBestAction other = base;
        QCOMPARE(other, base);
        other.destination = OrvuSection::today;
        QVERIFY(!(other == base));
        // Going back to base leaves reviewItem as the only difference in the next check. Otherwise
        // the changed destination would hide a comparison that ignores it.
        other = base;
        other.reviewItem = item(ReviewItemKind::scanReport(reportA));
        QVERIFY(!(other == base));
        NextBestAction same = other;
        QCOMPARE(same, other);
        // Changes a field inside the optional, from routine to blocking. The two actions must now
        // differ, so equality reaches into the item and the copy does not share it with other.
        same.reviewItem->priority = ReviewPriority::blocking;
        QVERIFY(!(same == other));
    }

    void destinations_data()
    {
        QTest::addColumn<WorkspaceSearchDestination>("a");
        QTest::addColumn<WorkspaceSearchDestination>("b");
        QTest::addColumn<bool>("equal");
        // One id under two cases: the kind of record is part of the identity.
        QTest::newRow("sheet vs measurement") << WorkspaceSearchDestination::dataSheet(reportA)
                                              << WorkspaceSearchDestination::measurement(reportA) << false;
        QTest::newRow("same report") << WorkspaceSearchDestination::report(reportA)
                                     << WorkspaceSearchDestination::report(reportA) << true;
        QTest::newRow("other report") << WorkspaceSearchDestination::report(reportA)
                                      << WorkspaceSearchDestination::report(reportB) << false;
        // Here the payload is a section instead of an id, and it takes part in the comparison just
        // the same.
        QTest::newRow("sections") << WorkspaceSearchDestination::section(OrvuSection::plan)
                                  << WorkspaceSearchDestination::section(OrvuSection::coach) << false;
        QTest::newRow("same section") << WorkspaceSearchDestination::section(OrvuSection::careTeam)
                                       << WorkspaceSearchDestination::section(OrvuSection::careTeam) << true;
    }

    void destinations()
    {
        QFETCH(WorkspaceSearchDestination, a);
        QFETCH(WorkspaceSearchDestination, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        const WorkspaceSearchResult hitA{QStringLiteral("hit"), QStringLiteral("Glucose"), QStringLiteral("Labs"),
                                         QStringLiteral("drop"), a};
        WorkspaceSearchResult hitB = hitA;
        // The hits are copies of each other except for the destination, so they must be equal
        // exactly when the destinations are.
        hitB.destination = b;
        QCOMPARE(hitA == hitB, equal);
    }

    void destinationPayloads()
    {
        // A destination holds either a section or a record id. The accessor for the other one
        // gives nullopt, as the lines below show in both directions.
        QCOMPARE(WorkspaceSearchDestination::section(OrvuSection::history).sectionValue(), std::optional(OrvuSection::history));
        QCOMPARE(WorkspaceSearchDestination::section(OrvuSection::history).recordID(), std::nullopt);
        QCOMPARE(WorkspaceSearchDestination::measurement(reportB).recordID(), std::optional(reportB));
        QCOMPARE(WorkspaceSearchDestination::measurement(reportB).kind(), WorkspaceSearchDestination::Case::measurement);
        QCOMPARE(WorkspaceSearchDestination::report(reportB).sectionValue(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(WorkspaceValuesTest)
#include "tst_workspacevalues.moc"
