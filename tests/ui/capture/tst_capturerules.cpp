/*
 * Checks how rows read from a health data sheet are searched, filtered, corrected and worded, and
 * how a manually entered measurement gets its unit, name and time. The table tests load made-up
 * rows into a SheetRowModel, put a SheetRowFilter over it and compare the names that remain; the
 * others call the rule functions directly on one value. The default QLocale is state shared by the
 * whole process, so tests that need a certain locale set it, take their texts and put the old one
 * back before they compare.
 */
#include "model/Enumerations.h"
#include "ui/capture/CaptureRules.h"
#include "ui/capture/DataSheetReview.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>

using namespace orvu;
using namespace orvu::ui;

// Lets the enum travel through QVariant, which QTest's columns and QFETCH rely on. The macro has
// to stand at global scope, before the first use of the type in a column.
Q_DECLARE_METATYPE(orvu::ui::rules::RowFilter)

namespace {

// Builds a row that is complete by default: dated, numeric and placed in the third column. Tests
// then spoil or replace only the field they are about.
SheetBiomarker row(const QString &name, const QString &result, const QString &unit, qint64 sourceRow,
                   std::optional<QDateTime> observedAt = QDateTime(QDate(2025, 3, 2), QTime(8, 0), Qt::UTC),
                   std::optional<qint64> column = 3)
{
    SheetBiomarker marker;
    marker.name = name;
    marker.resultText = result;
    marker.unit = unit;
    marker.observedAt = observedAt;
    marker.sourceSheet = QStringLiteral("Labs");
    marker.sourceRow = sourceRow;
    // Column 3 is what the search text calls "col c"; the "column letter" case depends on this
    // default.
    marker.sourceColumn = column;
    marker.hasNumericValue = true;
    marker.numericValue = result.toDouble();
    return marker;
}

// Rows 1 to 12 of one sheet: row 4 has no date, row 5 a unit of spaces, row 6 no unit at all.
QList<SheetBiomarker> sampleRows()
{
    QList<SheetBiomarker> rows;
    // The result is ten times the row number, so "120" belongs to row 12 alone and a search for it
    // has one answer.
    for (int i = 1; i <= 12; ++i)
        rows.append(row(QStringLiteral("Marker %1").arg(i), QString::number(i * 10), QStringLiteral("mg/dL"), i));
    // List indexes are one below the sheet's row numbers: rows[3] is source row 4, the one named
    // "Marker 4".
    rows[0].name = QStringLiteral("Glucose");
    rows[1].name = QStringLiteral("LDL Cholesterol");
    rows[3].observedAt.reset();
    rows[4].unit = QStringLiteral("   ");
    rows[5].unit = QString();
    return rows;
}

// Reads through the plain model interface, so it serves the row model and the filter over it
// alike, and gives names in the order shown.
QStringList shownNames(const QAbstractItemModel &model)
{
    QStringList names;
    for (int i = 0; i < model.rowCount(); ++i)
        names.append(model.data(model.index(i, 0), SheetRowModel::NameRole).toString());
    return names;
}

} // namespace

class CaptureRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filterAndSearch_data()
    {
        QTest::addColumn<rules::RowFilter>("filter");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");

        using F = rules::RowFilter;
        // The full list is taken from sampleRows() rather than written out, so it follows when the
        // sample names change.
        QStringList all;
        for (const SheetBiomarker &marker : sampleRows())
            all.append(marker.name);
        QTest::newRow("everything") << F::all << "" << all;
        QTest::newRow("spaces only is no search") << F::all << "   \t" << all;
        // The source location is searched as plain text: "row 1" is in "row 10", "row 11", "row 12".
        QTest::newRow("row 1 finds row 12") << F::all << "row 1 "
                                            << QStringList{"Glucose", "Marker 10", "Marker 11", "Marker 12"};
        QTest::newRow("case ignored") << F::all << "ldl" << QStringList{"LDL Cholesterol"};
        // The query spans two fields: it matches only if result and unit are joined by one space,
        // as in "120 mg/dL".
        QTest::newRow("result and unit") << F::all << "120 mg" << QStringList{"Marker 12"};
        QTest::newRow("column letter") << F::all << "col c" << all;
        QTest::newRow("missing date") << F::missingDate << "" << QStringList{"Marker 4"};
        // A unit of spaces counts as missing, like no unit at all.
        QTest::newRow("missing unit") << F::missingUnit << "" << QStringList{"Marker 5", "Marker 6"};
        // Both conditions must hold: missingUnit leaves rows 5 and 6, and the query then leaves
        // row 6.
        QTest::newRow("filter and search together") << F::missingUnit << "marker 6" << QStringList{"Marker 6"};
        // Each condition alone would pass a row, Marker 4 for the filter and Glucose for the
        // query, but no row meets both.
        QTest::newRow("nothing passes") << F::missingDate << "glucose" << QStringList{};
    }
    void filterAndSearch()
    {
        QFETCH(rules::RowFilter, filter);
        QFETCH(QString, query);
        QFETCH(QStringList, shown);

        // The model is declared before the filter that points to it, so it is destroyed after it.
        // The test does not wait for searchTextReady, so the search has to give the right rows
        // without that signal.
        SheetRowModel rows;
        rows.setRows(sampleRows());
        SheetRowFilter filtered(&rows);
        // Attached before the filter and query are set, so the tester also watches the row changes
        // those two calls cause.
        QAbstractItemModelTester tester(&filtered, QAbstractItemModelTester::FailureReportingMode::QtTest);
        filtered.setFilter(filter);
        filtered.setQuery(query);
        QCOMPARE(shownNames(filtered), shown);
    }

    // The tiles count every row, whatever the filter and search show.
    void metricsCountEveryRow()
    {
        HealthDataSheet sheet;
        sheet.biomarkers = sampleRows();
        rules::SheetMetrics metrics = rules::sheetMetrics(sheet);
        QCOMPARE(metrics.detectedRows, 12);
        QCOMPARE(metrics.missingDate, 1);
        QCOMPARE(metrics.missingUnit, 2);
        QCOMPARE(rules::reviewedText(metrics.reviewed), QStringLiteral("No"));
        // The metrics are a snapshot of the sheet: the flag is set after the first call, so they
        // have to be worked out again to read "Yes".
        sheet.isReviewed = true;
        QCOMPARE(rules::reviewedText(rules::sheetMetrics(sheet).reviewed), QStringLiteral("Yes"));
        QCOMPARE(rules::reviewButtonTitle(true), QStringLiteral("Confirm review again"));
        QCOMPARE(rules::reviewButtonTitle(false), QStringLiteral("Mark rows reviewed"));
    }

    void cells_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("result");
        // An empty expected date does not mean an empty cell; it means any text except "Missing",
        // as cells() checks below.
        QTest::addColumn<QString>("date");
        QTest::newRow("unit") << "mg/dL" << true << "95 mg/dL" << "";
        QTest::newRow("no unit") << "" << true << "95" << "";
        // The three spaces are the separator plus the unit's own two. The filter counts such a
        // unit as missing, but the cell does not trim it.
        QTest::newRow("unit of spaces shown as it is") << "  " << true << "95   " << "";
        QTest::newRow("no date") << "mg/dL" << false << "95 mg/dL" << "Missing";
    }
    void cells()
    {
        QFETCH(QString, unit);
        QFETCH(bool, dated);
        QFETCH(QString, result);
        QFETCH(QString, date);
        const SheetBiomarker marker =
            row("Glucose", "95", unit, 1, dated ? std::optional<QDateTime>(QDateTime(QDate(2025, 3, 2), QTime(8, 0), Qt::UTC))
                                               : std::nullopt);
        QCOMPARE(rules::resultCell(marker), result);
        // The wording of a real date depends on the default locale, which this test does not set,
        // so only the missing case is compared exactly.
        if (!date.isEmpty())
            QCOMPARE(rules::dateCell(marker), date);
        else
            QVERIFY(rules::dateCell(marker) != QStringLiteral("Missing"));
        QCOMPARE(rules::shownCountText(12), QStringLiteral("12 shown"));
        QCOMPARE(rules::shownCountText(0), QStringLiteral("0 shown"));
    }

    // Counts read grouped in the user's locale, on the tiles and in the count line alike.
    void countsAreGrouped_data()
    {
        // The locale is a column because the same count has different separators: 19999 is
        // "19,999" in US English and "19.999" in German.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << "en_US" << qint64(0) << "0";
        QTest::newRow("below a thousand") << "en_US" << qint64(999) << "999";
        QTest::newRow("largest sheet, US English") << "en_US" << qint64(19999) << "19,999";
        QTest::newRow("largest sheet, German") << "de_DE" << qint64(19999) << "19.999";
        QTest::newRow("millions") << "en_US" << qint64(1234567) << "1,234,567";
    }
    // A row whose number was read otherwise than its text looks shows the number used beside it.
    void resultCellShowsTheNumberUsed()
    {
        SheetBiomarker marker = row("Peso specifico", "1,025", QString(), 1);
        // Replaces the 0 that row() got from "1,025". In US English the text looks like 1025, so
        // the cell has to state that 1.025 was used.
        marker.numericValue = 1.025;
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString shown = rules::resultCell(marker);
        // Restored before the comparison because a failing QCOMPARE returns from the function at
        // once and would leave the changed locale to later tests.
        QLocale::setDefault(before);
        QCOMPARE(shown, QStringLiteral("1.025 (source: 1,025)"));
    }

    // A result stored with more digits than a reading needs shows its value rounded, then the
    // source as stored, every digit; other results show as stated.
    void resultCellRoundsOnlyLongSources_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a workbook's computed value") << "137.78891386562501" << 137.78891386562501 << "bpm"
                                                     << "137.789 bpm (source: 137.78891386562501)";
        // Five decimals are enough to count as long: 72.56789 is rounded to three, 72.568, and the
        // source follows in brackets. The 5.895 case below has exactly three and stays untouched.
        QTest::newRow("five digits after the point") << "72.56789" << 72.56789 << "kg" << "72.568 kg (source: 72.56789)";
        QTest::newRow("a decimal comma before many digits") << "137,78891386562501" << 137.78891386562501 << "bpm"
                                                            << "137.789 bpm (source: 137,78891386562501)";
        QTest::newRow("three digits stay as stated") << "5.895" << 5.895 << "km" << "5.895 km";
        // Rounded to three decimals this would read as 0, so a long source alone is not a reason
        // to round.
        QTest::newRow("a small value stays as stated") << "0.000123456789" << 0.000123456789 << "" << "0.000123456789";
        QTest::newRow("a comparison") << "< 5" << 5.0 << "mg/L" << "< 5 mg/L";
    }

    void resultCellRoundsOnlyLongSources()
    {
        QFETCH(QString, result);
        QFETCH(double, value);
        QFETCH(QString, unit);
        QFETCH(QString, shown);
        SheetBiomarker marker = row(QStringLiteral("Heart rate"), result, unit, 2);
        marker.numericValue = value;
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString cell = rules::resultCell(marker);
        QLocale::setDefault(before);
        QCOMPARE(cell, shown);
    }

    // A date a sheet wrote with its time shows the time too, as written, whatever the zone; a
    // day alone shows its day.
    void dateCellShowsAWrittenTime()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The offset of -14400 seconds is four hours behind UTC, so this moment is 11:55 UTC. The
        // cell must still say 7:55, the time on the sheet, and not convert it to UTC or the
        // machine's zone.
        const QString written = rules::dateCell(row(QStringLiteral("Glucose"), QStringLiteral("118"), QString(), 2,
                                                    QDateTime(QDate(2017, 3, 18), QTime(7, 55), QTimeZone(-14400))));
        // Midnight UTC stands for a day written without a time, so no "12:00 AM" may appear.
        const QString day = rules::dateCell(row(QStringLiteral("Glucose"), QStringLiteral("118"), QString(), 2,
                                                QDateTime(QDate(2017, 3, 18), QTime(0, 0), Qt::UTC)));
        QLocale::setDefault(before);
        // U+202F is the narrow no-break space that the locale's time format puts before AM; an
        // ordinary space would not compare equal.
        QCOMPARE(written, QStringLiteral("Mar 18, 2017, 7:55\u202FAM"));
        QCOMPARE(day, QStringLiteral("Mar 18, 2017"));
    }

    void countsAreGrouped()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, count);
        QFETCH(QString, text);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        // Both texts are made while the test locale is the default, since the functions take no
        // locale argument.
        const QString shown = rules::countText(count);
        const QString line = rules::shownCountText(count);
        QLocale::setDefault(before);
        QCOMPARE(shown, text);
        QCOMPARE(line, text + QStringLiteral(" shown"));
    }

    // A corrected row changes in its place, with one dataChanged and no reset; the filter takes
    // it out at once when it no longer passes.
    void correctionChangesTheRowInPlace()
    {
        SheetRowModel rows;
        QList<SheetBiomarker> stored = sampleRows();
        rows.setRows(stored);
        SheetRowFilter filtered(&rows);
        QAbstractItemModelTester tester(&filtered, QAbstractItemModelTester::FailureReportingMode::QtTest);
        filtered.setFilter(rules::RowFilter::missingDate);
        QCOMPARE(shownNames(filtered), QStringList{"Marker 4"});

        // The spies start after the first setRows(), so they count only what the correction and
        // the later change of length cause.
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
        // Date and name of source row 4 change together, yet one dataChanged for row index 3 is
        // expected, not one for each field.
        stored[3].observedAt = QDateTime(QDate(2025, 1, 5), QTime(7, 30), Qt::UTC);
        stored[3].name = QStringLiteral("Ferritin");
        rows.setRows(stored);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), 3);
        QCOMPARE(rows.data(rows.index(3), SheetRowModel::NameRole).toString(), QStringLiteral("Ferritin"));
        QCOMPARE(filtered.rowCount(), 0);

        // With the date filter lifted, the search must find the new name, which shows that the
        // row's search text was renewed along with its data.
        filtered.setFilter(rules::RowFilter::all);
        filtered.setQuery(QStringLiteral("ferritin"));
        QCOMPARE(shownNames(filtered), QStringList{"Ferritin"});

        // Another number of rows is a new table.
        stored.removeLast();
        // Eleven rows instead of twelve cannot be matched in place, so the model resets. This is
        // the first reset in the test, hence the count of 1.
        rows.setRows(stored);
        QCOMPARE(resets.count(), 1);
    }

    // A correction that keeps the number of rows, made while the search texts of the rows before
    // it are still being built: those texts never land, and a search finds the corrected row.
    void aCorrectionWhileTheSearchTextsAreBuiltIsSearched()
    {
        SheetRowModel rows;
        // Connected before any rows are set, so an announcement for the first, outdated set would
        // be counted too.
        QSignalSpy ready(&rows, &SheetRowModel::searchTextReady);
        QList<SheetBiomarker> stored = sampleRows();
        rows.setRows(stored);
        stored[3].name = QStringLiteral("Ferritin");
        // Called without returning to the event loop, so texts built for the first set cannot have
        // been taken in yet and must be dropped when they arrive.
        rows.setRows(stored);
        // Every worker has handed its texts over; the model takes them in its event loop.
        QThreadPool::globalInstance()->waitForDone();
        QTRY_VERIFY(rows.hasSearchText());
        // Two sets of rows were given but only one may be announced: the texts of the corrected
        // rows.
        QCOMPARE(ready.count(), 1);

        SheetRowFilter filtered(&rows);
        filtered.setQuery(QStringLiteral("ferritin"));
        QCOMPARE(shownNames(filtered), QStringList{"Ferritin"});
        // The old name must find nothing; a match here would mean that the outdated texts had
        // replaced the new ones.
        filtered.setQuery(QStringLiteral("marker 4"));
        QCOMPARE(shownNames(filtered), QStringList{});
    }

    void defaultUnits_data()
    {
        QTest::addColumn<MeasurementKind>("kind");
        QTest::addColumn<QString>("unit");
        QTest::newRow("blood pressure") << MeasurementKind::bloodPressure << "mmHg";
        QTest::newRow("weight") << MeasurementKind::weight << "kg";
        QTest::newRow("waist") << MeasurementKind::waist << "cm";
        QTest::newRow("resting heart rate") << MeasurementKind::restingHeartRate << "bpm";
        QTest::newRow("fasting glucose") << MeasurementKind::fastingGlucose << "mmol/L";
        QTest::newRow("sleep") << MeasurementKind::sleepDuration << "hours";
        QTest::newRow("steps") << MeasurementKind::steps << "steps";
        // A custom measurement has no unit of its own, so the field starts empty for the person to
        // fill in.
        QTest::newRow("custom") << MeasurementKind::custom << "";
    }
    void defaultUnits()
    {
        QFETCH(MeasurementKind, kind);
        // QTEST compares with the named column of the current data row, so the expected unit needs
        // no QFETCH.
        QTEST(rules::defaultUnit(kind), "unit");
        // A kind change takes the kind's unit; only custom keeps the name.
        const rules::KindChange change = rules::afterKindChange(kind, QStringLiteral("Body temperature"));
        QTEST(change.unit, "unit");
        // The name is expected to be emptied for the seven fixed kinds, so "Body temperature"
        // cannot stay behind on a weight, for example.
        QCOMPARE(change.name, kind == MeasurementKind::custom ? QStringLiteral("Body temperature") : QString());
    }

    void measurementKindsForThePicker()
    {
        const QVariantList kinds = CaptureRules::measurementKinds();
        // Eight matches the kinds listed in defaultUnits_data(); a new kind needs both places
        // changed. The lookups below also fix the order, blood pressure first and weight second.
        QCOMPARE(kinds.size(), 8);
        const QVariantMap pressure = kinds.first().toMap();
        QCOMPARE(pressure.value("title").toString(), QStringLiteral("Blood pressure"));
        QCOMPARE(pressure.value("primaryLabel").toString(), QStringLiteral("SYSTOLIC"));
        QCOMPARE(pressure.value("secondaryLabel").toString(), QStringLiteral("DIASTOLIC"));
        const QVariantMap weight = kinds.at(1).toMap();
        QCOMPARE(weight.value("primaryLabel").toString(), QStringLiteral("VALUE"));
        // An absent key also reads as an empty string here, so this accepts a map with no
        // secondaryLabel as well as one with an empty label.
        QCOMPARE(weight.value("secondaryLabel").toString(), QString());
    }

    void entryDateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("when"); // invalid: refused
        // Entries are read as local time. QDateTime compares moments, so an expected value in UTC
        // would fail on machines in other zones.
        QTest::newRow("date and time") << "2026-03-02 14:05" << QDateTime(QDate(2026, 3, 2), QTime(14, 5), Qt::LocalTime);
        QTest::newRow("with a T and spaces around") << "  2026-03-02T07:00 " << QDateTime(QDate(2026, 3, 2), QTime(7, 0), Qt::LocalTime);
        QTest::newRow("no such day") << "2026-02-30 10:00" << QDateTime();
        // 24:00 is refused rather than carried over to 00:00 of the next day.
        QTest::newRow("no such hour") << "2026-02-03 24:00" << QDateTime();
        QTest::newRow("date only") << "2026-02-03" << QDateTime();
        QTest::newRow("another order") << "03.02.2026 10:00" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void entryDateTime()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, when);
        const std::optional<QDateTime> parsed = rules::parseEntryDateTime(text);
        // An invalid expected time stands for a refusal, so this one line covers accepted and
        // refused texts; the value is read only when there is one.
        QCOMPARE(parsed.has_value(), when.isValid());
        if (parsed) {
            QCOMPARE(*parsed, when);
            // Round trip: the text made from a parsed time must parse back to the same moment, so
            // showing an entry and reading it again does not shift it.
            QCOMPARE(rules::parseEntryDateTime(rules::entryDateTimeText(*parsed)), parsed);
        }
    }
};

// No GUI application is needed, but a core application is: QTRY_VERIFY above runs its event loop
// to let the search texts arrive.
QTEST_GUILESS_MAIN(CaptureRulesTest)
#include "tst_capturerules.moc"
