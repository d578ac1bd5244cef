// Data sheets (review, row correction, deletion with the sealed original) and hand-entered
// measurements, against the real vault on disk, the real sheet reader and the test session's
// keyring. Runs a second time under a German locale: typed numbers never follow the locale.

#include "CoordinatorTest.h"
#include "ForeignLocale.h"
#include "Records.h"
#include "app/PresentationArea.h"
#include "insights/DashboardBuilder.h"
#include "intake/HealthDataSheetImporter.h"
#include "model/Json.h"

#include <QFile>
#include <QTest>

#include <cmath>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;

namespace {

// Drives the model's data sheet and measurement actions and checks four things after them: the
// model's state, the toast, the library read back from disk and the sealed file. A test usually
// begins with startWithSheet(), which starts the model, seals a fixture in the vault and loads a
// library holding it. Failures are injected into the vault after that setup, so they hit the
// action under test. Tables of rows pin down how typed numbers, dates and units are read and which
// message wins when several inputs are wrong.
QByteArray fixtureBytes(const QString &name)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/sheets/") + name);
    // Ends the whole run, because QVERIFY returns without a value and so cannot be used in a
    // function that returns one.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// One message for a blank name, a blank result and a result without a readable number.
const QString unreadableRow = QStringLiteral("Enter a marker name and a readable numeric result.");
// Shown both when the sheet is unknown and when the sheet is known but the row is not.
const QString missingRow = QStringLiteral("The source value could not be found.");
// The same sentence as a new measurement's.
const QString futureRow = QStringLiteral("Choose an observation time that is not in the future.");
// Also marks the accepted rows of correctingARow(), which expects a change exactly when this is
// the toast.
const QString rowUpdated = QStringLiteral("Source row updated. Review the sheet again before it enters trends.");

} // namespace

// QObject has to stand first among the bases, as moc requires. The ports are opened and closed
// around each data row, so no row sees another's library or call counts.
class TestSheets : public QObject, CoordinatorTest
{
    Q_OBJECT

    QDateTime now() { return m_ports->clock->now(); }

    // A sheet imported as the import does it: read by the real sheet reader, its bytes sealed in
    // the vault.
    HealthDataSheet importedSheet(const QString &fixture)
    {
        // The same bytes are parsed, counted and sealed, so the rows, byteCount and the stored
        // original agree with each other.
        const QByteArray bytes = fixtureBytes(fixture);
        const ParsedHealthDataSheet parsed = m_ports->intake->parseDataSheet(bytes, fixture);
        HealthDataSheet sheet;
        sheet.id = QUuid::createUuid();
        sheet.fileName = fixture;
        sheet.importedAt = QDateTime(QDate(2026, 2, 3), QTime(10, 0), Qt::UTC);
        sheet.byteCount = bytes.size();
        // The original is stored under the sheet's own identifier, and the path the vault returns
        // is what sheetFile() later resolves to find it on disk.
        sheet.encryptedPath = m_ports->vault->storeReport(bytes, sheet.id);
        sheet.kind = parsed.kind;
        sheet.biomarkers = parsed.biomarkers;
        return sheet;
    }

    // A coordinator whose library (sample records plus one imported sheet) was loaded and is on
    // disk. Returns the sheet.
    HealthDataSheet startWithSheet(bool reviewed = false)
    {
        // The model is started before anything is sealed or loaded. The sheet returned at the end
        // is a copy, so tests can compare it with the model's sheet after an action has changed
        // that one.
        startModel();
        OrvuState state = sampleLibrary();
        HealthDataSheet sheet = importedSheet(QStringLiteral("labs_excel.csv"));
        sheet.isReviewed = reviewed;
        if (reviewed)
            sheet.reviewedAt = QDateTime(QDate(2026, 2, 4), QTime(9, 0), Qt::UTC);
        // Replaces whatever sheets the sample library has, so the tests can take the first sheet
        // as this one and expect an empty list once it is deleted.
        state.dataSheets = {sheet};
        loadLibrary(state);
        return sheet;
    }

    // Reads the vault afresh instead of asking the model, so a comparison with it shows what was
    // really saved.
    OrvuState onDisk() { return m_ports->vault->loadStateWithRecovery().state; }
    QString sheetFile(const HealthDataSheet &sheet) { return m_ports->vault->validatedVaultFilePath(sheet.encryptedPath); }
    QString idText(const QUuid &id) { return json::uuidText(id); }

    // Points of the sheet among the workspace's reviewed history.
    qsizetype sheetPointsInHistory(const QUuid &sheetID)
    {
        // Builds the history from the model's current reports, sheets and measurements. A point
        // taken from a sheet carries the sheet's identifier in reportID, which is how the sheet's
        // points are told apart from the rest.
        const auto points = DashboardBuilder::allReviewedPoints(model().reportList(), model().dataSheetList(),
                                                                model().measurementList());
        return std::count_if(points.cbegin(), points.cend(),
                             [&](const HistoryPoint &point) { return point.reportID == sheetID; });
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(openPorts());
    }

    void cleanup()
    {
        closePorts();
    }

    // --- review --------------------------------------------------------------------------------------

    void reviewingASheetOpensItWithoutSaving()
    {
        const HealthDataSheet sheet = startWithSheet();
        // Taken after the setup, so saves made while loading do not count. The comparison at the
        // end covers both the opening and the failed lookup.
        const int saves = m_ports->vault->calls(FailingVault::Operation::saveState);
        model().reviewDataSheet(idText(sheet.id));
        QCOMPARE(model().presentationArea().reviewingDataSheet(), std::optional(sheet));
        QCOMPARE(model().reviewingDataSheet().toMap().value(QStringLiteral("fileName")).toString(), sheet.fileName);
        const QVariantList rows = model().reviewingDataSheet().toMap().value(QStringLiteral("biomarkers")).toList();
        QCOMPARE(rows.size(), sheet.biomarkers.size());
        // The views name a row by its identifier and show where it came from.
        QCOMPARE(rows.first().toMap().value(QStringLiteral("id")).toString(), sheet.biomarkers.first().id());
        QCOMPARE(rows.first().toMap().value(QStringLiteral("sourceLocation")).toString(),
                 sheet.biomarkers.first().sourceLocation());

        // An unknown identifier closes the sheet that was open instead of leaving it on screen,
        // and does so without a toast.
        model().reviewDataSheet(idText(QUuid::createUuid()));
        QCOMPARE(model().presentationArea().reviewingDataSheet(), std::nullopt);
        // The view gets an explicit null, not an invalid QVariant, when no sheet is open.
        QCOMPARE(model().reviewingDataSheet(), QVariant::fromValue(nullptr));
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::saveState), saves);
        QCOMPARE(model().toastText(), std::nullopt);
    }

    void markingReviewedSavesClosesTheSheetAndFeedsTheHistory()
    {
        const HealthDataSheet sheet = startWithSheet();
        // The baseline: an unreviewed sheet gives the history nothing, so points found after the
        // marking come from the review.
        QCOMPARE(sheetPointsInHistory(sheet.id), 0);
        model().reviewDataSheet(idText(sheet.id));

        model().markDataSheetReviewed(idText(sheet.id));

        const HealthDataSheet &marked = model().dataSheetList().first();
        QVERIFY(marked.isReviewed);
        // An exact match is possible because the time comes from the test clock in the ports, not
        // from the system.
        QCOMPARE(marked.reviewedAt, std::optional(now()));
        QCOMPARE(model().presentationArea().reviewingDataSheet(), std::nullopt);
        QCOMPARE(model().toastText(), QStringLiteral("Data rows marked as reviewed against the original sheet."));
        QCOMPARE(onDisk().dataSheets.first().isReviewed, true);
        // The count is not tied to the number of rows, since a value without a unit stays out of
        // the history even in a reviewed sheet.
        QVERIFY(sheetPointsInHistory(sheet.id) > 0);
        QCOMPARE(model().reviewedSheetCount(), 1);
    }

    // Covers a well-formed identifier that matches no sheet and a text that is no identifier. Both
    // must return before a save, leaving the state as it was and showing no toast.
    void markingAnUnknownSheetDoesNothing()
    {
        startWithSheet();
        const OrvuState before = Access::currentState(model());
        const int saves = m_ports->vault->calls(FailingVault::Operation::saveState);
        model().markDataSheetReviewed(idText(QUuid::createUuid()));
        model().markDataSheetReviewed(QStringLiteral("not an identifier"));
        QCOMPARE(Access::currentState(model()), before);
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::saveState), saves);
        QCOMPARE(model().toastText(), std::nullopt);
    }

    void aFailedReviewSaveKeepsTheSheetOpenAndUnreviewed()
    {
        const HealthDataSheet sheet = startWithSheet();
        model().reviewDataSheet(idText(sheet.id));
        // Armed after the library is loaded and the sheet opened, so the save that fails is the
        // one made by marking the sheet.
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        model().markDataSheetReviewed(idText(sheet.id));
        QVERIFY(!model().dataSheetList().first().isReviewed);
        // Equality with the sheet as loaded also shows that the open copy did not pick up the
        // review flag or date.
        QCOMPARE(model().presentationArea().reviewingDataSheet(), std::optional(sheet));
        QCOMPARE(model().toastText(), QStringLiteral("Orvu could not save the encrypted library."));
        QVERIFY(!onDisk().dataSheets.first().isReviewed);
    }

    // --- row correction ---------------------------------------------------------------------------------

    void correctingARow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("dateOffset"); // seconds from now; INT_MIN: no date
        QTest::addColumn<QString>("toast");
        QTest::addColumn<double>("number");

        // The smallest int stands for no date. No other row uses it as an offset, and zero could
        // not serve, as it means now.
        const int noDate = std::numeric_limits<int>::min();
        QTest::newRow("plain number") << "Glucose" << "5.4" << "mmol/L" << -3600 << rowUpdated << 5.4;
        // The comparator stays in the result text while the number beside it is 150, so a reader
        // of numericValue alone does not see the "less than".
        QTest::newRow("comparator kept as typed") << "Vitamin B12" << "< 150" << "pmol/L" << noDate << rowUpdated << 150.0;
        QTest::newRow("less-or-equal without blank") << "CRP" << "≤0.5" << "mg/L" << noDate << rowUpdated << 0.5;
        // A comma followed by three digits groups thousands, so "1,250" is 1250. With one digit
        // after it, as in "5,2" further down, it is a decimal comma and gives 5.2.
        QTest::newRow("thousands grouped") << "Platelets" << "1,250" << "10^3/µL" << noDate << rowUpdated << 1250.0;
        QTest::newRow("comparator and thousands") << "Platelets" << "> 1,250 high" << "" << noDate << rowUpdated << 1250.0;
        // A correction may hold words around its number, as printed results do. A hand-entered
        // measurement is stricter and refuses "72.5 kg".
        QTest::newRow("number inside text") << "Ferritin" << "about 42 ng" << "ng/mL" << noDate << rowUpdated << 42.0;
        QTest::newRow("exponent") << "Count" << "4.5e3" << "/µL" << noDate << rowUpdated << 4500.0;
        QTest::newRow("299 s ahead") << "Glucose" << "5.4" << "mmol/L" << 299 << rowUpdated << 5.4;
        // The tolerance for times ahead of the clock includes its end: 299 and 300 seconds pass,
        // 301 is refused further down.
        QTest::newRow("exactly 300 s ahead") << "Glucose" << "5.4" << "mmol/L" << 300 << rowUpdated << 5.4;

        QTest::newRow("decimal comma after comparator") << "Glucose" << "< 5,2 mmol/L" << "mmol/L" << noDate << rowUpdated << 5.2;
        QTest::newRow("decimal comma") << "Glucose" << "5,2" << "mmol/L" << noDate << rowUpdated << 5.2;

        // With a point before the comma the text fits neither comma rule. It is refused as a whole
        // instead of being read as 1.234 or 1234.5.
        QTest::newRow("comma after a point") << "Glucose" << "1.234,5" << "mmol/L" << noDate << unreadableRow << 0.0;
        QTest::newRow("words only") << "Urine protein" << "positive" << "" << noDate << unreadableRow << 0.0;
        QTest::newRow("blank name") << " \n " << "5.4" << "mmol/L" << noDate << unreadableRow << 0.0;
        QTest::newRow("blank result") << "Glucose" << "  " << "mmol/L" << noDate << unreadableRow << 0.0;
        // Exceeds the largest double, about 1.8e308, so it has the form of a number but no finite
        // value to store.
        QTest::newRow("too large for a number") << "Glucose" << "1e400" << "" << noDate << unreadableRow << 0.0;
        QTest::newRow("301 s ahead") << "Glucose" << "5.4" << "mmol/L" << 301 << futureRow << 0.0;
        QTest::newRow("years ahead") << "Glucose" << "5.4" << "mmol/L" << 4 * 365 * 86400 << futureRow << 0.0;
        // Both the result and the date are wrong here, a day ahead of the clock. The expected
        // message shows that the texts are checked before the date.
        QTest::newRow("unreadable before the date") << "Glucose" << "n/a" << "" << 86400 << unreadableRow << 0.0;
    }

    // Sends one table row through updateDataSheetMarker() on a reviewed, open sheet. A refused row
    // must leave memory and disk untouched; an accepted one must replace the values, keep the
    // source position, withdraw the review and refresh the open sheet.
    void correctingARow()
    {
        QFETCH(QString, name);
        QFETCH(QString, result);
        QFETCH(QString, unit);
        QFETCH(int, dateOffset);
        QFETCH(QString, toast);
        QFETCH(double, number);

        const HealthDataSheet sheet = startWithSheet(/*reviewed=*/true);
        // The second row is corrected so that the first can show that its neighbour was left
        // alone.
        const SheetBiomarker original = sheet.biomarkers.at(1);
        model().reviewDataSheet(idText(sheet.id));
        const bool hasDate = dateOffset != std::numeric_limits<int>::min();
        // A missing date is passed as the null a view would send, which differs from the invalid
        // QVariant used in other tests.
        const QVariant date = hasDate ? QVariant(now().addSecs(dateOffset)) : QVariant::fromValue(nullptr);
        const OrvuState before = Access::currentState(model());

        const bool changed = model().updateDataSheetMarker(idText(sheet.id), original.id(), name, result, unit, date);

        QCOMPARE(model().toastText(), std::optional(toast));
        QCOMPARE(changed, toast == rowUpdated);
        if (!changed) {
            QCOMPARE(Access::currentState(model()), before);
            // The whole library is compared, so a refused correction that had still written
            // something would show up here.
            QCOMPARE(onDisk(), before);
            return;
        }
        const HealthDataSheet &updated = model().dataSheetList().first();
        // The corrected row is looked up by position, as its identifier changes with its name and
        // result. This relies on a correction keeping the order of rows.
        const SheetBiomarker &row = updated.biomarkers.at(1);
        QCOMPARE(row.name, name.trimmed());
        QCOMPARE(row.resultText, result.trimmed());
        QCOMPARE(row.numericValue, number);
        QVERIFY(row.hasNumericValue);
        QCOMPARE(row.unit, unit.trimmed());
        QCOMPARE(row.observedAt, hasDate ? std::optional(now().addSecs(dateOffset)) : std::nullopt);
        // The source position says where in the original the value came from, so it must survive
        // even when name, result, unit and date are replaced.
        QCOMPARE(row.sourceSheet, original.sourceSheet);
        QCOMPARE(row.sourceRow, original.sourceRow);
        QCOMPARE(row.sourceColumn, original.sourceColumn);
        // The other rows stay as they were.
        QCOMPARE(updated.biomarkers.first(), sheet.biomarkers.first());
        // Corrected means unreviewed again: the sheet leaves the history until the next review.
        QVERIFY(!updated.isReviewed);
        QCOMPARE(updated.reviewedAt, std::nullopt);
        // The sheet was loaded as reviewed, so this zero is the effect of the correction.
        QCOMPARE(sheetPointsInHistory(sheet.id), 0);
        // The open review sheet has to show the corrected row with its new identifier, since a
        // further correction made with the old one would not be found.
        QCOMPARE(model().presentationArea().reviewingDataSheet(), std::optional(updated));
        QCOMPARE(onDisk().dataSheets.first(), updated);
    }

    // A workbook number's result is the cell as stored, every digit; a correction that leaves its
    // result as it is keeps the number as stored, one that changes it reads the new text.
    void aCorrectionKeepsAWorkbookNumberAsStored()
    {
        startModel();
        OrvuState state = sampleLibrary();
        const HealthDataSheet sheet = importedSheet(QStringLiteral("activity_daily.xlsx"));
        state.dataSheets = {sheet};
        loadLibrary(state);
        const auto heartRate = std::find_if(sheet.biomarkers.cbegin(), sheet.biomarkers.cend(), [](const SheetBiomarker &row) {
            return row.name == QLatin1String("AvgHeartRate");
        });
        // Guards the uses of the iterator below. It points into the local const sheet, so it stays
        // valid while the model changes its own copy.
        QVERIFY(heartRate != sheet.biomarkers.cend());
        QCOMPARE(heartRate->resultText, QStringLiteral("137.788913865625"));
        QCOMPARE(heartRate->numericValue, 137.78891386562501);

        // Name, result and date are passed back unchanged and the unit alone is new, so the number
        // has no reason to be read again from the text.
        QVERIFY(model().updateDataSheetMarker(idText(sheet.id), heartRate->id(), heartRate->name, heartRate->resultText,
                                              QStringLiteral("bpm"), QVariant(*heartRate->observedAt)));
        // The distance from the start of the local list gives the row's index in the model's list.
        // The row is copied, so it can still be used as input to the next correction.
        const auto kept = model().dataSheetList().first().biomarkers.at(heartRate - sheet.biomarkers.cbegin());
        QCOMPARE(kept.unit, QStringLiteral("bpm"));
        QCOMPARE(kept.numericValue, 137.78891386562501);

        // Uses the row as it stands after the first correction. The result text now differs from
        // the stored one, so the number must follow it and become 138.
        QVERIFY(model().updateDataSheetMarker(idText(sheet.id), kept.id(), kept.name, QStringLiteral("138"), kept.unit,
                                              QVariant(*kept.observedAt)));
        QCOMPARE(model().dataSheetList().first().biomarkers.at(heartRate - sheet.biomarkers.cbegin()).numericValue, 138.0);
    }

    // Names and results are cut at 120 characters and units at 64. The inputs are longer than
    // that, and a correction without a date must clear the one the row had.
    void correctionsCutLongTextsAndDropAnOldDate()
    {
        HealthDataSheet sheet = startWithSheet();
        SheetBiomarker original = sheet.biomarkers.first();
        // Without a date to begin with, finding none afterwards would prove nothing.
        QVERIFY(original.observedAt.has_value());
        const QString longName = QString(130, QLatin1Char('n'));
        // 134 characters with the number in front, so the cut at 120 removes filler and 7.5 is
        // still readable.
        const QString longResult = QStringLiteral("7.5 ") + QString(130, QLatin1Char('r'));
        const QString longUnit = QString(70, QLatin1Char('u'));

        // The name starts with two spaces and must still come back as 120 letters, so trimming
        // happens before the cut. The other order would leave 118.
        QVERIFY(model().updateDataSheetMarker(idText(sheet.id), original.id(), QStringLiteral("  ") + longName,
                                              longResult + QStringLiteral("\n"), longUnit, QVariant()));

        const SheetBiomarker &row = model().dataSheetList().first().biomarkers.first();
        QCOMPARE(row.name, longName.left(120));
        QCOMPARE(row.resultText, longResult.left(120));
        QCOMPARE(row.unit, longUnit.left(64));
        QCOMPARE(row.numericValue, 7.5);
        QCOMPARE(row.observedAt, std::nullopt);
        // The identifier follows the new name and result: the old one no longer finds the row.
        QVERIFY(row.id() != original.id());
        QVERIFY(!model().updateDataSheetMarker(idText(sheet.id), original.id(), QStringLiteral("Glucose"),
                                               QStringLiteral("5"), QString(), QVariant()));
        QCOMPARE(model().toastText(), std::optional(missingRow));
    }

    void correctingAnUnknownSheetOrRowIsRefused_data()
    {
        QTest::addColumn<bool>("knownSheet");
        QTest::addColumn<QString>("rowID");
        // The empty row identifier is a placeholder here. The test puts a real one in its place,
        // so the unknown sheet is the one thing wrong.
        QTest::newRow("unknown sheet") << false << QString();
        QTest::newRow("unknown row") << true << QStringLiteral("Labs|99|0|Nothing|1");
        QTest::newRow("empty row identifier") << true << QString();
    }

    // The name, result and unit passed are valid, so a refusal can come from the lookup alone.
    // Each case must give the same toast and leave the sheet equal to the loaded one.
    void correctingAnUnknownSheetOrRowIsRefused()
    {
        QFETCH(bool, knownSheet);
        QFETCH(QString, rowID);
        const HealthDataSheet sheet = startWithSheet();
        const QString row = rowID.isEmpty() && !knownSheet ? sheet.biomarkers.first().id() : rowID;
        const QString sheetID = knownSheet ? idText(sheet.id) : idText(QUuid::createUuid());
        QVERIFY(!model().updateDataSheetMarker(sheetID, row, QStringLiteral("Glucose"), QStringLiteral("5"),
                                               QStringLiteral("mmol/L"), QVariant()));
        QCOMPARE(model().toastText(), std::optional(missingRow));
        QCOMPARE(model().dataSheetList().first(), sheet);
    }

    // The correction itself is valid, so the injected save failure is what stops it. The sheet
    // starts out reviewed, which means the rollback has to restore the review as well as the row's
    // old values.
    void aFailedCorrectionSaveRollsBack()
    {
        const HealthDataSheet sheet = startWithSheet(/*reviewed=*/true);
        model().reviewDataSheet(idText(sheet.id));
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        QVERIFY(!model().updateDataSheetMarker(idText(sheet.id), sheet.biomarkers.first().id(), QStringLiteral("Glucose"),
                                               QStringLiteral("6"), QStringLiteral("mg/dL"), QVariant()));
        QCOMPARE(model().dataSheetList().first(), sheet);
        QCOMPARE(model().toastText(), QStringLiteral("Orvu could not save the encrypted library."));
        QCOMPARE(onDisk().dataSheets.first(), sheet);
    }

    // --- deletion ------------------------------------------------------------------------------------

    void deletingASheetRemovesItsSealedOriginal()
    {
        const HealthDataSheet sheet = startWithSheet();
        // Resolved while the sheet is still in the library, because the path is needed after the
        // deletion. The check that follows makes the file's later absence meaningful.
        const QString file = sheetFile(sheet);
        QVERIFY(QFile::exists(file));
        model().reviewDataSheet(idText(sheet.id));

        model().deleteDataSheet(idText(sheet.id));

        QVERIFY(model().dataSheetList().isEmpty());
        QVERIFY(onDisk().dataSheets.isEmpty());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(model().toastText(), QStringLiteral("Data sheet removed from this computer."));
        // The review sheet is left to the view.
        QCOMPARE(model().presentationArea().reviewingDataSheet(), std::optional(sheet));
    }

    // The library is written on the executor, off the GUI thread; the original is removed only
    // once the library that no longer names it is on disk.
    void aDeletedSheetsOriginalGoesAfterTheSave()
    {
        const HealthDataSheet sheet = startWithSheet();
        const QString file = sheetFile(sheet);
        // Switched on after the setup, so the library is already on disk and only the work started
        // by the deletion is held back.
        m_ports->executor->setMode(TestExecutor::Mode::holdWork);

        model().deleteDataSheet(idText(sheet.id));
        QVERIFY(model().dataSheetList().isEmpty());
        // Memory is ahead of the disk at this point: the model has dropped the sheet, while the
        // stored library still names it. Were the original gone already, a crash here would leave
        // an entry without its file.
        QCOMPARE(onDisk().dataSheets, QList{sheet});
        QVERIFY(QFile::exists(file));
        QCOMPARE(model().toastText(), std::nullopt);

        // Runs the held save and what follows from it, so the stored library, the file and the
        // toast change in this step and not before.
        m_ports->executor->runAll();
        QVERIFY(onDisk().dataSheets.isEmpty());
        QVERIFY(!QFile::exists(file));
        QCOMPARE(model().toastText(), QStringLiteral("Data sheet removed from this computer."));
    }

    // The save without the sheet succeeds and the removal of the file then fails. For the disk to
    // match the old library again, the sheet has to be put back and the library written a second
    // time.
    void aSheetWhoseOriginalCannotBeRemovedComesBack()
    {
        const HealthDataSheet sheet = startWithSheet();
        const OrvuState library = Access::currentState(model());
        m_ports->vault->failNth(FailingVault::Operation::deleteReport, 1);

        model().deleteDataSheet(idText(sheet.id));

        QCOMPARE(Access::currentState(model()), library);
        // The model's record of what is on disk has to be restored together with its current
        // state, or the two would disagree after the failure.
        QCOMPARE(Access::persistedState(model()), library);
        QCOMPARE(onDisk(), library);
        QVERIFY(QFile::exists(sheetFile(sheet)));
        QCOMPARE(model().toastText(), QStringLiteral("The data sheet could not be deleted."));
    }

    void aFailedDeletionSaveLeavesTheOriginal()
    {
        const HealthDataSheet sheet = startWithSheet();
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        model().deleteDataSheet(idText(sheet.id));
        QCOMPARE(model().dataSheetList(), QList{sheet});
        QVERIFY(QFile::exists(sheetFile(sheet)));
        // The removal must not even be attempted after a failed save, as the library on disk still
        // names the file.
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::deleteReport), 0);
        QCOMPARE(model().toastText(), QStringLiteral("Orvu could not save the encrypted library."));
    }

    // --- measurements ---------------------------------------------------------------------------------

    void addingAMeasurement_data()
    {
        // The rows form two groups: accepted entries with the values to be stored, then refused
        // ones with the message expected. Several refused rows are wrong in more than one way and
        // so fix the order of the checks: value, date, sign, blood pressure or steps, unit, name.
        QTest::addColumn<AppModel::Measurement>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("dateOffset");
        QTest::addColumn<QString>("toast"); // empty: accepted
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("storedSecondary"); // NaN: none

        using M = AppModel::Measurement;
        // Stands for no second value. NaN is unequal to itself, so the test has to ask isnan()
        // instead of comparing.
        const double none = std::nan("");
        const QString invalid = QStringLiteral("Enter a valid numeric value.");
        const QString bothValues = QStringLiteral("Enter both systolic and diastolic values.");
        const QString future = QStringLiteral("Choose an observation time that is not in the future.");
        const QString negative = QStringLiteral("This measurement cannot be negative.");
        const QString pressure = QStringLiteral("Check the blood-pressure entry. Systolic should be greater than diastolic.");
        const QString steps = QStringLiteral("Enter steps as a whole number.");
        const QString unit = QStringLiteral("Add the unit exactly as measured.");
        const QString named = QStringLiteral("Name this custom measurement.");

        QTest::newRow("weight") << M::Weight << "" << "72.5" << "" << "kg" << -60 << QString() << 72.5 << none;
        QTest::newRow("thousands grouped") << M::Weight << "" << "1,250" << "" << "g" << 0 << QString() << 1250.0 << none;
        QTest::newRow("blood pressure") << M::BloodPressure << "" << " 120 " << "80" << "mmHg" << 0 << QString() << 120.0 << 80.0;
        // Only blood pressure uses the second value. For another kind, even a text that is no
        // number must neither be refused nor stored.
        QTest::newRow("second value ignored") << M::Waist << "" << "80" << "oops" << "cm" << 0 << QString() << 80.0 << none;
        QTest::newRow("whole steps") << M::Steps << "" << "8000" << "" << "steps" << 0 << QString() << 8000.0 << none;
        // The ban on negative values does not extend to custom measurements, where a difference
        // such as -3 is meaningful.
        QTest::newRow("negative custom") << M::Custom << "Temperature delta" << "-3" << "" << "°C" << 0 << QString() << -3.0 << none;
        QTest::newRow("exactly 300 s ahead") << M::Weight << "" << "72" << "" << "kg" << 300 << QString() << 72.0 << none;

        // The entry must be a number and nothing else, even though the unit written after it
        // matches the unit field.
        QTest::newRow("unit in the value") << M::Weight << "" << "72.5 kg" << "" << "kg" << 0 << invalid << 0.0 << none;
        QTest::newRow("decimal comma") << M::Weight << "" << "72,5" << "" << "kg" << 0 << QString() << 72.5 << none;
        // Two commas with single digits between them are neither thousands groups nor one decimal
        // comma, so no reading is chosen.
        QTest::newRow("comma in no rule") << M::Weight << "" << "7,2,5" << "" << "kg" << 0 << invalid << 0.0 << none;
        QTest::newRow("empty value") << M::Weight << "" << "" << "" << "kg" << 0 << invalid << 0.0 << none;
        QTest::newRow("infinite") << M::Weight << "" << "1e400" << "" << "kg" << 0 << invalid << 0.0 << none;
        // Some number parsers accept this word and return a NaN, which would then get past range
        // checks, as comparisons with NaN are false.
        QTest::newRow("not a number") << M::Weight << "" << "nan" << "" << "kg" << 0 << invalid << 0.0 << none;
        // The second value and the unit are missing too, and the time is 9999 seconds ahead. The
        // message about the first value wins over these.
        QTest::newRow("value before everything") << M::BloodPressure << "" << "x" << "" << "" << 9999 << invalid << 0.0 << none;
        QTest::newRow("no diastolic") << M::BloodPressure << "" << "120" << "" << "mmHg" << 0 << bothValues << 0.0 << none;
        QTest::newRow("301 s ahead") << M::Weight << "" << "72" << "" << "kg" << 301 << future << 0.0 << none;
        // Also negative and without a unit, yet the date is reported first.
        QTest::newRow("date before sign") << M::Weight << "" << "-3" << "" << "" << 301 << future << 0.0 << none;
        QTest::newRow("negative weight") << M::Weight << "" << "-3" << "" << "kg" << 0 << negative << 0.0 << none;
        QTest::newRow("sign before pressure") << M::BloodPressure << "" << "-120" << "80" << "mmHg" << 0 << negative << 0.0 << none;
        QTest::newRow("80 over 120") << M::BloodPressure << "" << "80" << "120" << "mmHg" << 0 << pressure << 0.0 << none;
        // Systolic must be strictly greater, so equal values are refused like swapped ones.
        QTest::newRow("120 over 120") << M::BloodPressure << "" << "120" << "120" << "mmHg" << 0 << pressure << 0.0 << none;
        // 120 is greater than 0, so comparing the two values would let this pass. The diastolic
        // value must also be above zero.
        QTest::newRow("120 over 0") << M::BloodPressure << "" << "120" << "0" << "mmHg" << 0 << pressure << 0.0 << none;
        // A negative second value gets the blood-pressure message, whereas a negative first value
        // gets the one about sign, as the "-120" row shows.
        QTest::newRow("120 over -80") << M::BloodPressure << "" << "120" << "-80" << "mmHg" << 0 << pressure << 0.0 << none;
        QTest::newRow("fractional steps") << M::Steps << "" << "8000.5" << "" << "steps" << 0 << steps << 0.0 << none;
        // A unit made of a blank counts as missing. The number 8000 is a valid step count, so the
        // check for whole numbers does not hide this.
        QTest::newRow("steps without unit") << M::Steps << "" << "8000" << "" << " " << 0 << unit << 0.0 << none;
        QTest::newRow("weight without unit") << M::Weight << "" << "72" << "" << "" << 0 << unit << 0.0 << none;
        // Unit and name are both missing, and the unit is asked for first.
        QTest::newRow("unit before name") << M::Custom << "" << "3" << "" << "" << 0 << unit << 0.0 << none;
        QTest::newRow("unnamed custom") << M::Custom << "  " << "3" << "" << "mg" << 0 << named << 0.0 << none;
    }

    // Adds one measurement to the loaded library and follows it to the toast, the model and the
    // disk. An empty expected toast means the entry is accepted; otherwise the state must equal
    // the one taken before the call.
    void addingAMeasurement()
    {
        QFETCH(AppModel::Measurement, kind);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, secondary);
        QFETCH(QString, unit);
        QFETCH(int, dateOffset);
        QFETCH(QString, toast);
        QFETCH(double, stored);
        QFETCH(double, storedSecondary);

        startWithSheet();
        const OrvuState before = Access::currentState(model());
        const QDateTime observed = now().addSecs(dateOffset);
        // The blanks and the line break around the text are there to be trimmed, which the stored
        // note is checked for.
        const QString note = QStringLiteral("  after breakfast \n");

        const bool added = model().addMeasurement(kind, name, value, secondary, unit, observed, note);

        QCOMPARE(added, toast.isEmpty());
        if (!added) {
            QCOMPARE(model().toastText(), std::optional(toast));
            QCOMPARE(Access::currentState(model()), before);
            return;
        }
        QCOMPARE(model().toastText(), QStringLiteral("Measurement added to your timeline."));
        QCOMPARE(model().measurementList().size(), before.measurements.size() + 1);
        // A new measurement goes to the front of the list, ahead of the sample's own, in the model
        // as well as on disk.
        const ManualMeasurement &measurement = model().measurementList().first();
        // The view's enum is separate from the stored kind, so the expected value goes through the
        // model's own conversion.
        QCOMPARE(measurement.kind, AppModel::fromView(kind));
        QCOMPARE(measurement.name, name.trimmed());
        QCOMPARE(measurement.value, stored);
        QCOMPARE(measurement.secondaryValue,
                 std::isnan(storedSecondary) ? std::nullopt : std::optional(storedSecondary));
        QCOMPARE(measurement.unit, unit.trimmed());
        QCOMPARE(measurement.observedAt, observed);
        QCOMPARE(measurement.note, QStringLiteral("after breakfast"));
        // observedAt is the time the user gave and createdAt the time of entry. In rows with an
        // offset, such as the weight 60 seconds ago, the two differ.
        QCOMPARE(measurement.createdAt, now());
        QVERIFY(!measurement.id.isNull());
        QCOMPARE(onDisk().measurements.first(), measurement);
    }

    // The limits are 100 characters for the name, 40 for the unit and 500 for the note, each
    // exceeded here. They differ from the 120 and 64 of a corrected sheet row.
    void measurementTextsAreCut()
    {
        startWithSheet();
        const QString name = QString(110, QLatin1Char('n'));
        const QString unit = QString(45, QLatin1Char('u'));
        const QString note = QString(510, QLatin1Char('x'));
        QVERIFY(model().addMeasurement(AppModel::Measurement::Custom, name, QStringLiteral("3"), QString(), unit, now(),
                                       note));
        const ManualMeasurement &measurement = model().measurementList().first();
        QCOMPARE(measurement.name, name.left(100));
        QCOMPARE(measurement.unit, unit.left(40));
        QCOMPARE(measurement.note, note.left(500));
    }

    // The entry is valid, so the injected failure is the one reason for refusal. The new
    // measurement must be taken out of the model again, or it would be shown without being stored.
    void aMeasurementThatCannotBeSavedIsNotKept()
    {
        startWithSheet();
        const OrvuState library = Access::currentState(model());
        m_ports->vault->failNth(FailingVault::Operation::saveState, 1);
        QVERIFY(!model().addMeasurement(AppModel::Measurement::Weight, QString(), QStringLiteral("70"), QString(),
                                        QStringLiteral("kg"), now(), QString()));
        QCOMPARE(Access::currentState(model()), library);
        QCOMPARE(model().toastText(), QStringLiteral("Orvu could not save the encrypted library."));
    }

    void deletingAMeasurementSavesEvenWhenItIsGone()
    {
        startWithSheet();
        // A copy, because its identifier is used again after the measurement has left the model's
        // list.
        const ManualMeasurement existing = model().measurementList().first();
        model().deleteMeasurement(idText(existing.id));
        // Holds because the sample library has a single measurement.
        QVERIFY(model().measurementList().isEmpty());
        QVERIFY(onDisk().measurements.isEmpty());
        QCOMPARE(model().toastText(), QStringLiteral("Measurement removed."));

        // Replaces the toast from the first deletion. Otherwise the last check could pass on the
        // old message.
        model().showToast(QStringLiteral("something else"));
        const int saves = m_ports->vault->calls(FailingVault::Operation::saveState);
        // The identifier now matches nothing, yet the call still saves once and reports success.
        // Deleting a measurement twice is thus harmless, unlike correcting a missing sheet row,
        // which is refused.
        model().deleteMeasurement(idText(existing.id));
        QCOMPARE(m_ports->vault->calls(FailingVault::Operation::saveState), saves + 1);
        QCOMPARE(model().toastText(), QStringLiteral("Measurement removed."));
    }

    void nothingIsSavedWhileNoLibraryIsLoaded()
    {
        startWithSheet();
        // Clears the flag alone, after a library was loaded, so the model still holds records
        // while it counts as not loaded. The valid entry below must then change neither memory nor
        // disk.
        Access::setWorkspaceLoaded(model(), false);
        const OrvuState library = Access::currentState(model());
        QVERIFY(!model().addMeasurement(AppModel::Measurement::Weight, QString(), QStringLiteral("70"), QString(),
                                        QStringLiteral("kg"), now(), QString()));
        QCOMPARE(Access::currentState(model()), library);
        QCOMPARE(onDisk(), library);
    }
};

ORVU_TEST_MAIN_WITH_FOREIGN_LOCALE(TestSheets)
#include "tst_sheets.moc"
