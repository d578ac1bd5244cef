// The coordinator's id-keyed list models: the model contract through every kind of change, the
// smallest signals for each change of the list, and one dataChanged when one record changes (an
// extraction ending on report 7 of 200, through the real vault and processor).

#include "CoordinatorTest.h"
#include "Records.h"
#include "app/DerivedValues.h"
#include "model/RawEnum.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

namespace {

// The models give out ids as upper-case text without braces, while QUuid::toString() yields
// lower-case hex digits. The upper-casing makes the text equal to what IdRole returns, and the
// same form is passed to indexOf(), match() and scanReport().
QString idText(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// Every row signal of a model, counted.
struct RowSpies
{
    // Counting starts at construction, because a QSignalSpy records nothing emitted before it
    // exists. Build this after the setup whose signals should not count, or before a load that is
    // itself under test.
    explicit RowSpies(const QAbstractItemModel *model)
        : inserted(model, &QAbstractItemModel::rowsInserted)
        , removed(model, &QAbstractItemModel::rowsRemoved)
        , moved(model, &QAbstractItemModel::rowsMoved)
        , reset(model, &QAbstractItemModel::modelReset)
        , changed(model, &QAbstractItemModel::dataChanged)
    {
    }
    // Starts a second phase in the same test: the spies stay connected, but the counts and the
    // arguments of earlier signals are dropped, so constFirst() then refers to the new change.
    void clear()
    {
        inserted.clear();
        removed.clear();
        moved.clear();
        reset.clear();
        changed.clear();
    }
    // Each entry holds one signal's arguments. For inserted and removed these are parent, first
    // row and last row, with the last row inclusive; for changed they are the top-left index, the
    // bottom-right index and the list of roles.
    QSignalSpy inserted, removed, moved, reset, changed;
};

// Reads the ids through index() and data(), as a view would, so a test can compare what the model
// serves with the records it was given. It asks for ReportRoles::IdRole, so it suits report
// models.
QStringList rowIDs(const QAbstractItemModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.index(row, 0).data(ReportRoles::IdRole).toString());
    return ids;
}

} // namespace

// Qt Test calls init() before and cleanup() after every test function, so each one begins with
// newly opened ports. QObject has to stay the first base class, as moc requires.
class TestListModels : public QObject, CoordinatorTest
{
    Q_OBJECT

    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;

    // Attaches a contract tester to each of the five list models while they are still empty, then
    // loads the library, so the load is checked as well as everything after it. A test that must
    // put its own spies in place before the load calls startModel() and loadLibrary() itself.
    void start(const OrvuState &library)
    {
        startModel();
        // The accessors return pointers to different model classes, so the element type is spelled
        // out; a bare braced list could not deduce one.
        for (QAbstractItemModel *list : std::initializer_list<QAbstractItemModel *>{
                 model().reports(), model().dataSheets(), model().measurements(), model().reviewItems(),
                 model().chatMessages()})
            m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
                list, QAbstractItemModelTester::FailureReportingMode::QtTest));
        loadLibrary(library);
    }

private Q_SLOTS:
    void init()
    {
        // A failure here makes Qt Test skip the test function, so no test runs without its ports.
        QVERIFY(openPorts());
    }

    void cleanup()
    {
        // The testers are attached to the coordinator's models, so they are released before the
        // ports are closed.
        m_testers.clear();
        closePorts();
    }

    // Each change of the list gives the smallest signals, and the rows end as the list.
    void changesOfTheList_data()
    {
        // Reports a … f; `after` names the new order, an upper-case letter a changed record.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The expected numbers count signals, not rows: a run of neighbouring rows is one signal
        // however long it is.
        QTest::addColumn<int>("inserts");
        QTest::addColumn<int>("removes");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("changes");
        QTest::addColumn<int>("resets");
        QTest::newRow("the same") << "abcdef" << "abcdef" << 0 << 0 << 0 << 0 << 0;
        QTest::newRow("one record changes") << "abcdef" << "abCdef" << 0 << 0 << 0 << 1 << 0;
        QTest::newRow("a new first record") << "bcdef" << "abcdef" << 1 << 0 << 0 << 0 << 0;
        // b, c, d and e go in between a and f as one run of four rows, hence a single insert.
        QTest::newRow("a run of new records") << "af" << "abcdef" << 1 << 0 << 0 << 0 << 0;
        QTest::newRow("first load") << "" << "abcdef" << 1 << 0 << 0 << 0 << 0;
        QTest::newRow("one deleted") << "abcdef" << "abdef" << 0 << 1 << 0 << 0 << 0;
        QTest::newRow("a run deleted") << "abcdef" << "aef" << 0 << 1 << 0 << 0 << 0;
        QTest::newRow("everything deleted") << "abcdef" << "" << 0 << 1 << 0 << 0 << 0;
        // D is both moved and edited. The move carries the row to the front and a separate
        // dataChanged reports the edit; a remove and insert pair would fail the row.
        QTest::newRow("one moved to the front and changed") << "abcdef" << "Dabcef" << 0 << 0 << 1 << 1 << 0;
        // b goes as one run and d, e as another, which makes two removes; g is the one insert, and
        // A stays in the list with one changed record.
        QTest::newRow("deleted, added and changed at once") << "abcdef" << "gAcf" << 1 << 2 << 0 << 1 << 0;
        // Rows are matched by id, and two rows with the same id cannot be told apart that way, so
        // a reset is expected in place of row signals. The next row expects the same even when the
        // model starts empty.
        QTest::newRow("a list with one identifier twice") << "abc" << "abca" << 0 << 0 << 0 << 0 << 1;
        QTest::newRow("first load with one identifier twice") << "" << "abca" << 0 << 0 << 0 << 0 << 1;
        QTest::newRow("nothing into nothing") << "" << "" << 0 << 0 << 0 << 0 << 0;
    }

    void changesOfTheList()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, inserts);
        QFETCH(int, removes);
        QFETCH(int, moves);
        QFETCH(int, changes);
        QFETCH(int, resets);

        // One record per letter, made once, so a letter in both lists stands for the same record
        // with the same id. g is included because one row of the table adds it.
        QHash<QChar, HealthReport> records;
        for (QChar letter : QStringLiteral("abcdefg"))
            records.insert(letter, report(QString(letter) + QStringLiteral(".pdf")));
        // Turns letters into records: "gAcf" gives g, then a with an error message, then c and f
        // as they were. Only errorMessage differs in a changed record, which is why the role check
        // at the end expects exactly that role.
        const auto list = [&](const QString &letters) {
            QList<HealthReport> reports;
            for (QChar letter : letters) {
                HealthReport record = records.value(letter.toLower());
                if (letter.isUpper())
                    record.errorMessage = QStringLiteral("Changed");
                reports.append(record);
            }
            return reports;
        };

        ReportListModel reportsModel;
        QAbstractItemModelTester tester(&reportsModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The first list goes in before the spies exist, so its own inserts are not counted,
        // though the tester still checks them.
        reportsModel.setRecords(list(before));
        RowSpies spies(&reportsModel);
        QSignalSpy count(&reportsModel, &RecordListModel::countChanged);
        reportsModel.setRecords(list(after));

        QCOMPARE(spies.inserted.size(), inserts);
        QCOMPARE(spies.removed.size(), removes);
        QCOMPARE(spies.moved.size(), moves);
        QCOMPARE(spies.changed.size(), changes);
        QCOMPARE(spies.reset.size(), resets);
        // The count is announced once per call and only when the size differs. "abcdef" to "gAcf"
        // emits three insert and remove signals but one countChanged; a pure move emits none.
        QCOMPARE(count.size(), before.size() == after.size() ? 0 : 1);
        QCOMPARE(reportsModel.records(), list(after));
        QStringList ids;
        for (const HealthReport &record : list(after))
            ids.append(idText(record.id));
        QCOMPARE(rowIDs(reportsModel), ids);
        // A changed record announces the roles that differ, and only those.
        for (const QList<QVariant> &signal : std::as_const(spies.changed))
            QCOMPARE(signal.at(2).value<QList<int>>(), QList<int>{ReportRoles::ErrorMessageRole});
    }

    // A library read into empty models arrives as one insert of every row per model, announced
    // with the model still empty before it and whole after it; the rows share the coordinator's
    // records, and the first change after it is still one row's dataChanged.
    void aLibraryIntoEmptyModelsIsOneInsert()
    {
        OrvuState library;
        library.profileName = QStringLiteral("Ada");
        // Reports 1, 4, 7 and so on are analysed and report 0 is not, so the selection check below
        // can tell "first analysed" from "first row".
        for (int i = 0; i < 300; ++i)
            library.reports.append(report(QStringLiteral("report-%1.pdf").arg(i), i % 3 == 1));
        library.measurements = sampleLibrary().measurements;
        startModel();
        ReportListModel *reports = model().reports();
        QAbstractItemModelTester tester(reports, QAbstractItemModelTester::FailureReportingMode::QtTest);
        RowSpies spies(reports);
        RowSpies measurementSpies(model().measurements());
        QSignalSpy count(reports, &RecordListModel::countChanged);
        // Records the row count at both ends of the insert. The expected {0, 300} shows that no
        // row is visible before the announcement and all are there by its end.
        QList<int> rowsWhenAnnounced;
        connect(reports, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [&] { rowsWhenAnnounced.append(reports->rowCount()); });
        connect(reports, &QAbstractItemModel::rowsInserted, this,
                [&] { rowsWhenAnnounced.append(reports->rowCount()); });
        QSignalSpy selection(&model(), &AppModel::selectedReportIDChanged);
        loadLibrary(library);

        QCOMPARE(spies.inserted.size(), 1);
        QCOMPARE(spies.inserted.constFirst().at(1).toInt(), 0);
        // The last row of the signal is inclusive, so 300 rows end at 299.
        QCOMPARE(spies.inserted.constFirst().at(2).toInt(), 299);
        QCOMPARE(rowsWhenAnnounced, (QList<int>{0, 300}));
        QCOMPARE(spies.removed.size() + spies.moved.size() + spies.changed.size() + spies.reset.size(), 0);
        QCOMPARE(count.size(), 1);
        QCOMPARE(measurementSpies.inserted.size(), 1);
        QCOMPARE(measurementSpies.inserted.constFirst().at(2).toInt(), int(library.measurements.size() - 1));
        QCOMPARE(model().measurements()->records(), library.measurements);
        // Compares the addresses of the two lists' data, not their contents: equal pointers mean
        // the model and the coordinator share one buffer, where an equal copy would fail.
        QCOMPARE(reports->records().constData(), model().reportList().constData());
        QCOMPARE(rowIDs(*reports).value(0), idText(library.reports.at(0).id));
        QCOMPARE(rowIDs(*reports).value(299), idText(library.reports.at(299).id));
        QCOMPARE(reports->index(1).data(ReportRoles::HasAnalysisRole).toBool(), true);
        QCOMPARE(reports->index(2).data(ReportRoles::FileNameRole).toString(), QStringLiteral("report-2.pdf"));
        QCOMPARE(reports->indexOf(idText(library.reports.at(150).id)), 150);
        // The selection is the first analysed report, announced once.
        QCOMPARE(selection.size(), 1);
        QCOMPARE(model().selectedReportUuid(), library.reports.at(1).id);

        spies.clear();
        // Writing to this copy detaches it, so the coordinator's list and the model's rows keep
        // the old record until setReports() compares old with new.
        QList<HealthReport> changed = model().reportList();
        changed[5].errorMessage = QStringLiteral("Changed");
        Access::setReports(model(), changed);
        QCOMPARE(spies.changed.size(), 1);
        QCOMPARE(spies.changed.constFirst().at(0).toModelIndex().row(), 5);
        QCOMPARE(spies.inserted.size() + spies.removed.size() + spies.moved.size() + spies.reset.size(), 0);
        QCOMPARE(reports->index(5).data(ReportRoles::ErrorMessageRole).toString(), QStringLiteral("Changed"));
        QVERIFY(reports->index(4).data(ReportRoles::ErrorMessageRole).isNull());
    }

    // The roles carry the record's fields under their own names.
    void rolesOfAnAnalysedReport()
    {
        OrvuState library = sampleLibrary();
        start(library);
        const HealthReport analysed = library.reports.at(1);
        const QAbstractItemModel *reports = model().reports();
        // Finds the row by id instead of assuming its position. Without a match, value(0) is an
        // invalid index whose row is -1, so the resulting index is invalid too and the next check
        // fails.
        const QModelIndex row = reports->index(reports->match(reports->index(0, 0), ReportRoles::IdRole,
                                                              idText(analysed.id)).value(0).row(), 0);
        QVERIFY(row.isValid());
        const QHash<int, QByteArray> names = reports->roleNames();
        // Looks the role up by its published name, so the names are tested along with the values.
        // A name that is missing from the table gives key 0, which is Qt::DisplayRole, and not an
        // error.
        const auto role = [&](const char *name) { return row.data(names.key(name)); };
        QCOMPARE(role("fileName").toString(), analysed.fileName);
        QCOMPARE(role("status").toString(), QStringLiteral("analyzed"));
        QCOMPARE(role("shownProvider").toString(), QStringLiteral("openai"));
        QCOMPARE(role("analysisProviders").toStringList(), QStringList{QStringLiteral("openai")});
        QCOMPARE(role("markerCount").toInt(), 1);
        QCOMPARE(role("isReviewed").toBool(), false);
        QVERIFY(role("errorMessage").isNull());
        QCOMPARE(role("sourceSummary").toString(), analysed.sourceSummary());
        QCOMPARE(model().reports()->count(), 2);
        QCOMPARE(model().measurements()->index(0).data(MeasurementRoles::ResultTextRole).toString(),
                 library.measurements.first().resultText());
    }

    // hasShownAnalysis follows the shown provider, not merely whether analyses exist;
    // localOCRPageCount counts the pages the local scan recognised.
    void shownAnalysisAndRecognisedPages()
    {
        OrvuState library = sampleLibrary();
        HealthReport &other = library.reports[0];
        other.setAnalysis(analysis(), AIProvider::openAI);
        // The only analysis belongs to openAI while claude is the selected provider, so an
        // analysis exists but none is shown.
        other.selectedProvider = AIProvider::claude;
        LocalOCRScan scan;
        scan.scannedAt = other.importedAt;
        // Two pages, the highest being 3: the expected 2 is the number of pages, not the last page
        // number.
        scan.usedOCRPages = {1, 3};
        other.localScan = scan;
        start(library);
        const QAbstractItemModel *reports = model().reports();
        const QHash<int, QByteArray> names = reports->roleNames();
        const auto role = [&](int row, const char *name) { return reports->index(row, 0).data(names.key(name)); };
        QCOMPARE(role(0, "hasAnalysis").toBool(), true);
        QCOMPARE(role(0, "hasShownAnalysis").toBool(), false);
        QCOMPARE(role(0, "localOCRPageCount").toInt(), 2);
        QCOMPARE(role(1, "hasShownAnalysis").toBool(), true);
        QCOMPARE(role(1, "localOCRPageCount").toInt(), 0);
    }

    // An extraction that ends on report 7 of 200 changes row 7 and nothing else.
    void anExtractionEndingChangesOneRow()
    {
        OrvuState library;
        library.profileName = QStringLiteral("Ada");
        for (int i = 0; i < 200; ++i)
            library.reports.append(report(QStringLiteral("report-%1.pdf").arg(i), i % 2 == 0));
        // Index 7 counted from zero, matching the row number checked below.
        HealthReport &seventh = library.reports[7];
        seventh.sourceKind = HealthReportSourceKind::text;
        // The text must be in the vault, stored under this report's id, before the library is
        // loaded, since the extraction reads it from there through the record's path.
        seventh.encryptedPath = m_ports->vault->storeReport(
            QByteArrayLiteral("Fasting panel\nGlucose 5.4 mmol/L 3.9 - 5.5\n"), seventh.id);
        start(library);
        // Holds background work back until runAll(), which leaves a gap between the start of the
        // scan and its end. The spies are created in that gap, so changes made by starting the
        // scan are not counted.
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);
        model().scanReport(idText(seventh.id), AppModel::Section::Records);
        settle();

        RowSpies spies(model().reports());
        m_ports->executor->runAll();
        settle();

        QVERIFY(model().reportList().at(7).localScan);
        QCOMPARE(spies.changed.size(), 1);
        const QList<QVariant> signal = spies.changed.constFirst();
        QCOMPARE(signal.at(0).toModelIndex().row(), 7);
        QCOMPARE(signal.at(1).toModelIndex().row(), 7);
        // The signal must name the roles that the scan altered and leave out those it did not
        // touch, such as the file name.
        const QList<int> roles = signal.at(2).value<QList<int>>();
        QVERIFY(roles.contains(ReportRoles::HasLocalScanRole));
        QVERIFY(roles.contains(ReportRoles::LocalMarkerCountRole));
        QVERIFY(!roles.contains(ReportRoles::FileNameRole));
        QCOMPARE(spies.inserted.size() + spies.removed.size() + spies.moved.size() + spies.reset.size(), 0);
        // The stored text has two lines, and only the glucose line yields a marker.
        QCOMPARE(model().reports()->index(7).data(ReportRoles::LocalMarkerCountRole).toInt(), 1);
    }

    // The inbox follows its inputs row by row: the profile name, the records, the vault state.
    // It is built off the GUI thread once control returns to the event loop.
    void theReviewInboxFollowsItsInputs()
    {
        OrvuState library = sampleLibrary();
        start(library);
        const ReviewInboxModel *inbox = model().reviewItems();
        // The inbox is built on another thread, so the test waits until it equals the derived
        // list. The spies come after that, which keeps the first build out of the counts.
        QTRY_COMPARE(inbox->records(), model().derivedValues().reviewItems());
        RowSpies spies(inbox);

        Access::setClientName(model(), QString());
        QTRY_COMPARE(inbox->records(), model().derivedValues().reviewItems());
        // Returns the row of the "finishProfile" item, or -1 when the inbox has none.
        const auto finishProfile = [&] {
            for (int row = 0; row < inbox->rowCount(); ++row)
                if (inbox->index(row).data(ReviewItemRoles::KindRole) == QStringLiteral("finishProfile"))
                    return row;
            return -1;
        };
        QVERIFY(finishProfile() >= 0);
        // Clearing the name adds one item, which has to arrive as an inserted row while the others
        // stay in place.
        QCOMPARE(spies.inserted.size(), 1);
        QCOMPARE(spies.reset.size(), 0);

        spies.clear();
        QList<HealthReport> reports = model().reportList();
        reports.removeFirst();
        Access::setReports(model(), reports);
        QTRY_COMPARE(inbox->records(), model().derivedValues().reviewItems());
        // Only the absence of a reset is required here; how many row signals the removed report
        // causes is left open.
        QCOMPARE(spies.reset.size(), 0);
    }

    // Deleting everything empties every list model by removing rows.
    void deletingEverythingEmptiesEveryModel()
    {
        start(sampleLibrary());
        // Makes sure there is something to delete, as the zero counts for these two models would
        // otherwise hold from the start.
        QVERIFY(model().reports()->count() > 0 && model().measurements()->count() > 0);
        RowSpies spies(model().reports());
        model().deleteAllData();
        settle();
        // The sample's two reports go as one run, so a single signal covers both.
        QCOMPARE(spies.removed.size(), 1);
        QCOMPARE(spies.reset.size(), 0);
        QCOMPARE(model().reports()->count(), 0);
        QCOMPARE(model().dataSheets()->count(), 0);
        QCOMPARE(model().measurements()->count(), 0);
        QCOMPARE(model().chatMessages()->count(), 0);
    }
};

// Supplies main() with an application object, which the event loop behind the waiting checks
// needs. The moc output is included below because the Q_OBJECT class is declared in a source file,
// not in a header.
QTEST_MAIN(TestListModels)
#include "tst_listmodels.moc"
