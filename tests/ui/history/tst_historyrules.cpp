// The rules of the longitudinal views: direction and change of a comparison, the series card's
// heading, the chart's axes, the History screen's texts per source, the source it opens on, and
// the timeline's rows.

#include "model/Fmt.h"
#include "ui/history/HistoryRules.h"

#include <QSet>
#include <QTest>

using namespace orvu;
using namespace orvu::ui::longitudinal;
namespace longitudinal = orvu::ui::longitudinal;

// addColumn and QFETCH pass table values through Qt's meta-type system by type name. A custom type
// used as a column needs its declaration here at global scope, before the first table that uses
// it.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(orvu::history::UnitNotice)
Q_DECLARE_METATYPE(orvu::history::UnitlessRows)
Q_DECLARE_METATYPE(HealthTimelineEventKind)
Q_DECLARE_METATYPE(SourceCard)

namespace {

// Builds one history point in which just value, unit and date vary. Report name, marker and source
// are fixed, so a comparison of two such points can differ only by those three. Each call draws a
// new report ID, so two points never look like the same report. The result text is
// QString::number's six significant digits, while value keeps full precision.
HistoryPoint point(double value, const QString &unit, const QDateTime &date)
{
    HistoryPoint result;
    result.reportID = QUuid::createUuid();
    result.reportName = QStringLiteral("Lab");
    result.date = date;
    result.markerName = QStringLiteral("Glucose");
    result.value = value;
    result.resultText = QString::number(value);
    result.unit = unit;
    result.sourceID = QStringLiteral("claude");
    return result;
}

// Noon keeps a point off the midnight that starts a month. A point on 1 April therefore lies after
// the grid line of 1 April and not on it, which the strict checks in dateAxis() rely on.
QDateTime utc(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), QTimeZone::utc());
}

} // namespace

// Qt Test runs each private slot as a test and takes the rows for a slot such as comparison() from
// the slot named comparison_data(). Both names have to change together, or the test runs without
// its rows. Because the class with Q_OBJECT is declared in a source file, the generated moc file
// has to be included at the end.
class HistoryRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests. The expected texts hold grouped numbers, decimal points and
    // English month names, so the default locale is fixed here and does not depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void comparison_data()
    {
        QTest::addColumn<double>("previous");
        QTest::addColumn<double>("latest");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("change");
        // An empty expected percentage means that none can be given, as when the previous value is
        // 0.
        QTest::addColumn<QString>("percentage");
        // A change of exactly 0.1 % of the previous value is still unchanged.
        QTest::newRow("threshold inclusive") << 1000.0 << 1001.0 << "mg/dL" << "Unchanged" << "+1 mg/dL" << "+0.1%";
        // The change is 0.101 % of 1000, just over the threshold, yet it is displayed as +0.1%.
        // The direction has to come from the unrounded change and not from the displayed text.
        QTest::newRow("just over the threshold") << 1000.0 << 1001.01 << "mg/dL" << "Higher" << "+1.01 mg/dL" << "+0.1%";
        // From 0 the floor of 1e-6 decides, and there is no percentage.
        QTest::newRow("floor from zero") << 0.0 << 0.0000005 << "mg/dL" << "Unchanged" << "+0 mg/dL" << "";
        // 0.002 is far above the floor of 1e-6, so the direction is Higher, although two fraction
        // digits round the change to 0. The plus sign follows the unrounded change, hence +0.
        QTest::newRow("over the floor from zero") << 0.0 << 0.002 << "mg/dL" << "Higher" << "+0 mg/dL" << "";
        QTest::newRow("lower") << 5.0 << 4.0 << "mmol/L" << "Lower" << "-1 mmol/L" << "-20%";
        // The percentage is of the previous value's magnitude.
        QTest::newRow("negative previous") << -50.0 << -40.0 << "°C" << "Higher" << "+10 °C" << "+20%";
        // The change 1.23456 is cut to two fraction digits, and 1.23456 / 2 = 61.728 % to one.
        QTest::newRow("two fraction digits") << 2.0 << 3.23456 << "mg/dL" << "Higher" << "+1.23 mg/dL" << "+61.7%";
        // 2 / 70 = 2.857 %, shown as 2.9. The change itself gets no padding zeros, so it reads +2
        // and not +2.00.
        QTest::newRow("whole change without fraction") << 70.0 << 72.0 << "kg" << "Higher" << "+2 kg" << "+2.9%";
        // An exact zero carries no sign in either text, unlike the tiny positive change from zero
        // above, which shows +0.
        QTest::newRow("no change") << 70.0 << 70.0 << "kg" << "Unchanged" << "0 kg" << "0%";
        QTest::newRow("one fraction digit at most") << 3.0 << 4.0 << "U/L" << "Higher" << "+1 U/L" << "+33.3%";
    }
    void comparison()
    {
        QFETCH(double, previous);
        QFETCH(double, latest);
        QFETCH(QString, unit);
        QFETCH(QString, direction);
        QFETCH(QString, change);
        QFETCH(QString, percentage);
        // The earlier point goes first. Swapping the arguments would turn Higher into Lower and
        // flip the sign of both texts.
        const HistoryComparison comparison
            = HistoryComparison::between(point(previous, unit, utc(2024, 1, 5)), point(latest, unit, utc(2024, 3, 5)));
        QCOMPARE(directionWord(comparison), direction);
        // The unit comes from the latest point, which here equals the previous point's unit.
        QCOMPARE(changeText(comparison.absoluteChange, comparison.latest.unit), change);
        QCOMPARE(percentageText(comparison.percentageChange), percentage);
    }

    // A value shows its result as stored where that text reads as the number used (in the user's
    // locale); otherwise the number used, beside the stored text.
    void resultShowsStoredText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("resultText");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("shown");
        // The comparison sign does not count against the match: the number after it reads as 0.1,
        // the value used, so the stored text stays.
        QTest::newRow("comparison kept") << "en_US" << "<0.1" << 0.1 << "mg/L" << "<0.1 mg/L";
        // In en_US the comma groups thousands, so the text reads as 250000 and equals the value.
        // The stored spelling is shown without a source note.
        QTest::newRow("grouping read as used") << "en_US" << "250,000" << 250000.0 << "/uL" << "250,000 /uL";
        // The trailing zero of the stored text survives because 1.020 and 1.02 are the same
        // number. An empty unit must leave no space at the end.
        QTest::newRow("no unit") << "en_US" << "1.020" << 1.02 << "" << "1.020";
        // The same text as in the grouping row, but the value used is 250. Read in en_US the text
        // says 250000, so the number used comes first and the stored text follows as its source.
        QTest::newRow("a number read otherwise than it looks")
            << "en_US" << "250,000" << 250.0 << "/uL" << "250 /uL (source: 250,000)";
        QTest::newRow("a decimal comma in an English locale")
            << "en_US" << "16,8" << 16.8 << "g/dL" << "16.8 g/dL (source: 16,8)";
        // Here the comma is the decimal sign, so the text that needed a source note in en_US now
        // matches 16.8 and is shown alone.
        QTest::newRow("a decimal comma in a German locale") << "de_DE" << "16,8" << 16.8 << "g/dL" << "16,8 g/dL";
        // In German the point groups thousands, so 1.020 reads as 1020 and not as 1.02. The number
        // used is then written with a decimal comma.
        QTest::newRow("a point in a German locale")
            << "de_DE" << "1.020" << 1.02 << "" << "1,02 (source: 1.020)";
        // The text after the sign reads as 1025 in en_US, not 1.025. The sign has to be carried
        // over to the number used, or a bound would be shown as a measured value.
        QTest::newRow("comparison and a reading") << "en_US" << "< 1,025" << 1.025 << "" << "< 1.025 (source: < 1,025)";
    }

    void resultShowsStoredText()
    {
        QFETCH(QString, locale);
        QFETCH(QString, resultText);
        QFETCH(double, value);
        QFETCH(QString, unit);
        QFETCH(QString, shown);
        // A default-constructed QLocale takes the current default, so this keeps the locale that
        // initTestCase() set.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const QString actual = resultWithUnit(resultText, value, unit);
        // The locale is restored before the comparison because a failing QCOMPARE returns from the
        // function at once. Restoring afterwards would leave the German locale in place for the
        // tests that follow.
        QLocale::setDefault(before);
        QCOMPARE(actual, shown);
    }

    void seriesCardHeading_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        // Without a marker the title falls back to a general word. With no points and no unit the
        // detail is a message of its own, not 0 POINTS.
        QTest::newRow("nothing") << "" << 0 << "" << "Biomarker" << "NO COMPARABLE UNIT";
        QTest::newRow("one point") << "Glucose" << 1 << "mg/dL" << "Glucose" << "1 POINT \u00B7 mg/dL";
        QTest::newRow("points") << "LDL" << 7 << "mmol/L" << "LDL" << "7 POINTS \u00B7 mmol/L";
        // The first point's unit exactly as stored, whatever the case of the others.
        QTest::newRow("unit as stored") << "TSH" << 2 << "MIU/L" << "TSH" << "2 POINTS \u00B7 MIU/L";
        // Grouped, and no separator left standing without a unit.
        QTest::newRow("grouped") << "Glucose" << 2446 << "mg/dL" << "Glucose" << "2,446 POINTS \u00B7 mg/dL";
        // Points without a unit still show their count; the message about a missing comparable
        // unit belongs to the empty case above.
        QTest::newRow("no unit") << "Ratio" << 3 << "" << "Ratio" << "3 POINTS";
    }
    void seriesCardHeading()
    {
        QFETCH(QString, marker);
        QFETCH(int, count);
        QFETCH(QString, unit);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QCOMPARE(seriesCardTitle(marker), title);
        QCOMPARE(seriesCardDetail(count, unit), detail);
    }

    // The notice names each unit left out (the spelling first met) and the series' own, and
    // counts the chosen marker's values only.
    void unitNoticeLine_data()
    {
        // A notice holds the unit of the series, the number of all values of the marker, and one
        // entry of unit and count for each unit left out.
        QTest::addColumn<orvu::history::UnitNotice>("notice");
        QTest::addColumn<QString>("line");
        using N = orvu::history::UnitNotice;
        // With nothing left out the line is empty, so there is no notice to show.
        QTest::newRow("nothing left out") << N{"mmol/L", 4, {}} << "";
        QTest::newRow("one in another unit") << N{"mIU/L", 4, {{"ng/dL", 1}}}
                                             << "1 of 4 values not shown: it is in ng/dL; the chart shows mIU/L.";
        // The 9 includes the values left out: 2 of the 9 are in mg/dL, so 7 are in the series.
        QTest::newRow("two in one unit") << N{"mmol/L", 9, {{"mg/dL", 2}}}
                                         << "2 of 9 values not shown: they are in mg/dL; the chart shows mmol/L.";
        // An empty unit in the list stands for values without one and gets its own wording, so the
        // sentence never names a blank unit.
        QTest::newRow("one without a unit") << N{"mg/dL", 3, {{"", 1}}}
                                            << "1 of 3 values not shown: it has no unit; the chart shows mg/dL.";
        // More than one entry switches the text to a list with a count per unit. The leading
        // number is their sum, 2 + 1 = 3.
        QTest::newRow("several units") << N{"mmol/L", 9, {{"mg/dL", 2}, {"", 1}}}
                                       << "3 of 9 values not shown: 2 in mg/dL, 1 without a unit; the chart shows mmol/L.";
        // A series whose own unit is empty changes the end of the sentence as well. Both counts
        // are grouped by thousands.
        QTest::newRow("a series without a unit") << N{"", 1204, {{"mg/dL", 1000}}}
                                                 << "1,000 of 1,204 values not shown: they are in mg/dL; the chart's "
                                                    "values have no unit.";
    }
    void unitNoticeLine()
    {
        QFETCH(orvu::history::UnitNotice, notice);
        QFETCH(QString, line);
        // The qualification is needed: inside the class the plain name finds this test slot, which
        // takes no arguments and hides the function under test. Other calls below are qualified
        // for the same reason.
        QCOMPARE(ui::longitudinal::unitNoticeLine(notice), line);
    }

    // Why reviewed sheet rows are in no chart: the sheet, its rows and columns.
    void unitlessRowsLine_data()
    {
        using Rows = orvu::history::UnitlessRows;
        // The fields of a row are, in order: sheet ID, sheet name, dated rows without a unit,
        // their columns as letter and heading, undated rows, how many of those also lack a unit,
        // and the numbers of some undated rows.
        QTest::addColumn<QList<Rows>>("sheets");
        QTest::addColumn<QString>("line");
        // All sheets here share one ID. The cases with two sheets still expect both to be listed,
        // so the text depends on the entries in the list and not on distinct IDs.
        const QUuid id = QUuid::createUuid();
        QTest::newRow("none") << QList<Rows>{} << "";
        // The columns appear as letter and quoted heading, in the order given.
        QTest::newRow("one sheet") << QList<Rows>{{id, "wearable", 90, {{"B", "Steps"}, {"C", "Resting HR"}}, 0, 0, {}}}
                                   << "90 reviewed rows of wearable stay out of charts because the sheet gives no unit "
                                      "for them (columns B \u201CSteps\u201D, C \u201CResting HR\u201D).";
        // Without a column letter only the quoted heading is left. A single row changes the verb,
        // the pronoun and the word for column to the singular.
        QTest::newRow("one row, no column") << QList<Rows>{{id, "labs", 1, {{"", "Score"}}, 0, 0, {}}}
                                            << "1 reviewed row of labs stays out of charts because the sheet gives no "
                                               "unit for it (column \u201CScore\u201D).";
        // At most four columns are named and the rest are counted: six columns give B to E, then 6
        // - 4 = 2 more.
        QTest::newRow("many columns")
            << QList<Rows>{{id, "sleep", 1200, {{"B", "a"}, {"C", "b"}, {"D", "c"}, {"E", "d"}, {"F", "e"}, {"G", "f"}}, 0, 0, {}}}
            << "1,200 reviewed rows of sleep stay out of charts because the sheet gives no unit for them (columns "
               "B \u201Ca\u201D, C \u201Cb\u201D, D \u201Cc\u201D, E \u201Cd\u201D, and 2 more columns).";
        // With several sheets the sentence opens with the total, 90 + 30 = 120, and then gives
        // each sheet its own count and columns.
        QTest::newRow("two sheets")
            << QList<Rows>{{id, "wearable", 90, {{"B", "Steps"}}, 0, 0, {}}, {id, "sleep", 30, {{"D", "Deep"}}, 0, 0, {}}}
            << "120 reviewed rows stay out of charts because their sheets give no unit for them: "
               "90 of wearable (column B \u201CSteps\u201D), 30 of sleep (column D \u201CDeep\u201D).";
        // Rows without a date are in no chart either, and said so beside those without a unit.
        QTest::newRow("undated rows, neither date nor unit")
            << QList<Rows>{{id, "labs", 0, {}, 5, 5, {4, 9, 12, 14, 20}}}
            << "5 reviewed rows of labs stay out of charts because they have no date (none a unit either; rows 4, 9, "
               "12, 14 and 20).";
        // The undated row has a unit, since the count of undated rows lacking one is 0. The text
        // must therefore not mention units at all.
        QTest::newRow("one undated row with a unit")
            << QList<Rows>{{id, "labs", 0, {}, 1, 0, {7}}}
            << "1 reviewed row of labs stays out of charts because it has no date (row 7).";
        // The two groups do not overlap: 90 dated rows lack a unit and 8 rows lack a date, 98
        // together. The 3 undated rows that also lack a unit count only among the 8. Five row
        // numbers are given for 8 undated rows, which leaves 8 - 5 = 3 more; that this equals the
        // other 3 is chance.
        QTest::newRow("without a unit and without a date")
            << QList<Rows>{{id, "wearable", 90, {{"B", "Steps"}}, 8, 3, {2, 3, 5, 8, 13}}}
            << "98 reviewed rows of wearable stay out of charts: 90 because the sheet gives no unit for them (column "
               "B \u201CSteps\u201D), 8 because they have no date (3 of them no unit either; rows 2, 3, 5, 8, 13 "
               "and 3 more).";
        // With several sheets each reason gets its own sentence and its own total, so 90 and 2 are
        // not added up.
        QTest::newRow("two sheets, undated in one")
            << QList<Rows>{{id, "wearable", 90, {{"B", "Steps"}}, 0, 0, {}}, {id, "labs", 0, {}, 2, 2, {4, 9}}}
            << "90 reviewed rows stay out of charts because their sheets give no unit for them: 90 of wearable (column "
               "B \u201CSteps\u201D). 2 reviewed rows stay out of charts because they have no date: 2 of labs (none a "
               "unit either; rows 4 and 9).";
    }
    void unitlessRowsLine()
    {
        QFETCH(QList<orvu::history::UnitlessRows>, sheets);
        QFETCH(QString, line);
        QCOMPARE(ui::longitudinal::unitlessRowsLine(sheets), line);
    }

    void dateAxis_data()
    {
        QTest::addColumn<QList<QDateTime>>("dates");
        QTest::addColumn<QStringList>("labels");
        // A single date still needs a range, so the months on both sides of it get a grid line.
        QTest::newRow("one point") << QList<QDateTime>{utc(2024, 3, 15)}
                                   << QStringList{"Feb 2024", "Mar 2024", "Apr 2024"};
        // The padding after 28 March reaches at least 1 May, because a grid line may not lie
        // beyond the end of the axis.
        QTest::newRow("one month") << QList<QDateTime>{utc(2024, 3, 3), utc(2024, 3, 28)}
                                   << QStringList{"Feb 2024", "Mar 2024", "Apr 2024", "May 2024"};
        // Eleven months would give too many monthly lines, so they stand three months apart, at
        // the starts of quarters.
        QTest::newRow("a year") << QList<QDateTime>{utc(2025, 4, 1), utc(2025, 10, 1), utc(2026, 3, 1)}
                                << QStringList{"Apr 2025", "Jul 2025", "Oct 2025", "Jan 2026", "Apr 2026"};
        // A range of three years gets one line per year, each on 1 January. The first line stands
        // nine days before the first point, inside the left padding.
        QTest::newRow("three years") << QList<QDateTime>{utc(2021, 1, 10), utc(2022, 6, 1), utc(2024, 1, 10)}
                                     << QStringList{"Jan 2021", "Jan 2022", "Jan 2023", "Jan 2024"};
        // Invalid dates are left out.
        QTest::newRow("invalid ignored") << QList<QDateTime>{QDateTime(), utc(2024, 3, 15)}
                                         << QStringList{"Feb 2024", "Mar 2024", "Apr 2024"};
    }
    void dateAxis()
    {
        QFETCH(QList<QDateTime>, dates);
        QFETCH(QStringList, labels);
        // The zone decides where a month starts. It has to be the UTC used for the dates and for
        // the check of the grid lines below, or those lines would not fall on midnight.
        const ChartAxis axis = longitudinal::dateAxis(dates, QTimeZone::utc());
        QCOMPARE(axis.labels, labels);
        QCOMPARE(axis.ticks.size(), labels.size());
        double low = 0;
        double high = 0;
        bool any = false;
        for (const QDateTime &date : std::as_const(dates)) {
            // An invalid date has no meaningful time in milliseconds and would distort the
            // expected range.
            if (!date.isValid())
                continue;
            const double ms = double(date.toMSecsSinceEpoch());
            // The first valid date sets both ends. Starting from 0 would keep low at 1970 for any
            // later date.
            low = any ? std::min(low, ms) : ms;
            high = any ? std::max(high, ms) : ms;
            any = true;
        }
        // Every point lies inside, with room on both sides; every grid line is a month's start.
        QVERIFY(axis.min < low);
        QVERIFY(axis.max > high);
        for (qsizetype i = 0; i < axis.ticks.size(); ++i) {
            // A grid line may coincide with the right end of the axis but not with the left.
            QVERIFY(axis.ticks.at(i) > axis.min && axis.ticks.at(i) <= axis.max);
            // Grid lines are milliseconds since the epoch, held as double. Values of this size are
            // far below 2^53, so the cast back to an integer loses nothing.
            const QDateTime start = QDateTime::fromMSecsSinceEpoch(qint64(axis.ticks.at(i)), QTimeZone::utc());
            QCOMPARE(start.date().day(), 1);
            QCOMPARE(start.time(), QTime(0, 0));
            QCOMPARE(Fmt::monthYear(start), labels.at(i));
        }
    }

    void noDatesGiveAnEmptyAxis()
    {
        // A list with only an invalid date counts as empty. The range must still have a width,
        // since scaling by max - min would otherwise divide by zero.
        const ChartAxis axis = longitudinal::dateAxis({QDateTime()}, QTimeZone::utc());
        QVERIFY(axis.ticks.isEmpty());
        QVERIFY(axis.min < axis.max);
    }

    // A single value is padded, so its dot sits in the middle of labelled grid lines.
    void valueAxisOfOnePoint()
    {
        const ChartAxis axis = longitudinal::valueAxis({5.2});
        // The step is 0.25, and 5.2 lies next to the middle line at 5.25. Labels drop trailing
        // zeros, so 5 stands beside 4.75.
        QCOMPARE(axis.labels, (QStringList{"4.75", "5", "5.25", "5.5", "5.75"}));
        QVERIFY(axis.min < 5.2 && axis.max > 5.2);
        // Zero is the special case of padding: a share of the value itself would be 0 and leave a
        // range without width.
        const ChartAxis zero = longitudinal::valueAxis({0.0});
        QVERIFY(zero.min < 0 && zero.max > 0);
        QVERIFY(zero.labels.contains(QStringLiteral("0")));
    }

    void valueAxis_data()
    {
        QTest::addColumn<QList<double>>("values");
        // These rows give values only. The test checks properties of the axis, so a new row needs
        // no expected labels.
        QTest::newRow("glucose mg/dL") << QList<double>{92, 101, 95};
        QTest::newRow("weights") << QList<double>{72.0, 71.7, 71.4, 71.1, 70.8, 70.5, 70.2, 69.9};
        // The values span just 0.007. Labels with too few fraction digits would become equal,
        // which the check for distinct labels catches.
        QTest::newRow("small values") << QList<double>{0.012, 0.019, 0.015};
        QTest::newRow("negative and positive") << QList<double>{-50, -40, 12};
        QTest::newRow("large") << QList<double>{120000, 250000};
        // NaN and infinity must not reach the minimum or maximum; the axis is built from 4.2 and
        // 5.0 alone.
        QTest::newRow("non-finite left out") << QList<double>{4.2, qQNaN(), 5.0, qInf()};
    }
    // Four to six grid lines at a round step, all inside the range, the values inside too, and
    // labels in the user's locale.
    void valueAxis()
    {
        QFETCH(QList<double>, values);
        const ChartAxis axis = longitudinal::valueAxis(values);
        QVERIFY2(axis.ticks.size() >= 4 && axis.ticks.size() <= 6, qPrintable(axis.labels.join(", ")));
        QCOMPARE(axis.labels.size(), axis.ticks.size());
        // Putting the labels in a set removes duplicates, so equal sizes mean that no two grid
        // lines carry the same label.
        QCOMPARE(QSet<QString>(axis.labels.cbegin(), axis.labels.cend()).size(), axis.labels.size());
        // Reading the second grid line is in range because the size check above ends the test when
        // there are fewer than four.
        const double step = axis.ticks.at(1) - axis.ticks.at(0);
        // Dividing by the power of ten below the step leaves a number from 1 up to 10. For 0.25
        // the power is 0.1 and the mantissa 2.5; for 20 it is 10 and the mantissa 2.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
        // A round step has a mantissa that is a multiple of one half. 2.5 passes, while 1.3 would
        // be compared with 1.5 and fail. The tolerance absorbs the rounding error of subtracting
        // two grid lines.
        QVERIFY2(std::fabs(mantissa - std::round(mantissa * 2) / 2) < 1e-6, qPrintable(QString::number(step)));
        for (double value : std::as_const(values)) {
            // Comparisons with NaN are false and infinity lies outside any finite range, so the
            // values left out of the axis are skipped here too.
            if (std::isfinite(value))
                QVERIFY(value > axis.min && value < axis.max);
        }
        for (double tick : axis.ticks)
            QVERIFY(tick > axis.min && tick <= axis.max);
    }

    void sources()
    {
        // The order is part of the contract, because chosenSource() takes the first source with
        // points in this order. Moving an entry can change which source the screen opens on.
        QCOMPARE(sourceIDs(), (QStringList{"ocr", "data-sheets", "manual", "openai", "claude", "gemini", "ollama",
                                           "llama_cpp", "lm_studio"}));
        QStringList labels;
        for (const QString &id : sourceIDs())
            labels.append(sourceLabel(id));
        // The labels are compared in the order of the IDs, so a new source needs an entry in both
        // lists at the same position.
        QCOMPARE(labels, (QStringList{"Local extraction \u00B7 no AI", "Reviewed data sheets", "Manual measurements",
                                      "OpenAI", "Claude", "Gemini", "Ollama", "llama.cpp", "LM Studio"}));
    }

    void chosenSource_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("withPoints");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("empty workspace stays on ocr") << "ocr" << QStringList{} << "ocr";
        QTest::newRow("ocr points keep ocr") << "ocr" << QStringList{"ocr", "manual"} << "ocr";
        QTest::newRow("measurements before verified analyses") << "ocr" << QStringList{"manual", "claude"} << "manual";
        QTest::newRow("a reviewed sheet") << "ocr" << QStringList{"data-sheets", "openai"} << "data-sheets";
        // The list names ollama first, yet claude wins: the order of sourceIDs() decides, not the
        // order in which points were found.
        QTest::newRow("first provider in order") << "ocr" << QStringList{"ollama", "claude"} << "claude";
        // A source the person chose survives while local extraction has points ...
        QTest::newRow("user's choice survives") << "gemini" << QStringList{"ocr", "manual"} << "gemini";
        // ... and gives way to the first source with points otherwise.
        QTest::newRow("user's choice replaced") << "gemini" << QStringList{"manual"} << "manual";
        // With no points anywhere there is nothing better to switch to, so the current source
        // stays.
        QTest::newRow("nothing anywhere keeps the choice") << "claude" << QStringList{} << "claude";
    }
    void chosenSource()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, withPoints);
        QFETCH(QString, chosen);
        // The rule asks for points through a callback, so the test can answer from a plain list
        // without any stored data.
        QCOMPARE(longitudinal::chosenSource(current, [&](const QString &id) { return withPoints.contains(id); }),
                 chosen);
    }

    void pageTexts_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("kicker");
        QTest::addColumn<QString>("lastHeader");
        QTest::addColumn<QString>("lastCell");
        QTest::addColumn<QString>("emptyTitle");
        QTest::addColumn<QString>("emptyButton");
        QTest::addColumn<QString>("emptyAction");
        QTest::newRow("ocr") << "ocr" << "PRIVATE LOCAL PREVIEW" << "PAGE" << "3" << "No local trend yet."
                             << "Open reports" << "records";
        // Data sheets share their empty title with the providers but number rows in the last
        // column, not pages.
        QTest::newRow("data sheets") << "data-sheets" << "REVIEWED DATA HISTORY" << "ROW" << "3"
                                     << "No comparable verified history yet." << "Open reports" << "records";
        // Manual values have no page or row, so the cell is a fixed word whatever number is
        // passed. This is also the one source here whose empty state opens an entry form and not
        // the reports.
        QTest::newRow("manual") << "manual" << "USER-ENTERED HISTORY" << "TYPE" << "ENTRY"
                                << "No manual measurements yet." << "Add measurement" << "quickEntry";
        QTest::newRow("provider") << "lm_studio" << "VERIFIED AI HISTORY" << "PAGE" << "3"
                                  << "No comparable verified history yet." << "Open reports" << "records";
    }
    void pageTexts()
    {
        QFETCH(QString, source);
        QFETCH(QString, kicker);
        QFETCH(QString, lastHeader);
        QFETCH(QString, lastCell);
        QFETCH(QString, emptyTitle);
        QFETCH(QString, emptyButton);
        QFETCH(QString, emptyAction);
        QCOMPARE(pageKicker(source), kicker);
        // The description is only required to exist, so its wording can change without touching
        // this table.
        QVERIFY(!pageDescription(source).isEmpty());
        QCOMPARE(fourthColumnHeader(source), lastHeader);
        QCOMPARE(fourthColumnText(source, 3), lastCell);
        const EmptyText empty = emptyText(source);
        QCOMPARE(empty.title, emptyTitle);
        QCOMPARE(empty.button, emptyButton);
        QCOMPARE(empty.action, emptyAction);
    }

    // Once reports were extracted, the OCR empty state says why nothing is charted instead of
    // asking for an extraction that already ran.
    void ocrEmptyTextAfterExtraction_data()
    {
        QTest::addColumn<qint64>("scanned");
        QTest::addColumn<qint64>("candidates");
        QTest::addColumn<qint64>("dated");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detailStart");
        QTest::newRow("nothing extracted") << qint64(0) << qint64(0) << qint64(0) << "No local trend yet."
                                           << "Open Records and choose local extraction.";
        // 57 candidates were found but none has a date, so the text names the missing report date
        // as the reason.
        QTest::newRow("candidates without a date") << qint64(3) << qint64(57) << qint64(0) << "No dated local extraction yet."
                                                   << "No report date was detected in the extracted reports";
        QTest::newRow("no candidates") << qint64(1) << qint64(0) << qint64(0) << "No local trend yet."
                                       << "Local extraction found no numeric candidates";
        // All 10 candidates are dated, so neither a missing date nor a lack of candidates explains
        // the empty chart, and the general text returns.
        QTest::newRow("dated points, marker gone") << qint64(2) << qint64(10) << qint64(10) << "No local trend yet."
                                                   << "Open Records and choose local extraction.";
    }

    void ocrEmptyTextAfterExtraction()
    {
        QFETCH(qint64, scanned);
        QFETCH(qint64, candidates);
        QFETCH(qint64, dated);
        QFETCH(QString, title);
        QFETCH(QString, detailStart);
        // The counts are, in order: reports scanned, candidates, dated candidates, marked
        // candidates, and reports without a date. The last one is set to the number scanned in
        // every row, even where all candidates are dated; the expected texts do not depend on it
        // there.
        const EmptyText empty = emptyText(QStringLiteral("ocr"), {scanned, candidates, dated, 0, scanned});
        QCOMPARE(empty.title, title);
        QVERIFY2(empty.detail.startsWith(detailStart), qPrintable(empty.detail));
        QCOMPARE(empty.button, QStringLiteral("Open reports"));
        QCOMPARE(empty.action, QStringLiteral("records"));
    }

    // Reviewed sheet rows without a unit: the data-sheet source says why, not to analyse with AI.
    void sheetEmptyTextNamesUnitlessRows()
    {
        const QString unitless = QStringLiteral("90 reviewed rows of wearable stay out of charts because the sheet "
                                                "gives no unit for them (column B \u201CSteps\u201D).");
        // The explanation arrives as finished text, in the form unitlessRowsLine() produces, and
        // the detail puts it unchanged before the advice.
        const EmptyText empty = emptyText(QStringLiteral("data-sheets"), {}, unitless);
        QCOMPARE(empty.title, QStringLiteral("No reviewed row with a date and a unit yet."));
        QCOMPARE(empty.detail, unitless + QStringLiteral(" Correct a row with the date and unit its source states to chart it."));
        QCOMPARE(empty.action, QStringLiteral("biomarkers"));
        // The same explanation given for another source is ignored, since only the data-sheet
        // source is about sheet rows.
        QCOMPARE(emptyText(QStringLiteral("claude"), {}, unitless).title, QStringLiteral("No comparable verified history yet."));
    }

    void chartDetail_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("detail");
        // On the chart a missing unit of a local extraction is spelled out, whereas the series
        // card simply leaves it off.
        QTest::newRow("ocr without unit") << "ocr" << 1 << "" << "1 OCR PREVIEW POINT \u00B7 UNIT NOT DETECTED";
        QTest::newRow("ocr") << "ocr" << 4 << "ng/mL" << "4 OCR PREVIEW POINTS \u00B7 ng/mL";
        QTest::newRow("provider") << "claude" << 3 << "mg/dL" << "3 VERIFIED POINTS \u00B7 mg/dL";
        QTest::newRow("data sheets") << "data-sheets" << 1 << "%" << "1 VERIFIED POINT \u00B7 %";
        // Manual values share the wording of verified points; only the local extraction is called
        // a preview.
        QTest::newRow("manual") << "manual" << 12 << "kg" << "12 VERIFIED POINTS \u00B7 kg";
        QTest::newRow("grouped") << "data-sheets" << 2446 << "mg/dL" << "2,446 VERIFIED POINTS \u00B7 mg/dL";
    }
    void chartDetail()
    {
        QFETCH(QString, source);
        QFETCH(int, count);
        QFETCH(QString, unit);
        QFETCH(QString, detail);
        QCOMPARE(longitudinal::chartDetail(source, count, unit), detail);
    }

    // Values marked for review are off the line: the details count the line and say the marked
    // apart.
    void detailsSayTheMarkedApart()
    {
        // The last argument counts the marked values. The 1 before it is the line's own count and
        // does not include them.
        QCOMPARE(longitudinal::chartDetail(QStringLiteral("ocr"), 1, QStringLiteral("\u00B5g/L"), 1),
                 QStringLiteral("1 OCR PREVIEW POINT \u00B7 1 MARKED FOR REVIEW \u00B7 \u00B5g/L"));
        QCOMPARE(seriesCardDetail(3, QStringLiteral("mmol/L"), 2),
                 QStringLiteral("3 POINTS \u00B7 2 MARKED FOR REVIEW \u00B7 mmol/L"));
        // No point is on the line, but a unit is known and one value is marked, so the count 0 is
        // shown and not the message for an empty series.
        QCOMPARE(seriesCardDetail(0, QStringLiteral("mmol/L"), 1),
                 QStringLiteral("0 POINTS \u00B7 1 MARKED FOR REVIEW \u00B7 mmol/L"));
        QVERIFY(longitudinal::chartCaption(QStringLiteral("ocr"), 1).startsWith(QStringLiteral("One dated")));
    }

    void chartCaption_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("opening");
        // One point cannot form a line, so a count of 1 is described as a snapshot. From 2 on the
        // caption speaks of a line.
        QTest::newRow("ocr snapshot") << "ocr" << 1 << "One dated local extraction candidate is shown as a snapshot.";
        QTest::newRow("ocr line") << "ocr" << 2 << "This straight line connects dated local extraction candidates only.";
        QTest::newRow("sheet snapshot") << "data-sheets" << 1 << "One reviewed, dated sheet value is shown as a snapshot.";
        QTest::newRow("sheet line") << "data-sheets" << 5 << "The straight line connects reviewed, dated source rows only.";
        QTest::newRow("manual snapshot") << "manual" << 1 << "One user-entered value is shown as a snapshot.";
        QTest::newRow("manual line") << "manual" << 2 << "The line connects values entered by the user.";
        QTest::newRow("provider snapshot") << "gemini" << 1 << "One verified, dated point is shown as a snapshot.";
        QTest::newRow("provider line") << "ollama" << 3 << "The straight line connects verified observations only.";
    }
    void chartCaption()
    {
        QFETCH(QString, source);
        QFETCH(int, count);
        QFETCH(QString, opening);
        const QString caption = longitudinal::chartCaption(source, count);
        // Only the opening is compared; the caption may go on after it.
        QVERIFY2(caption.startsWith(opening), qPrintable(caption));
    }

    void sourceCard_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("scanned");
        QTest::addColumn<int>("sheets");
        QTest::addColumn<int>("measurements");
        QTest::addColumn<SourceCard>("card");
        // Each source looks at its own count only. Here nothing was scanned, and the 2 sheets and
        // 2 measurements must not bring up a card.
        QTest::newRow("ocr without scans") << "ocr" << 0 << 2 << 2 << SourceCard::none;
        QTest::newRow("ocr with a scan") << "ocr" << 1 << 0 << 0 << SourceCard::ocr;
        // Any sheet, reviewed or not, shows the data-sheet card.
        QTest::newRow("sheets") << "data-sheets" << 0 << 1 << 0 << SourceCard::dataSheets;
        QTest::newRow("no sheets") << "data-sheets" << 3 << 0 << 3 << SourceCard::none;
        QTest::newRow("measurements") << "manual" << 0 << 0 << 1 << SourceCard::manual;
        QTest::newRow("no measurements") << "manual" << 1 << 1 << 0 << SourceCard::none;
        // All three counts are above zero, and a provider still gets no card.
        QTest::newRow("providers have none") << "claude" << 1 << 1 << 1 << SourceCard::none;
    }
    void sourceCard()
    {
        QFETCH(QString, source);
        QFETCH(int, scanned);
        QFETCH(int, sheets);
        QFETCH(int, measurements);
        QFETCH(SourceCard, card);
        QCOMPARE(longitudinal::sourceCard(source, scanned, sheets, measurements), card);
        // The kicker is empty exactly when there is no card, so a new card without a heading would
        // fail here.
        QCOMPARE(sourceCardKicker(card).isEmpty(), card == SourceCard::none);
    }

    void summaries()
    {
        // All 14 candidates are dated, so the summary says nothing about dates. The count of
        // undated reports can be left out of the braces.
        QCOMPARE(ocrSummary({1, 14, 14, 0}), QStringLiteral("1 report extracted \u00B7 14 numeric candidates"));
        QCOMPARE(ocrSummary({2, 0, 0, 0}), QStringLiteral("2 reports extracted \u00B7 0 numeric candidates"));
        QCOMPARE(ocrSummary({1, 1, 1, 0}), QStringLiteral("1 report extracted \u00B7 1 numeric candidate"));
        // Candidates of reports without a detected date are counted, said to be undated, and where
        // they are listed; marked candidates are counted.
        QCOMPARE(ocrSummary({1, 19, 0, 0, 1}), QStringLiteral("1 report extracted \u00B7 19 numeric candidates, none "
                                                           "dated; they are listed with their report in Records"));
        // The undated count is derived: 57 - 38 = 19. The two 2s differ in meaning: the first
        // counts marked candidates, the second the reports without a date, which puts reports in
        // the plural.
        QCOMPARE(ocrSummary({3, 57, 38, 2, 2}),
                 QStringLiteral("3 reports extracted \u00B7 57 numeric candidates, 38 dated; 19 without a report date "
                                "are listed with their reports in Records \u00B7 2 marked for review"));
        // 13 - 12 = 1 undated candidate, so the verb and the pronoun turn singular together with
        // the number.
        QCOMPARE(ocrSummary({2, 13, 12, 1, 1}),
                 QStringLiteral("2 reports extracted \u00B7 13 numeric candidates, 12 dated; 1 without a report date is "
                                "listed with its report in Records \u00B7 1 marked for review"));
        // Each noun takes its plural from its own count, so sheets can be plural while row is
        // singular.
        QCOMPARE(dataSheetSummary(2, 1), QStringLiteral("2 reviewed sheets \u00B7 1 comparable row"));
        QCOMPARE(dataSheetSummary(0, 0), QStringLiteral("0 reviewed sheets \u00B7 0 comparable rows"));
        QCOMPARE(manualSummary(3, 4), QStringLiteral("3 local measurements \u00B7 4 chart points"));
        QCOMPARE(manualSummary(1, 1), QStringLiteral("1 local measurement \u00B7 1 chart point"));
        QCOMPARE(manualSummary(1200, 2400), QStringLiteral("1,200 local measurements \u00B7 2,400 chart points"));
        // 19,571 - 2,446 = 17,125, grouped like the other counts. With no marked candidates the
        // last part is left out along with its separator.
        QCOMPARE(ocrSummary({1000, 19571, 2446, 0, 870}),
                 QStringLiteral("1,000 reports extracted \u00B7 19,571 numeric candidates, 2,446 dated; 17,125 "
                                "without a report date are listed with their reports in Records"));
    }

    void timelineRow_data()
    {
        QTest::addColumn<HealthTimelineEventKind>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("symbol");
        // The label cannot be made by upper-casing the enumerator's name, which has no hyphen.
        QTest::newRow("check-up keeps its hyphen") << HealthTimelineEventKind::checkup << "CHECK-UP" << "doc.text";
        QTest::newRow("intervention") << HealthTimelineEventKind::intervention << "INTERVENTION" << "checkmark";
        QTest::newRow("milestone") << HealthTimelineEventKind::milestone << "MILESTONE" << "diamond";
        QTest::newRow("measurement") << HealthTimelineEventKind::measurement << "MEASUREMENT"
                                     << "gauge.with.dots.needle.33percent";
    }
    void timelineRow()
    {
        QFETCH(HealthTimelineEventKind, kind);
        QFETCH(QString, label);
        QFETCH(QString, symbol);
        QCOMPARE(timelineLabel(kind), label);
        QCOMPARE(timelineSymbol(kind), symbol);
        // The same label is also reachable through HistoryRules by the raw value of the kind. Both
        // ways have to agree.
        QCOMPARE(ui::HistoryRules::timelineLabel(rawValue(kind)), label);
    }

    void timelineLines()
    {
        // The arguments are the row's index and the number of rows. A line leads on to the next
        // row, so the last row has none: index 0 of 1 here and index 2 of 3 below.
        QVERIFY(!timelineShowsLine(0, 1));
        QVERIFY(timelineShowsLine(0, 3));
        QVERIFY(timelineShowsLine(1, 3));
        QVERIFY(!timelineShowsLine(2, 3));
    }
};

// Creates a main function without a GUI application, so the test runs without a display. Rules
// tested here must therefore not need widgets, fonts or pixmaps.
QTEST_GUILESS_MAIN(HistoryRulesTest)
#include "tst_historyrules.moc"
