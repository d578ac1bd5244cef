/*
 * Checks how the text of a lab report becomes marker candidates, a report date, page numbers and a
 * finished scan. Most tests are pairs: a slot ending in _data fills a table of inputs and expected
 * results, and its namesake runs for the rows and puts them to OCRScanParser. Marker tests hand
 * their text over in an ExtractedPDFText, with the list of recognised pages where it matters. Many
 * rows have a near twin in another table with the opposite outcome, so a parser rule changed for
 * one row has to be tried against the whole set. The corpus test keeps a cache between its rows,
 * and the last tests look at the parts joined in makeScan.
 */
#include "intake/OCRScanParser.h"
#include "intake/ReportDocumentProcessor.h"

#include "DocumentFixtures.h"
#include "ForeignLocale.h"
#include "LabelChecks.h"

#include "model/Json.h"

#include <QTest>

#include <initializer_list>
#include <tuple>

using namespace orvu;

namespace {

using Candidates = QList<OCRMarkerCandidate>;

// A candidate; `doubt` is its review reason when it is marked for review.
OCRMarkerCandidate candidate(const QString &name, const QString &resultText, double value, const QString &unit,
                             qint64 page, const QString &rawLine, double confidence = 0.9, const QString &doubt = {})
{
    // The mark follows from the reason, so an expected candidate can't be marked without one, and
    // a row that passes no `doubt` also asserts that the parser left the value unmarked.
    OCRMarkerCandidate c;
    c.needsReview = !doubt.isEmpty();
    c.reviewReason = doubt;
    c.name = name;
    c.resultText = resultText;
    c.numericValue = value;
    c.unit = unit;
    c.sourcePage = page;
    c.rawLine = rawLine;
    c.confidence = confidence;
    return c;
}

// Prints lists for the message of a failed comparison, one candidate a line. The value has 17
// significant digits, enough to tell two unequal doubles apart: a parsed 5.4 that is off in its
// last bit shows up as different text.
QString describe(const Candidates &candidates)
{
    QStringList lines;
    for (const auto &c : candidates)
        lines << QStringLiteral("{%1 | %2 | %3 | %4 | p%5 | %6 | %7 | %8}")
                     .arg(c.name, c.resultText, QString::number(c.numericValue, 'g', 17), c.unit)
                     .arg(c.sourcePage)
                     .arg(c.rawLine)
                     .arg(c.confidence)
                     .arg(c.needsReview ? QStringLiteral("review: ") + c.reviewReason : QStringLiteral("no review"));
    return lines.join(QLatin1Char('\n'));
}

// Midnight UTC is the form in which the expected report dates are compared. A time of day printed
// beside the date is dropped: "15/03/2024 08:10" is expected as utc(2024, 3, 15).
QDateTime utc(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), Qt::UTC);
}

// A line of exactly `length` characters that yields a candidate.
QString markerLineOfLength(qsizetype length)
{
    // The head is 19 characters long and already holds name, value and unit, so a line of 180 gets
    // 161 times "x" after it. `length` must be at least 19, or the line comes out longer than
    // asked.
    const QString head = QStringLiteral("Glucose 5.4 mmol/L ");
    return head + QString(length - head.size(), QLatin1Char('x'));
}

} // namespace

// Qt Test finds the slots by name and fills the table of X_data before it runs X. A column's name
// and type must agree between addColumn and the QFETCH that reads it, since the match is made only
// at run time.
class OCRScanParserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Whole candidates are expected here, with page, cleaned line, confidence and review mark,
    // whereas the later marker tables look at a few fields. An empty list in the last column means
    // the line must give nothing.
    void extractMarkers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("ocrPages");
        QTest::addColumn<Candidates>("expected");

        // The headers come from pageHeader, so these rows follow its wording. Rows glue it
        // straight onto a line, as in page1 + glucose + page2, and so rely on it to bring its own
        // line breaks.
        const QString page1 = ExtractedPDFText::pageHeader(1);
        const QString page2 = ExtractedPDFText::pageHeader(2);
        const QString glucose = QStringLiteral("Glucose 5.4 mmol/L 3.9-5.5");

        // "Patient report" has no number and gives nothing. The range 3.9-5.5 takes no part in
        // value or unit but stays in the raw line, which holds the line in full.
        QTest::newRow("value, unit and range on page 2")
            << page1 + QStringLiteral("Patient report\n") + page2 + glucose << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Glucose"), QStringLiteral("5.4"), 5.4, QStringLiteral("mmol/L"), 2, glucose)};
        // Page 2 is in the list of recognised pages, which lowers the confidence from 0.9 to 0.72.
        // Nothing else about the candidate changes.
        QTest::newRow("recognised page has lower confidence")
            << page1 + page2 + glucose << QList<qint64>{2}
            << Candidates{candidate(QStringLiteral("Glucose"), QStringLiteral("5.4"), 5.4, QStringLiteral("mmol/L"), 2, glucose, 0.72)};
        // Text before the first header counts as page 1. As the recognised page is 2, the
        // candidate keeps 0.9.
        QTest::newRow("page 1 before any header")
            << glucose << QList<qint64>{2}
            << Candidates{candidate(QStringLiteral("Glucose"), QStringLiteral("5.4"), 5.4, QStringLiteral("mmol/L"), 1, glucose)};
        // "A1c" holds a digit but isn't a number, so the search for the value has to go on to 5.6
        // instead of cutting the name at "Hemoglobin".
        QTest::newRow("token without a number form stays in the name")
            << QStringLiteral("Hemoglobin A1c 5.6 %") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Hemoglobin A1c"), QStringLiteral("5.6"), 5.6, QStringLiteral("%"), 1,
                                    QStringLiteral("Hemoglobin A1c 5.6 %"))};
        // The lone H is left out of the name but not out of the raw line, where the flag can still
        // be seen.
        QTest::newRow("flag before the value is no part of the name")
            << QStringLiteral("LDL H 160 mg/dL") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("LDL"), QStringLiteral("160"), 160, QStringLiteral("mg/dL"), 1,
                                    QStringLiteral("LDL H 160 mg/dL"))};
        // The letter goes from the result text too: "160H" becomes "160", and the unit is still
        // found in the next word.
        QTest::newRow("flag glued to the value is trimmed")
            << QStringLiteral("LDL 160H mg/dL") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("LDL"), QStringLiteral("160"), 160, QStringLiteral("mg/dL"), 1,
                                    QStringLiteral("LDL 160H mg/dL"))};
        // The word after a value is where a unit is looked for, so a flag standing there must be
        // told from one. The unit then stays empty; the value isn't given up.
        QTest::newRow("flag after the value is no unit")
            << QStringLiteral("LDL 160 H") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("LDL"), QStringLiteral("160"), 160, QString(), 1, QStringLiteral("LDL 160 H"))};
        QTest::newRow("word high is no unit")
            << QStringLiteral("HDL 50 High") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("HDL"), QStringLiteral("50"), 50, QString(), 1, QStringLiteral("HDL 50 High"))};
        // Marks for an absent entry stand in the unit's place here. The last one is an em dash,
        // outside ASCII, hence fromUtf8 for the line.
        for (const char *placeholder : {"NULL", "N/A", "NA", "-", "\u2014"}) {
            const QString line = QStringLiteral("Ferritin 5.1 ") + QString::fromUtf8(placeholder);
            QTest::addRow("placeholder %s is no unit", placeholder)
                << line << QList<qint64>{}
                << Candidates{candidate(QStringLiteral("Ferritin"), QStringLiteral("5.1"), 5.1, QString(), 1, line)};
        }
        // The sign lives on in the result text alone: numericValue is plain 135, so code that
        // reads just the number can't tell "<135" from "135".
        QTest::newRow("comparison kept in the result text")
            << QStringLiteral("Sodium <135 mmol/L") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Sodium"), QStringLiteral("<135"), 135, QStringLiteral("mmol/L"), 1,
                                    QStringLiteral("Sodium <135 mmol/L"))};
        // Nothing on the line tells 1,250 from 1.25: the grouping reading, marked.
        QTest::newRow("group separator kept in the result text")
            << QStringLiteral("Platelets 1,250") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Platelets"), QStringLiteral("1,250"), 1250, QString(), 1,
                                    QStringLiteral("Platelets 1,250"), 0.9, QStringLiteral("number"))};
        // Brackets are stripped from value and unit, though the raw line keeps them. Brackets
        // inside a name stay, as in "eGFR (CKD EPI Equation 2021)" further down.
        QTest::newRow("bracketed value and unit")
            << QStringLiteral("CRP (3.1) (mg/L)") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("CRP"), QStringLiteral("3.1"), 3.1, QStringLiteral("mg/L"), 1,
                                    QStringLiteral("CRP (3.1) (mg/L)"))};
        // The unit is handed on with the micro sign U+00B5 it was printed with, not rewritten to
        // the Greek letter or to "u".
        QTest::newRow("micro sign unit")
            << QStringLiteral("Iron 12 \u00b5mol/L") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Iron"), QStringLiteral("12"), 12, QStringLiteral("\u00b5mol/L"), 1,
                                    QStringLiteral("Iron 12 \u00b5mol/L"))};
        // The first number is the value, and a second one is neither joined to it nor taken for
        // its unit.
        QTest::newRow("number after the value is no unit")
            << QStringLiteral("INR 3 1.2") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("INR"), QStringLiteral("3"), 3, QString(), 1, QStringLiteral("INR 3 1.2"))};
        // A unit's form (a "/") with 25 and with 24 characters.
        const QString unit25 = QStringLiteral("u/1") + QString(22, QLatin1Char('u'));
        // Both strings have the same shape and differ by one character, 3 + 21 against 3 + 22, so
        // the length alone decides between the next two rows.
        const QString unit24 = QStringLiteral("u/1") + QString(21, QLatin1Char('u'));
        // Too long a unit costs the unit but not the result: the value 40 is still given, with an
        // empty unit.
        QTest::newRow("unit of 25 characters is dropped")
            << QStringLiteral("Ferritin 40 ") + unit25 << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Ferritin"), QStringLiteral("40"), 40, QString(), 1,
                                    QStringLiteral("Ferritin 40 ") + unit25)};
        QTest::newRow("unit of 24 characters is kept")
            << QStringLiteral("Ferritin 40 ") + unit24 << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Ferritin"), QStringLiteral("40"), 40, unit24, 1,
                                    QStringLiteral("Ferritin 40 ") + unit24)};
        // Four letters are well within the length limit, so here it is the form that counts:
        // without a slash or another sign of a unit the word is taken for plain text.
        QTest::newRow("a word after the value is no unit")
            << QStringLiteral("Ferritin 40 uuuu") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Ferritin"), QStringLiteral("40"), 40, QString(), 1,
                                    QStringLiteral("Ferritin 40 uuuu"))};
        // With no name before the first number there is nothing to attach 12 or 5.4 to. "1.
        // Glucose 92 mg/dL" in a later table is read, because there the point makes the 1 a list
        // number.
        QTest::newRow("line opening with a number")
            << QStringLiteral("12 Glucose 5.4") << QList<qint64>{} << Candidates{};
        QTest::newRow("colon after the name")
            << QStringLiteral("Glucose: 5.4") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Glucose"), QStringLiteral("5.4"), 5.4, QString(), 1, QStringLiteral("Glucose: 5.4"))};
        // A dash with blanks on both sides is a separator and leaves the value positive. The next
        // row has the dash against the digits, where it is a minus sign.
        QTest::newRow("dash between name and value")
            << QStringLiteral("Glucose - 5.4") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Glucose"), QStringLiteral("5.4"), 5.4, QString(), 1, QStringLiteral("Glucose - 5.4"))};
        QTest::newRow("negative value")
            << QStringLiteral("Base Excess -2.1 mmol/L") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Base Excess"), QStringLiteral("-2.1"), -2.1, QStringLiteral("mmol/L"), 1,
                                    QStringLiteral("Base Excess -2.1 mmol/L"))};
        // U+FFFD stands where a character could not be decoded. The line is dropped as a whole, so
        // that neither 47 nor a later number such as the 4.2 of the range is offered as the
        // result.
        QTest::newRow("number recognition does not trust")
            << QStringLiteral("RBC 47\uFFFD 10*6/uL 4.2 - 5.9") << QList<qint64>{1} << Candidates{};
        // The damage counts even where the value itself reads well: 5.4 is intact here and still
        // not given.
        QTest::newRow("replacement character anywhere in the line")
            << QStringLiteral("Glucose \uFFFD 5.4 mmol/L") << QList<qint64>{} << Candidates{};
        // The name is a word for something other than an analyte, so the number after it is no
        // result however well formed it is.
        QTest::newRow("stop word age") << QStringLiteral("Age 45") << QList<qint64>{} << Candidates{};

        // Decimal commas read as decimals; a comma that fits no rule leaves the line out.
        const auto one = [](const QString &line, const QString &name, const QString &result, double value,
                            const QString &unit) {
            // Page 1, confidence 0.9 and no review reason are implied, so every row of the table
            // below also claims that its number is clear enough to go unmarked.
            return Candidates{candidate(name, result, value, unit, 1, line)};
        };
        // The digits around a separator decide most of these. One, two or four digits after a
        // comma can't be a group of thousands, so "16,8" is 16.8 and "1,2345" is 1.2345; a leading
        // zero rules out grouping in "0,125". Repeated groups are thousands in "4,500,000", and
        // "1,50,000" is 150000 in lakh grouping. With a point before the comma, "1.234,5" is
        // 1234.5. Numbers that belong to a name, such as 2021 or 25, must be passed over on the
        // way to the value.
        for (const auto &[line, name, result, value, unit] :
             std::initializer_list<std::tuple<const char *, const char *, const char *, double, const char *>>{
                 {"Emoglobina 16,8 g/dL 13,0 - 17,0", "Emoglobina", "16,8", 16.8, "g/dL"},
                 {"Colesterolo totale 327,01 mg/dL", "Colesterolo totale", "327,01", 327.01, "mg/dL"},
                 {"Creatinina 1,25 mg/dL", "Creatinina", "1,25", 1.25, "mg/dL"},
                 {"Leucociti 4,500,000 /uL", "Leucociti", "4,500,000", 4500000.0, "/uL"},
                 {"Glicemia <5,6 mmol/L", "Glicemia", "<5,6", 5.6, "mmol/L"},
                 {"eGFR (CKD EPI Equation 2021) 95 mL/min", "eGFR (CKD EPI Equation 2021)", "95", 95.0, "mL/min"},
                 {"VITAMIN D, 25 – HYDROXY 85.00 ng/mL", "VITAMIN D, 25 – HYDROXY", "85.00", 85.0, "ng/mL"},
                 {"Glucose 5.4 - High", "Glucose", "5.4", 5.4, ""},
                 {"Urine volume 15000 mL", "Urine volume", "15000", 15000.0, "mL"},
                 {"Platelet count 150,000 /uL", "Platelet count", "150,000", 150000.0, "/uL"},
                 {"Glucose 5.4, fasting", "Glucose", "5.4", 5.4, ""},
                 // commas that only a decimal comma explains
                 {"Ferritina 1.234,5 ng/mL", "Ferritina", "1.234,5", 1234.5, "ng/mL"},
                 {"Colesterolo 1,2345 mmol/L", "Colesterolo", "1,2345", 1.2345, "mmol/L"},
                 {"Magnesio 0,125 mmol/L", "Magnesio", "0,125", 0.125, "mmol/L"},
                 // lakh grouping
                 {"Platelet Count 1,50,000 /cumm 1,50,000 - 4,10,000", "Platelet Count", "1,50,000", 150000.0, "/cumm"},
                 // a name the table knows, with numbers of its own
                 {"1,25 Dihydroxy vitamin D 45 pg/mL", "1,25 Dihydroxy vitamin D", "45", 45.0, "pg/mL"},
             }) {
            // The literals hold characters outside ASCII, such as the dash in "25 – HYDROXY", so
            // they are decoded as UTF-8 before they serve as both input and expected raw line.
            const QString text = QString::fromUtf8(line);
            QTest::newRow(line) << text << QList<qint64>{}
                                << one(text, QString::fromUtf8(name), QString::fromUtf8(result), value,
                                       QString::fromUtf8(unit));
        }
        // Identifiers, demographics and addresses, numbers of a name, unreadable commas.
        for (const char *line : {"Sodio 1,2,3 mmol/L", "Ferritina 12.34,5 ng/mL",
                                 "Patient Name: Jonathan Miller MRN 4829746",
                                 "Age / Gender 35 Y / Male", "Sex/Age 35 Y", "Gender / Age : 35", "DELHI 110085",
                                 "Passport No 12345678", "Phone: +91 98765 43210", "Contact 020 7946 0958",
                                 "Mobile 9876543210", "UHID 4471", "Visit ID 4821", "Lab No. 4821", "Ref. No: 77",
                                 "Invoice 2024", "Registration 7741", "Billing account 330", "PIN 1100",
                                 "(CKD EPI Equation 2021)", "VITAMIN D, 25 - HYDROXY, SERUM",
                                 "Vitamin D 25 -hydroxy",
                                 "Date of Birth: 24 May 1977", "Reported: 15 Jan 2024", "Visit 3 March 2024 follow-up"}) {
            // Most of these have the outline of a result, words and then a number, and have to be
            // turned down for what the words say. The two vitamin D lines without a result guard
            // the other side of the table above: when 25 is part of the name and no further number
            // follows, 25 must not become the value.
            QTest::newRow(line) << QString::fromUtf8(line) << QList<qint64>{} << Candidates{};
        }
        // The word that rules the line out may come after other words: the name "Patient Age" ends
        // in it. The next rows do the same with "Page", "ID" and "Date".
        QTest::newRow("name ending in a stop word") << QStringLiteral("Patient Age 45") << QList<qint64>{} << Candidates{};
        QTest::newRow("page line") << QStringLiteral("Page 1 of 3") << QList<qint64>{} << Candidates{};
        QTest::newRow("sample id") << QStringLiteral("Sample ID 12345") << QList<qint64>{} << Candidates{};
        QTest::newRow("collection date") << QStringLiteral("Collection Date 2024") << QList<qint64>{} << Candidates{};
        QTest::newRow("stop word in the middle is fine")
            << QStringLiteral("Glucose Fasting 5.4") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Glucose Fasting"), QStringLiteral("5.4"), 5.4, QString(), 1,
                                    QStringLiteral("Glucose Fasting 5.4"))};
        // "A1" has a single letter, which is too few for a name, although 5 mg after it would pass
        // for a value and a unit.
        QTest::newRow("name with one letter") << QStringLiteral("A1 5 mg") << QList<qint64>{} << Candidates{};
        // The limit lies between this row and the next: 80 characters make a name and 81 don't.
        // The whole line is dropped, the name isn't cut short.
        QTest::newRow("name of 81 characters")
            << QString(81, QLatin1Char('n')) + QStringLiteral(" 5 mg/dL") << QList<qint64>{} << Candidates{};
        QTest::newRow("name of 80 characters")
            << QString(80, QLatin1Char('n')) + QStringLiteral(" 5 mg/dL") << QList<qint64>{}
            << Candidates{candidate(QString(80, QLatin1Char('n')), QStringLiteral("5"), 5, QStringLiteral("mg/dL"), 1,
                                    QString(80, QLatin1Char('n')) + QStringLiteral(" 5 mg/dL"))};
        // 180 is the longest line that is read. The tail of "x" is ignored as text after the unit,
        // and the row below shows that one more "x" loses the candidate.
        QTest::newRow("line of 180 characters")
            << markerLineOfLength(180) << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Glucose"), QStringLiteral("5.4"), 5.4,
                                    QStringLiteral("mmol/L"), 1, markerLineOfLength(180))};
        QTest::newRow("line of 181 characters") << markerLineOfLength(181) << QList<qint64>{} << Candidates{};
        QTest::newRow("line of 3 characters") << QStringLiteral("A 1") << QList<qint64>{} << Candidates{};
        // The shortest line that can give a candidate: four characters, with a name of two
        // letters.
        QTest::newRow("line of 4 characters")
            << QStringLiteral("Hb 5") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Hb"), QStringLiteral("5"), 5, QString(), 1, QStringLiteral("Hb 5"))};
        // Tabs, runs of blanks and the no-break space become one blank, the ends are trimmed, and
        // rawLine is the cleaned form. Between digit groups a no-break space still counts for more
        // than a blank, as the rows of numbersReadByTheirLine show, so cleaning must not lose that
        // difference before the number is read.
        QTest::newRow("tabs and runs of blanks are cleaned")
            << QStringLiteral("  Glucose\t\t5.4 \u00a0 mmol/L  ") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Glucose"), QStringLiteral("5.4"), 5.4, QStringLiteral("mmol/L"), 1,
                                    QStringLiteral("Glucose 5.4 mmol/L"))};
        // The lone Arabic five stays in the name and the value is 6.1. Numbers in such digits are
        // read as values in resultsKeepTheirValue, where the line has its result in them.
        QTest::newRow("digits of another script are passed over")
            << QStringLiteral("Glucose \u0665 6.1 mmol/L") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Glucose \u0665"), QStringLiteral("6.1"), 6.1, QStringLiteral("mmol/L"), 1,
                                    QStringLiteral("Glucose \u0665 6.1 mmol/L"))};
        // The header itself holds words and a number and must not become a candidate "PAGE" with
        // the value 3. Its page applies to the lines that follow, here also for the lower
        // confidence.
        QTest::newRow("a header sets the page and is no marker line")
            << QStringLiteral("--- SOURCE PAGE 3 ---\nGlucose 5.4") << QList<qint64>{3}
            << Candidates{candidate(QStringLiteral("Glucose"), QStringLiteral("5.4"), 5.4, QString(), 3, QStringLiteral("Glucose 5.4"), 0.72)};
        // A repeated line is reported once per page, so a table printed twice on a page doesn't
        // double its results.
        QTest::newRow("same line twice on one page")
            << page1 + glucose + QStringLiteral("\n") + glucose << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Glucose"), QStringLiteral("5.4"), 5.4, QStringLiteral("mmol/L"), 1, glucose)};
        // Letter case doesn't make two results different, neither in the name nor in the unit. The
        // first spelling found is the one that is kept.
        QTest::newRow("same value in other letter case on one page")
            << QStringLiteral("Glucose 5.4 mmol/L\nGLUCOSE 5.4 MMOL/L") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Glucose"), QStringLiteral("5.4"), 5.4, QStringLiteral("mmol/L"), 1,
                                    QStringLiteral("Glucose 5.4 mmol/L"))};
        // The page is part of what makes a candidate distinct: the same line on page 2 is a second
        // candidate, and both come in page order.
        QTest::newRow("same line on two pages")
            << page1 + glucose + page2 + glucose << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Glucose"), QStringLiteral("5.4"), 5.4, QStringLiteral("mmol/L"), 1, glucose),
                          candidate(QStringLiteral("Glucose"), QStringLiteral("5.4"), 5.4, QStringLiteral("mmol/L"), 2, glucose)};
        // The carriage return must not end up in the raw line or in the unit. The empty pieces
        // between CR and LF, and after the last one, give no candidates.
        QTest::newRow("CR LF line ends")
            << QStringLiteral("Glucose 5.4\r\nSodium 140 mmol/L\r\n") << QList<qint64>{}
            << Candidates{candidate(QStringLiteral("Glucose"), QStringLiteral("5.4"), 5.4, QString(), 1, QStringLiteral("Glucose 5.4")),
                          candidate(QStringLiteral("Sodium"), QStringLiteral("140"), 140, QStringLiteral("mmol/L"), 1,
                                    QStringLiteral("Sodium 140 mmol/L"))};
    }

    // Compares complete lists, so a surplus candidate or a changed order fails just as a wrong
    // value does. The message prints both lists through describe.
    void extractMarkers()
    {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, ocrPages);
        QFETCH(Candidates, expected);
        ExtractedPDFText extracted;
        extracted.text = text;
        extracted.usedOCRPages = ocrPages;
        const Candidates actual = OCRScanParser::extractMarkers(extracted);
        QVERIFY2(actual == expected, qPrintable(QStringLiteral("actual:\n%1\nexpected:\n%2")
                                                    .arg(describe(actual), describe(expected))));
    }

    // Lines of advice, schedules, prescriptions, addresses, references, notes and guideline
    // tables hold numbers but no result.
    void linesThatAreNotResults_data()
    {
        QTest::addColumn<QString>("line");
        // Several lines differ from real results by little. "Type 1 diabetes" gives nothing, while
        // "Procollagen type 1 N-terminal propeptide 45 ug/L" gives 45; "Deficient <20 ng/mL" names
        // a category, while "Sodium <135 mmol/L" names an analyte. "Folic acid 400 mcg daily" even
        // has name, value and unit, and only the word after them tells a dose from a measurement.
        // Loosening a rule for one of the result tables is likely to show up here.
        for (const char *line : {
                 // durations and schedules
                 "Recheck ferritin in 8 weeks", "Repeat HbA1c in 4 months",
                 "Advise fasting samples 2 weeks apart", "Continue statin for at least 6 months",
                 "Physical activity: 200 minutes/week of walking", "Not for children (<12 years)",
                 "Exercise 3 times/week",
                 // doses and prescriptions
                 "Vitamin D3: 50,000 IU weekly for 6 weeks", "Folic acid 400 mcg daily",
                 "Cholecalciferol 1000 IU Daily", "Magnesium glycinate 200 mg at night",
                 "Omega-3 1 g twice a day",
                 // phone numbers and addresses
                 "Northfield Clinic (555) 201-7788", "LABORATORY SERVICES 88 Elm Street",
                 "Riverside Lab, 14 Harbour Rd, Suite 3",
                 // a year in a sentence or a heading
                 "guidelines of the Lipid Society 2019", "staged per the 2012 KDIGO classification",
                 "ESC/EAS Guidelines 2019",
                 // disease and product names
                 "history of Type 1 diabetes", "Type 2 DM on metformin", "WellCheck Plus 4",
                 // prose and numbered notes
                 "2. Iron deficiency detected (12 ng/mL). Supplementation advised",
                 "3. Cortisol is highest between 6 - 8 a.m.", "2. Results <0.01 may reflect assay limits",
                 "Values in this report were measured with 2 different analysers and may vary",
                 // guideline and category tables
                 "| Very high | <55 | <70 |", "| Insufficient | 30 - 50 | |",
                 "| Fasting glucose mg/dL | 70-99 | 100-125 | >= 126 |", "Borderline high 130 - 159",
                 "Desirable <200 mg/dL", "Near optimal/above optimal 100 - 129", "Potential toxicity >150",
                 "Extreme 190", "Deficient <20 ng/mL", "Normal 70 - 99"}) {
            // The line is its own row name, so a failure names the sentence that was taken for a
            // result.
            QTest::newRow(line) << QString::fromUtf8(line);
        }
    }

    void linesThatAreNotResults()
    {
        QFETCH(QString, line);
        ExtractedPDFText extracted;
        extracted.text = line;
        const Candidates actual = OCRScanParser::extractMarkers(extracted);
        // On failure the message lists what was wrongly found, which shows which number and which
        // name slipped through.
        QVERIFY2(actual.isEmpty(), qPrintable(describe(actual)));
    }

    // Results of every table shape keep their value beside those rules.
    void resultsKeepTheirValue_data()
    {
        // The expected values are spelled out field by field, without raw line, page or
        // confidence, so a row can be added for a table shape without repeating what
        // extractMarkers_data covers.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        // The value includes a power of ten that belongs to the number: "2.3x10^4 IU/mL" is 2.3 ×
        // 10000 = 23000 and "3.2E+03 copies/mL" is 3200. "6.2 x10^9 /L" stays 6.2. Blanks don't
        // decide this, as "5.1 × 10⁵ IU/mL" is multiplied out to 510000 and "6.2 x 10^9/L" isn't;
        // what follows the power differs, a unit with its own numerator or a bare "/L".
        QTest::addColumn<double>("value");
        // The unit may stand away from the value: before it in "Glucose (mmol/L) 5.4", or after a
        // flag in "13.1 N g/dL". It may also hold blanks, as "x10^9 /L" and "mm/1ª hora" do, so it
        // can't be taken as simply the next word.
        QTest::addColumn<QString>("unit");
        // Numbers other than the result surround it in many rows. A range printed first is
        // skipped, so "Sodium 135 - 145 mmol/L 141" gives 141; so is a limit in "Potassium < 5.1
        // mmol/L 5.6 H", and the date in the HbA1c row. An hour is kept as part of the name in
        // "Cortisol 8 AM" and "Glucose 2 hr". In the rows in Arabic script U+066B is the decimal
        // sign and U+066C groups thousands, so the ferritin row is 1250 and the urea row 5.4.
        for (const auto &[line, name, value, unit] :
             std::initializer_list<std::tuple<const char *, const char *, double, const char *>>{
                 {"Hemoglobin 14.1 g/dL 13.0 - 17.0", "Hemoglobin", 14.1, "g/dL"},
                 {"Pulse: 64", "Pulse", 64.0, ""},
                 {"Albumin/Globulin Ratio 1.4", "Albumin/Globulin Ratio", 1.4, ""},
                 {"eGFR 96 mL/min/1.73m2 >60", "eGFR", 96.0, "mL/min/1.73m2"},
                 {"Eosinophils 0.00 % <6.00", "Eosinophils", 0.0, "%"},
                 {"Vitamin B12 (cobalamin) 410 pg/mL", "Vitamin B12 (cobalamin)", 410.0, "pg/mL"},
                 {"Cholesterol/HDL Ratio 4.2 < 5.0 HIGH", "Cholesterol/HDL Ratio", 4.2, ""},
                 {"Glucose 92, fasting", "Glucose", 92.0, ""},
                 {"Sodium 140, Potassium 4.1", "Sodium", 140.0, ""},
                 {"Protein, 24-hour urine 150 mg/day", "Protein, 24-hour urine", 150.0, "mg/day"},
                 {"Prothrombin time 12.5 sec 11.0 - 13.5", "Prothrombin time", 12.5, "sec"},
                 {"CA 19-9 12 U/mL <35", "CA 19-9", 12.0, "U/mL"},
                 {"Vitamin A 45 ug/dL", "Vitamin A", 45.0, "ug/dL"},
                 {"Procollagen type 1 N-terminal propeptide 45 ug/L", "Procollagen type 1 N-terminal propeptide",
                  45.0, "ug/L"},
                 {"HDL Cholesterol 48 mg/dL Low <40", "HDL Cholesterol", 48.0, "mg/dL"},
                 {"1. Glucose 92 mg/dL", "Glucose", 92.0, "mg/dL"},
                 {"Vitamin B12 2000 pg/mL", "Vitamin B12", 2000.0, "pg/mL"},
                 {"Platelets 250 x10^3/uL", "Platelets", 250.0, "x10^3/uL"},
                 {"MCV 88 fL", "MCV", 88.0, "fL"},
                 {"CRP (3.1) (mg/L)", "CRP", 3.1, "mg/L"},
                 // flags, units, dates and hours between the name and the value
                 {"Glucose + 7.2 mmol/L 3.9 - 6.0", "Glucose", 7.2, "mmol/L"},
                 {"Hemoglobin - 11.2 g/dL 13.0 - 17.0", "Hemoglobin", 11.2, "g/dL"},
                 {"Potassium LL 2.4 mmol/L 3.5 - 5.1", "Potassium", 2.4, "mmol/L"},
                 {"Hepatitis A IgG 1.2 S/CO < 1.0", "Hepatitis A IgG", 1.2, "S/CO"},
                 {"HbA1c 03/02/2026 6.1 % 4.0 - 6.0", "HbA1c", 6.1, "%"},
                 {"Glucose (mmol/L) 5.4 3.9 - 6.0", "Glucose", 5.4, "mmol/L"},
                 {"BSG 1. Stunde 8 mm/h < 15", "BSG 1. Stunde", 8.0, "mm/h"},
                 {"Cortisol 8 AM 15.2 ug/dL", "Cortisol 8 AM", 15.2, "ug/dL"},
                 // powers of ten that belong to the value, and those that open its unit
                 {"HBV DNA 2.3x10^4 IU/mL", "HBV DNA", 23000.0, "IU/mL"},
                 {"HCV RNA 5.1 \u00d7 10\u2075 IU/mL", "HCV RNA", 510000.0, "IU/mL"},
                 {"CMV DNA 3.2E+03 copies/mL < 35", "CMV DNA", 3200.0, "copies/mL"},
                 {"WBC 6.2 x10^9 /L 4.0 - 11.0", "WBC", 6.2, "x10^9 /L"},
                 {"WBC 6.2 x 10^9/L", "WBC", 6.2, "x 10^9/L"},
                 // references and their unit before the value
                 {"Sodium 135 - 145 mmol/L 141", "Sodium", 141.0, "mmol/L"},
                 {"Potassium < 5.1 mmol/L 5.6 H", "Potassium", 5.6, "mmol/L"},
                 // flags against the value, a normal mark in the flag column
                 {"Glucose * 107 mg/dL 70 - 140", "Glucose", 107.0, "mg/dL"},
                 {"Glucose 109* mg/dL 70 - 140", "Glucose", 109.0, "mg/dL"},
                 {"Haemoglobin *122 g/L 130 - 175", "Haemoglobin", 122.0, "g/L"},
                 {"Hemoglobin 13.1 N g/dL 12.0 - 16.0", "Hemoglobin", 13.1, "g/dL"},
                 // names that hold a unit, a time or an abbreviation's points; units of several words
                 {"Neutrophils % 58.2 % 40 - 70", "Neutrophils %", 58.2, "%"},
                 {"Glucose 2 hr 7.8 mmol/L < 7.8", "Glucose 2 hr", 7.8, "mmol/L"},
                 {"V.S.G. 15 mm/hr 0 - 20", "V.S.G.", 15.0, "mm/hr"},
                 {"VHS 12 mm/1\u00aa hora at\u00e9 15", "VHS", 12.0, "mm/1\u00aa hora"},
                 // numbers in the digits of Arabic script, with their decimal and group separators
                 {"Urea \u0627\u0644\u064a\u0648\u0631\u064a\u0627 \u0665\u066b\u0664 mmol/L \u0662\u066b\u0665 - \u0667\u066b\u0661",
                  "Urea \u0627\u0644\u064a\u0648\u0631\u064a\u0627", 5.4, "mmol/L"},
                 {"Ferritin \u0661\u066c\u0662\u0665\u0660 ng/mL \u0663\u0660 - \u0664\u0660\u0660", "Ferritin", 1250.0, "ng/mL"},
                 {"HbA1c \u06f6.\u06f8 % \u06f4 - \u06f6", "HbA1c", 6.8, "%"},
             }) {
            QTest::newRow(line) << QString::fromUtf8(line) << QString::fromUtf8(name) << value << QString::fromUtf8(unit);
        }
    }

    // Expects exactly one candidate per line. "Sodium 140, Potassium 4.1" therefore fixes that the
    // first result of a line is given and the second isn't.
    void resultsKeepTheirValue()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(double, value);
        QFETCH(QString, unit);
        ExtractedPDFText extracted;
        extracted.text = line;
        const Candidates actual = OCRScanParser::extractMarkers(extracted);
        // QCOMPARE leaves the function when it fails, so first() below isn't reached with an empty
        // list.
        QCOMPARE(actual.size(), 1);
        QCOMPARE(actual.first().name, name);
        // For doubles QCOMPARE allows a tiny relative difference, so a value worked out from a
        // power of ten needn't match the literal to the last bit. The expected 0.0 of the
        // eosinophils row has no such slack.
        QCOMPARE(actual.first().numericValue, value);
        QCOMPARE(actual.first().unit, unit);
    }

    // A number is read from its own line, whatever the other lines of its report write. Where its
    // separators allow two readings a thousandfold apart, a count of cells per volume is whole, the
    // line's reference range decides, else the plausible span of its analyte or unit; a number that
    // nothing on its line decides is marked for review. Digit groups apart by a printed mark (a
    // no-break or narrow no-break space, an apostrophe) are thousands; groups apart by plain blanks
    // are when the line says so (a count per volume, a range written so), else by the same rule.
    void numbersReadByTheirLine_data()
    {
        // The text is a small report of several lines, which lets a row show that the neighbours'
        // style of writing has no influence on a line.
        QTest::addColumn<QString>("text");
        // One entry for each candidate in line order. A line that gives no value has no entry, so
        // the list can be shorter than the report.
        QTest::addColumn<QList<double>>("values");
        // Runs parallel to `values`: entry n says whether value n is expected to be marked for
        // review.
        QTest::addColumn<QList<bool>>("marked");
        // The same outline, a separator before three digits, goes both ways in one report: "1,025"
        // and "1.020" are fractions beside a range of 1.005 to 1.030, while "250.000" is 250000
        // beside 150.000 to 450.000.
        QTest::newRow("decimal-comma report")
            << QStringLiteral("Emoglobina 14,1 g/dL 13,0 - 17,0\nEmatocrito 42,3 % 40,0 - 52,0\nGlicemia 92 mg/dL 70 - 110\n"
                              "Creatinina 0,91 mg/dL 0,67 - 1,17\nPeso specifico 1,025 1,005 - 1,030\n"
                              "Peso specifico 1.020 1.005 - 1.030\nPiastrine 250.000 /mm3 150.000 - 450.000")
            << QList<double>{14.1, 42.3, 92, 0.91, 1.025, 1.02, 250000}
            << QList<bool>{false, false, false, false, false, false, false};
        // "4,500 1,800-7,700" has a range, but one as open as the value: 4.5 fits 1.8 to 7.7 just
        // as 4500 fits 1800 to 7700, so the grouping reading is given and marked. For ferritin
        // neither reading lies within 30 to 400, yet 1100 is less than three times the top while
        // 1.1 is under a twentieth of the bottom, so 1100 goes unmarked.
        QTest::newRow("a report with one stray decimal comma")
            << QStringLiteral("Hemoglobin 13,5 g/dL 13.0-17.7\nPlatelets 250,000 /uL 150,000-450,000\n"
                              "Absolute Neutrophils 4,500 1,800-7,700\nSpecific Gravity 1.015 1.005-1.030\n"
                              "Ferritin 1,100 H 30-400 ng/mL\nUrine Creatinine 1,050 mg/L")
            << QList<double>{13.5, 250000, 4500, 1.015, 1100, 1050}
            << QList<bool>{false, false, true, false, false, true};
        // An undecided point is read as a decimal point, 1.25 and marked, whereas an undecided
        // comma, as in "1,050 mg/L" above, is read as grouping. The comparison sign doesn't settle
        // anything.
        QTest::newRow("a point before three digits with no range")
            << QStringLiteral("Leucociti 7,5 10^3/uL\nAcido urico <1.250 mg/dL")
            << QList<double>{7.5, 1.25} << QList<bool>{false, true};
        // The same digits as in the row before, "<1.250 mg/dL", turn into 1250 without a mark. The
        // name alone makes the difference.
        QTest::newRow("the analyte's span decides where a point groups")
            << QStringLiteral("Leucociti 7,5 10^3/uL\nTrigliceridi <1.250 mg/dL")
            << QList<double>{7.5, 1250} << QList<bool>{false, false};
        // 1250 is about three times the top of 30 to 400 and 1.25 is far below its bottom. The
        // decimal commas of the three lines above must not pull the number towards a fraction or
        // cause a mark.
        QTest::newRow("the line's range decides")
            << QStringLiteral("Emoglobina 14,1 g/dL\nEmatocrito 42,3 %\nCreatinina 0,91 mg/dL\nFerritina 1.250 ng/mL 30 - 400")
            << QList<double>{14.1, 42.3, 0.91, 1250} << QList<bool>{false, false, false, false};
        // The specific gravity stays 1.025 although the next line groups thousands with commas,
        // and the platelets are 250000 although a point does the grouping there.
        QTest::newRow("the analyte's span decides, beside commas grouping thousands")
            << QStringLiteral("Hemoglobin 14,1 g/dL\nSpecific gravity 1,025\nWBC 4,500,000 /uL\nPlatelets 250.000 /mm3")
            << QList<double>{14.1, 1.025, 4500000, 250000} << QList<bool>{false, false, false, false};
        // "1,250 /uL" needs no range, as a count per volume is whole. In "1,234.5" the point after
        // the comma shows that the comma groups.
        QTest::newRow("grouping with a point fraction")
            << QStringLiteral("Hemoglobin 14,1 g/dL\nPlatelets 1,250 /uL\nFerritin 1,234.5 ng/mL")
            << QList<double>{14.1, 1250, 1234.5} << QList<bool>{false, false, false};
        // The comma after 92 ends a phrase and isn't part of the number, so it raises no doubt
        // about how to read it.
        QTest::newRow("the analyte's span decides without a decimal comma")
            << QStringLiteral("Specific gravity 1,025\nPlatelets 250.000 /mm3\nGlucose 92, fasting")
            << QList<double>{1.025, 250000, 92} << QList<bool>{false, false, false};
        // A range is written in one style: "0,270" and "0.450" tell how its other numbers read.
        QTest::newRow("the range's own decimals decide")
            << QStringLiteral("TSH 2,345 \u00b5UI/mL 0,270 a 4,200\nTSH 2.450 \u00b5UI/mL 0.450 - 4.500\n"
                              "Creatinina 1.100 mg/dL 0.700 - 1.300\nBilirrubina 1,250 mg/dL 0,200 - 1,200")
            << QList<double>{2.345, 2.45, 1.1, 1.25} << QList<bool>{false, false, false, false};
        // These are counts per volume, and yet fractions: "milhões" and "mil" in the unit carry
        // the multiplier, so 4,850 is 4.85 million and not 4850 million. The rule that such counts
        // are whole must not reach units like these.
        QTest::newRow("thousands and millions per volume in Portuguese")
            << QStringLiteral("Hem\u00e1cias 4,850 milh\u00f5es/mm\u00b3 4,500 a 5,900\nLeuc\u00f3citos 7,350 mil/mm\u00b3")
            << QList<double>{4.85, 7.35} << QList<bool>{false, false};
        // Both commas are read as decimals. For "1,250 mL/min" the reading isn't certain enough
        // and 1.25 is marked, whereas 1.2 for "1,200 mU/L" is given without a mark.
        QTest::newRow("a unit's span alone keeps a reading near its end marked")
            << QStringLiteral("Depuraci\u00f3n de creatinina 1,250 mL/min\nTSH 1,200 mU/L")
            << QList<double>{1.25, 1.2} << QList<bool>{true, false};
        // A lakh group and ordinary thousands may stand in one report: 1,50,000 is 150000, and
        // 7,500 beside a range of 4,000 to 10,000 is 7500.
        QTest::newRow("lakh grouping")
            << QStringLiteral("Platelet Count 1,50,000 /cumm 1,50,000 - 4,10,000\n"
                              "Total Leucocyte Count 7,500 /cumm 4,000-10,000\nHemoglobin 13.2 g/dL")
            << QList<double>{150000, 7500, 13.2} << QList<bool>{false, false, false};
        // One line reads the same beside decimal commas and beside commas grouping thousands.
        for (const auto &[others, value] : std::initializer_list<std::pair<const char *, double>>{
                 {"Emoglobina 14,1 g/dL 13,0 - 17,0\nCreatinina 0,91 mg/dL", 14.1},
                 {"Platelets 250,000 /uL 150,000-450,000\nWBC 6,800 /uL", 250000}}) {
            // section() takes the first line of `others`, so the list expects one value for it and
            // then 1.2. TSH has to read alike after "14,1" and after "250,000".
            QTest::addRow("the unit's span decides, beside %s", others)
                << QString::fromUtf8(others).section(QLatin1Char('\n'), 0, 0) + QStringLiteral("\nTSH 1,200 mU/L")
                << QList<double>{value, 1.2} << QList<bool>{false, false};
            // The counterpart with an undecided number: 1050 with a mark, whichever style the line
            // before it uses.
            QTest::addRow("nothing decides, beside %s", others)
                << QString::fromUtf8(others).section(QLatin1Char('\n'), 0, 0) + QStringLiteral("\nCreatinine, urine 1,050 mg/L")
                << QList<double>{value, 1050} << QList<bool>{false, true};
        }
        // Digit groups apart by blanks, no-break spaces, narrow no-break spaces and apostrophes.
        QTest::newRow("blanks, a count per volume")
            << QStringLiteral("Plaquettes 250 000 /mm3 150 000 - 400 000\nLeucocytes 6 800 /mm3 4 000 - 10 000\n"
                              "Hématies 4 520 000 /mm3")
            << QList<double>{250000, 6800, 4520000} << QList<bool>{false, false, false};
        // Four numbers in a row have to be paired up: "250 000 150 000 - 400 000" is 250000 with a
        // range of 150000 to 400000. The sodium line looks similar, but 140 and 135 must not be
        // joined to 140135.
        QTest::newRow("blanks, the range after the value before the unit")
            << QStringLiteral("Plaquettes 250 000 150 000 - 400 000 /mm3\nSodium 140 135 - 145 mmol/L")
            << QList<double>{250000, 140} << QList<bool>{false, false};
        QTest::newRow("blanks, the range or the unit's span decides")
            << QStringLiteral("Ferritine 1 250 \u00b5g/L 20 - 300\nSodium 140 138 mmol/L\nFerritine 4 150 \u00b5g/L 20 - 300")
            << QList<double>{1250, 140, 4} << QList<bool>{false, false, false};
        // The first line of the row above without its range. The groups are still joined to 1250,
        // but now with a mark.
        QTest::newRow("blanks, nothing decides")
            << QStringLiteral("Ferritine 1 250 \u00b5g/L") << QList<double>{1250} << QList<bool>{true};
        // Here the ferritin line without a range goes unmarked, since a no-break space, unlike a
        // plain blank, is a printed sign of grouping. "/mL" shows that the volume may be another
        // one than mm³.
        QTest::newRow("no-break and narrow no-break spaces")
            << QStringLiteral("Ferritine 1\u00a0250 \u00b5g/L\nPlaquettes 312\u202f000 /mm\u00b3\nLeucocytes urinaires 12\u202f000 /mL")
            << QList<double>{1250, 312000, 12000} << QList<bool>{false, false, false};
        // Both the straight apostrophe and U+2019 group thousands, and a point after them starts
        // the fraction, so "1'320.5" is 1320.5.
        QTest::newRow("apostrophes and right single quotes")
            << QStringLiteral("Thrombozyten 250'000 /\u00b5l 150'000 - 400'000\nFerritin 1\u2019250 \u00b5g/l 30 - 400\n"
                              "NT-proBNP 1'320.5 ng/l")
            << QList<double>{250000, 1250, 1320.5} << QList<bool>{false, false, false};
        // Four lines and two values: "6'8" and "12'34" lack a group of three digits after the
        // mark, so their lines give nothing rather than a guess. In "5 4 mmol/L" the blank simply
        // separates two numbers and the first one is the value.
        QTest::newRow("a mark that groups no thousands gives no value")
            << QStringLiteral("Leukozyten 6'8 G/l\nGlucose 5 4 mmol/L\nFerritin 12'34 \u00b5g/l\nTSH 1,85 mU/l")
            << QList<double>{5, 1.85} << QList<bool>{false, false};
    }

    // Splits the candidates into two parallel lists. The values are compared first, so a missing
    // or surplus candidate is reported there before the marks are looked at.
    void numbersReadByTheirLine()
    {
        QFETCH(QString, text);
        QFETCH(QList<double>, values);
        QFETCH(QList<bool>, marked);
        ExtractedPDFText extracted;
        extracted.text = text;
        QList<double> actual;
        QList<bool> actualMarks;
        for (const OCRMarkerCandidate &candidate : OCRScanParser::extractMarkers(extracted)) {
            actual.append(candidate.numericValue);
            actualMarks.append(candidate.needsReview);
        }
        QCOMPARE(actual, values);
        QCOMPARE(actualMarks, marked);
    }

    // Why a value is marked for review: a number its line leaves open, a unit or a name that
    // recognition damaged. A clean line is not marked.
    void reviewReasons_data()
    {
        // The lines below cover the three reasons, "number", "unit" and "name", and beside the
        // damaged forms stand clean ones that look much like them.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("clean") << QStringLiteral("Creatinine 88 umol/L 60 - 110") << QString();
        // The digit 1 stands where the letter l belongs. The unit is still recognised as a unit,
        // and the candidate is given with a mark instead of being dropped.
        QTest::newRow("a one read for an l in a unit") << QStringLiteral("Sodium 133 mmo1/L 135-145") << QStringLiteral("unit");
        // Letters outside the Latin script are no damage in themselves: name and unit are both
        // Arabic here.
        QTest::newRow("a unit in Arabic script is clean")
            << QStringLiteral("\u0627\u0644\u062c\u0644\u0648\u0643\u0648\u0632 98 \u0645\u0644\u063a/\u062f\u0644 70 - 100") << QString();
        // A unit that opens with a slash is complete, as in a count per field. Compare "mg/"
        // below, which ends with the slash and has lost its second half.
        QTest::newRow("a count per microscope field is clean") << QStringLiteral("Leucocitos 6 /campo 0 - 5") << QString();
        QTest::newRow("a number nothing on its line decides") << QStringLiteral("Creatinine, urine 1,050 mg/L") << QStringLiteral("number");
        QTest::newRow("a volume no unit has") << QStringLiteral("Platelets 250 K/GL 150 - 400") << QStringLiteral("unit");
        QTest::newRow("a unit cut after its slash") << QStringLiteral("Creatinine 88 mg/ 60 - 110") << QStringLiteral("unit");
        // The question mark stands in the place of the exponent 2 of "1.73m2", a form that
        // resultsKeepTheirValue reads as a whole unit.
        QTest::newRow("a unit with a character no unit has")
            << QStringLiteral("eGFR 90 mL/min/1.73m? > 60") << QStringLiteral("unit");
        // "10 9/L" is 10⁹/L with the raised 9 fallen apart from its base. The 9 must not count as
        // a further result, as the test expects exactly one candidate.
        QTest::newRow("a power of ten that lost its superscript, cut apart")
            << QStringLiteral("White Cell Count 6.5 x 10 9/L (4.0 - 11.0)") << QStringLiteral("unit");
        // Here 10³ has become the plain number 103. It must be seen as the damaged start of the
        // unit, not as three more digits of the count, which would make 262103.
        QTest::newRow("a power of ten that lost its superscript after a count")
            << QStringLiteral("Plaquetas 262 103/\u00b5L 150 - 450") << QStringLiteral("unit");
        QTest::newRow("a power of ten whose exponent came out as a percent sign")
            << QStringLiteral("Leukocytes 8.2 x10%/uL 4.0 - 11.0") << QStringLiteral("unit");
        QTest::newRow("... as an asterisk") << QStringLiteral("Platelets 220 x10*/uL 150 - 400") << QStringLiteral("unit");
        QTest::newRow("a power of ten written with an asterisk is clean")
            << QStringLiteral("Leukocytes 6.3 10*9/L 4.0 - 11.0") << QString();
        // The symbol at the start makes the name doubtful, although the value and the unit on the
        // line are intact.
        QTest::newRow("a name opening with a symbol")
            << QStringLiteral("@Emperature Celsius 36.8 \u00b0C 36.0 - 37.5") << QStringLiteral("name");
    }

    // Checks only that there is one candidate and why it is marked; the value isn't compared here.
    void reviewReasons()
    {
        QFETCH(QString, line);
        QFETCH(QString, reason);
        ExtractedPDFText extracted;
        extracted.text = line;
        const Candidates candidates = OCRScanParser::extractMarkers(extracted);
        QCOMPARE(candidates.size(), 1);
        // A null QString equals an empty one, so the clean rows, which expect QString(), match
        // whichever of the two the parser leaves.
        QCOMPARE(candidates.constFirst().reviewReason, reason);
        // The mark and its reason must agree in both directions: no mark without a reason and no
        // reason without a mark.
        QCOMPARE(candidates.constFirst().needsReview, !reason.isEmpty());
    }

    // The development part of the labelled corpus: every line of its reports gives the result it
    // holds, with its name and unit, or no value. The reports are read whole, as documents are.
    // The held-out part is a measure (bench_line_parser prints its scores), never a test: a line
    // asserted here would be one the parser was fitted to.
    void labelledCorpus_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("row");
        // The chosen documents are gathered first, so that their absence can be reported before a
        // row is added.
        QList<linecorpus::Document> documents;
        for (const auto &document : linecorpus::load(QStringLiteral(ORVU_FIXTURES_DIR "/intake/lines"))) {
            // Documents of other parts are passed over at this point, which keeps the held-out
            // lines out of the test.
            if (document.split == QLatin1StringView("dev"))
                documents.append(document);
        }
        // Without this check a moved or empty fixture directory would leave the table without
        // rows. The message names the directory that was searched.
        QVERIFY2(!documents.isEmpty(), "no development part in " ORVU_FIXTURES_DIR "/intake/lines");
        for (const auto &document : documents) {
            for (int row = 0; row < document.rows.size(); ++row) {
                // The tag holds part, layout, line number in the fixture file and the first 60
                // characters, so a failure can be looked up in the file directly.
                QTest::addRow("%s/%s:%d %s", qPrintable(document.split), qPrintable(document.layout),
                              document.rows.at(row).fileLine, qPrintable(document.rows.at(row).line.left(60)))
                    << document.path << row;
            }
        }
    }

    // A row carries just a path and an index, since a line is judged as part of its whole
    // document. The index is used for the labels and for the parser's answers alike, so both lists
    // must have the same order and length.
    void labelledCorpus()
    {
        QFETCH(QString, document);
        QFETCH(int, row);
        // Each report is read once.
        static QHash<QString, std::pair<linecorpus::Document, QList<std::optional<OCRMarkerCandidate>>>> read;
        // A first row of a document loads the corpus again and keeps just the document with the
        // same path. The path comes from the _data slot, which loaded the same directory, so a
        // match is expected.
        if (!read.contains(document)) {
            for (const auto &loaded : linecorpus::load(QStringLiteral(ORVU_FIXTURES_DIR "/intake/lines"))) {
                if (loaded.path == document)
                    read.insert(document, {loaded, linecorpus::read(loaded)});
            }
        }
        // value() returns a copy, and binding it to a const reference keeps that copy alive to the
        // end of the function. `expected` and `actual` below point into it.
        const auto &[doc, given] = read.value(document);
        const linecorpus::Row &expected = doc.rows.at(row);
        // An empty optional means that the parser gave no value for the line, which is the right
        // answer for lines labelled that way.
        const std::optional<OCRMarkerCandidate> &actual = given.at(row);
        linecorpus::verifyLabel(expected, actual);
    }

    // The number in each line makes the 500 lines distinct, so none is lost as a duplicate and the
    // limit of 400 is what shortens the list. The first line is "Marker B 1 mg/dL", as the letter
    // is counted from i = 1.
    void candidatesAreCappedInLineOrder()
    {
        ExtractedPDFText extracted;
        QStringList lines;
        for (int i = 1; i <= 500; ++i)
            lines << QStringLiteral("Marker %1 %2 mg/dL").arg(QChar(u'A' + i % 26)).arg(i);
        extracted.text = lines.join(QLatin1Char('\n'));
        const Candidates actual = OCRScanParser::extractMarkers(extracted);
        QCOMPARE(actual.size(), 400);
        QCOMPARE(actual.first().rawLine, lines.first());
        // Index 399 is the line made with i = 400, hence the value 400 below. Keeping the first
        // 400 lines, not some other choice of them, is what these checks fix.
        QCOMPARE(actual.last().rawLine, lines.at(399));
        QCOMPARE(actual.last().numericValue, 400.0);
    }

    // Rows expect either a date with the text it was read from, exactly as printed, or an invalid
    // date for none. The order of the search shows in them: lines with a word for collection, then
    // lines with a date label, then the whole text.
    void detectDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("date"); // invalid: none
        QTest::addColumn<QString>("dateText");

        // 15 can't be a month, so the day comes first without any hint about the language. The
        // time after the date belongs neither to the date nor to its text.
        QTest::newRow("keyword line day first")
            << QStringLiteral("Patient: J. Doe\nCollected: 15/03/2024 08:10") << utc(2024, 3, 15) << QStringLiteral("15/03/2024");
        // The line with the keyword wins although the other date comes earlier in the text.
        QTest::newRow("keyword line beats an earlier date")
            << QStringLiteral("Printed 2024-06-01\nCollected 2024-05-01") << utc(2024, 5, 1) << QStringLiteral("2024-05-01");
        QTest::newRow("keywords in capitals, month name")
            << QStringLiteral("COLLECTION DATE 15 mar 2024") << utc(2024, 3, 15) << QStringLiteral("15 mar 2024");
        QTest::newRow("month name first with comma")
            << QStringLiteral("Specimen date: March 15, 2024") << utc(2024, 3, 15) << QStringLiteral("March 15, 2024");
        // The kind of date decides, not its place: the year-first form is looked for before the
        // others, so the second date of the line is taken.
        QTest::newRow("year-first pattern tried first on a line")
            << QStringLiteral("Collected 15 Mar 2024 / 2024-03-16") << utc(2024, 3, 16) << QStringLiteral("2024-03-16");
        // 03/04/2024 may be 3 April or March 4. It isn't guessed; the search moves on to the next
        // line with a keyword.
        QTest::newRow("ambiguous keyword date, later keyword line")
            << QStringLiteral("Collected: 03/04/2024\nReport Date: 2024-05-01") << utc(2024, 5, 1) << QStringLiteral("2024-05-01");
        // With no other such line left, the search falls back to the whole text and finds the
        // printing date.
        QTest::newRow("ambiguous keyword date, then whole text")
            << QStringLiteral("Collected: 03/04/2024\nPrinted on 2024-06-01") << utc(2024, 6, 1) << QStringLiteral("2024-06-01");
        // In the whole text a pattern gets one try. Its first match, 03/04/2024, is ambiguous, so
        // the clear 15/03/2024 behind it isn't reached and there is no date.
        QTest::newRow("only the first match of a pattern in the whole text")
            << QStringLiteral("Visit 03/04/2024 and 15/03/2024") << QDateTime() << QString();
        // The year-first form needs two digits for month and day, so 2024-1-5 isn't read. That
        // ends the matter for this form only, and the day-first form still finds its date.
        QTest::newRow("unreadable year-first date, then day first")
            << QStringLiteral("Seen 2024-1-5, issued 15/03/2024") << utc(2024, 3, 15) << QStringLiteral("15/03/2024");
        QTest::newRow("two-digit year is no date")
            << QStringLiteral("Collected 15/03/24") << QDateTime() << QString();
        QTest::newRow("date label, hyphens")
            << QStringLiteral("Patient: A. Sample\nDate: 15-Jan-2024\nGlucose 5.4") << utc(2024, 1, 15)
            << QStringLiteral("15-Jan-2024");
        // A label line beats an earlier date without a label, even with a blank before the colon.
        // The points around the month name are part of the returned text.
        QTest::newRow("date label with a blank before the colon")
            << QStringLiteral("Visit 2023-02-01\nDate : 15.Jan.2024") << utc(2024, 1, 15) << QStringLiteral("15.Jan.2024");
        QTest::newRow("report generated, month first with hyphens")
            << QStringLiteral("Report generated Jan-15-2024 09:12") << utc(2024, 1, 15) << QStringLiteral("Jan-15-2024");
        QTest::newRow("reported") << QStringLiteral("Printed 2024-06-01\nReported: 15 Jan 2024") << utc(2024, 1, 15)
                                  << QStringLiteral("15 Jan 2024");
        QTest::newRow("registered") << QStringLiteral("Printed 2024-06-01\nRegistered on 2024-01-10") << utc(2024, 1, 10)
                                    << QStringLiteral("2024-01-10");
        // The birth date comes first and is clear, but its line is passed over in favour of the
        // recorded date.
        QTest::newRow("recorded date after the birth date")
            << QStringLiteral("Name: A. Sample\nDate of Birth: 24 May 1977\nRecorded Date: 15/11/2024")
            << utc(2024, 11, 15) << QStringLiteral("15/11/2024");
        QTest::newRow("birth date skipped in the whole text")
            << QStringLiteral("DOB 24 May 1977\nSeen 3 June 2024") << utc(2024, 6, 3) << QStringLiteral("3 June 2024");
        // When the birth date is the only one, the answer is no date at all.
        QTest::newRow("born, no other date") << QStringLiteral("Born 1977-05-24\nGlucose 5.4") << QDateTime() << QString();
        // A birth-date label rules out its whole line, even with a collection date on it. No
        // attempt is made to tell which date belongs to which label.
        QTest::newRow("D.O.B on a keyword line")
            << QStringLiteral("D.O.B 24-May-1977 Collected 15-Jan-2024") << QDateTime() << QString();
        QTest::newRow("birthdate in one word")
            << QStringLiteral("Birthdate: 1977-05-24\nVisit 2024-01-15") << utc(2024, 1, 15) << QStringLiteral("2024-01-15");
        // Both lines carry labels and clear dates. The word for collection ranks above the general
        // date label, whatever their order in the text.
        QTest::newRow("a keyword line beats an earlier date label")
            << QStringLiteral("Print Date: 20/06/2024\nCollected: 15/06/2024") << utc(2024, 6, 15) << QStringLiteral("15/06/2024");
        // "update:" ends in "date:", so the label has to be matched as a word of its own.
        QTest::newRow("update is no date label")
            << QStringLiteral("Last update: 2020-01-05\nCollected 2024-05-01") << utc(2024, 5, 1) << QStringLiteral("2024-05-01");
        // Report dates in the languages whose reports write the day first.
        QTest::newRow("Italian report, date after del")
            << QStringLiteral("LABORATORIO ANALISI\nReferto del 04/10/2022\nGlicemia 94 mg/dL") << utc(2022, 10, 4)
            << QStringLiteral("04/10/2022");
        // 05/10/2022 would be ambiguous after an English keyword. The Italian label settles that
        // the day comes first, giving 5 October.
        QTest::newRow("Italian report, Data referto")
            << QStringLiteral("Nato il 12/05/1968\nData referto 05/10/2022") << utc(2022, 10, 5) << QStringLiteral("05/10/2022");
        // Two labelled dates share a line, and the first, the date of collection, is taken.
        QTest::newRow("Italian report, Data prelievo before the report date")
            << QStringLiteral("Data di nascita 03/04/1968\nData prelievo 04/10/2022 Data referto 05/10/2022")
            << utc(2022, 10, 4) << QStringLiteral("04/10/2022");
        QTest::newRow("Italian report, Del alone")
            << QStringLiteral("Sig. A. Esempio\nDel 04/10/2022") << utc(2022, 10, 4) << QStringLiteral("04/10/2022");
        // The labels' line has no date, so the next line is searched and its first date, the one
        // under "Del", is used. The order number 22/04115 must not be taken for a date.
        QTest::newRow("Italian header, the dates on the line after their labels")
            << QStringLiteral("Richiesta n. 22/04115      Del            Data referto\n"
                              "                           04/10/2022     05/10/2022\nGlicemia 94 mg/dL")
            << utc(2022, 10, 4) << QStringLiteral("04/10/2022");
        // Blank lines between a label and its date are skipped.
        QTest::newRow("a label line, a blank line and the date")
            << QStringLiteral("Collection date\n\n2024-03-15 08:10") << utc(2024, 3, 15) << QStringLiteral("2024-03-15");
        // The step to the following line obeys the birth-date rule too: that line is refused, and
        // the whole text supplies the printing date.
        QTest::newRow("the line after a label holds a birth date")
            << QStringLiteral("Data referto\nNato il 03/04/1968\nPrinted 2024-06-01") << utc(2024, 6, 1)
            << QStringLiteral("2024-06-01");
        // The point after the day and the Austrian form of the month are both understood, and both
        // stay in the returned text.
        QTest::newRow("Austrian month name") << QStringLiteral("Probeneingang: 12. J\u00e4nner 2026") << utc(2026, 1, 12)
                                             << QStringLiteral("12. J\u00e4nner 2026");
        QTest::newRow("Belgian report in Dutch") << QStringLiteral("Geboortedatum 03/05/1980\nDatum afname 04/03/2026")
                                                 << utc(2026, 3, 4) << QStringLiteral("04/03/2026");
        // The blank before the colon is usual in French, and 05/02/2026 is 5 February because the
        // label is French.
        QTest::newRow("Quebec report") << QStringLiteral("Date de collecte : 05/02/2026 07:45") << utc(2026, 2, 5)
                                       << QStringLiteral("05/02/2026");
        QTest::newRow("Mexican report") << QStringLiteral("Fecha de toma de muestra: 03/02/2026") << utc(2026, 2, 3)
                                        << QStringLiteral("03/02/2026");
        QTest::newRow("Brazilian report") << QStringLiteral("Data de recebimento: 03/02/2026") << utc(2026, 2, 3)
                                          << QStringLiteral("03/02/2026");
        QTest::newRow("Italian report, month name")
            << QStringLiteral("Prelievo del 4 ottobre 2022") << utc(2022, 10, 4) << QStringLiteral("4 ottobre 2022");
        QTest::newRow("German report, date with points")
            << QStringLiteral("Geburtsdatum: 04.07.1975\nEingangsdatum: 03.02.2026") << utc(2026, 2, 3)
            << QStringLiteral("03.02.2026");
        QTest::newRow("German report, Datum label")
            << QStringLiteral("Labor Dr. Muster\nDatum: 03/02/2026") << utc(2026, 2, 3) << QStringLiteral("03/02/2026");
        QTest::newRow("German month name")
            << QStringLiteral("Befunddatum 12. Februar 2026") << utc(2026, 2, 12) << QStringLiteral("12. Februar 2026");
        // The birth date is labelled "Né(e) le" here. After "Date de prélèvement" the day comes
        // first, so 03/04/2026 is 3 April.
        QTest::newRow("French report")
            << QStringLiteral("N\u00e9(e) le : 03/05/1980\nDate de pr\u00e9l\u00e8vement : 03/04/2026 \u00e0 08h15")
            << utc(2026, 4, 3) << QStringLiteral("03/04/2026");
        QTest::newRow("Spanish report, birth date passed over")
            << QStringLiteral("Fecha de nacimiento: 03/04/1980\nFecha: 05/04/2026") << utc(2026, 4, 5)
            << QStringLiteral("05/04/2026");
        // The words "de" between day, month and year are skipped for the reading and kept in the
        // returned text.
        QTest::newRow("Spanish month name")
            << QStringLiteral("Fecha de toma de muestra: 12 de febrero de 2026") << utc(2026, 2, 12)
            << QStringLiteral("12 de febrero de 2026");
        QTest::newRow("Portuguese report")
            << QStringLiteral("Data da coleta: 03/04/2026") << utc(2026, 4, 3) << QStringLiteral("03/04/2026");
        // Points between the parts mean day first even without help from a label, so 03.04.2026 is
        // 3 April. The same digits with slashes stay unread in the next row.
        QTest::newRow("a label without its colon, date with points in the whole text")
            << QStringLiteral("Datum 03.04.2026") << utc(2026, 4, 3) << QStringLiteral("03.04.2026");
        QTest::newRow("English keyword keeps an ambiguous date unread")
            << QStringLiteral("Collected: 03/04/2024\nGlucose 5.4") << QDateTime() << QString();
        QTest::newRow("no date") << QStringLiteral("Glucose 5.4 mmol/L") << QDateTime() << QString();
        // Empty text is valid input and simply has no date.
        QTest::newRow("empty") << QString() << QDateTime() << QString();
    }

    void detectDate()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, date);
        QFETCH(QString, dateText);
        const auto found = OCRScanParser::detectDate(text);
        // An invalid date in the table means that nothing should be found, so this line covers
        // both kinds of row. The texts are compared only when there is a result to look into.
        QCOMPARE(found.has_value(), date.isValid());
        if (found) {
            QCOMPARE(found->first, date);
            QCOMPARE(found->second, dateText);
        }
    }

    void sourcePageNumber_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<qint64>("page"); // -1: none

        QTest::newRow("header") << QStringLiteral("--- SOURCE PAGE 3 ---") << qint64(3);
        // A plus sign before the number is accepted, as a usual integer conversion does.
        QTest::newRow("signed") << QStringLiteral("--- SOURCE PAGE +4 ---") << qint64(4);
        // Twenty nines exceed the largest qint64, 9223372036854775807, so that part fails to
        // convert and the next one, 7, is used. The closing dashes aren't needed.
        QTest::newRow("too large part skipped")
            << QStringLiteral("--- SOURCE PAGE 99999999999999999999 7") << qint64(7);
        QTest::newRow("no number") << QStringLiteral("--- SOURCE PAGE ---") << qint64(-1);
        // The opening dashes are required, so a sentence that mentions a source page doesn't
        // change the page.
        QTest::newRow("no prefix") << QStringLiteral("SOURCE PAGE 3") << qint64(-1);
        // U+0663 is an Arabic three. Page numbers take ASCII digits only, unlike the values of
        // results.
        QTest::newRow("other digits") << QStringLiteral("--- SOURCE PAGE \u0663 ---") << qint64(-1);
    }

    void sourcePageNumber()
    {
        QFETCH(QString, line);
        QFETCH(qint64, page);
        const auto number = OCRScanParser::sourcePageNumber(line);
        // An empty answer is folded into -1, the table's sign for none.
        QCOMPARE(number.value_or(-1), page);
    }

    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("LF") << QStringLiteral("a\nb") << QStringList{"a", "b"};
        // CR and LF each end a line, so the pair leaves an empty one between them. Code that
        // counts lines has to allow for that.
        QTest::newRow("CR LF gives an empty line") << QStringLiteral("a\r\nb") << QStringList{"a", "", "b"};
        QTest::newRow("NEL, LS, PS, VT, FF")
            << QStringLiteral("a\u0085b\u2028c\u2029d\ve\ff") << QStringList{"a", "b", "c", "d", "e", "f"};
        // A break at the very end opens one more line, which is empty; it isn't swallowed.
        QTest::newRow("trailing break") << QStringLiteral("a\n") << QStringList{"a", ""};
    }

    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(OCRScanParser::splitLines(text), lines);
    }

    void makeScanCopiesTheExtraction()
    {
        // The two pages differ in origin, the second being recognised, so the scan has to carry
        // the page list through to the confidence of its markers.
        ExtractedPDFText extracted;
        extracted.text = ExtractedPDFText::pageHeader(1) + QStringLiteral("Report date: 2024-03-15\nGlucose 5.4 mmol/L")
                         + ExtractedPDFText::pageHeader(2) + QStringLiteral("Sodium 140 mmol/L");
        extracted.usedOCRPages = {2};
        extracted.truncated = true;
        // A time with seconds, passed in from outside, makes it visible if makeScan rounds it or
        // reads the clock itself.
        const QDateTime now = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);

        const LocalOCRScan scan = OCRScanParser::makeScan(extracted, now);
        QCOMPARE(scan.scannedAt, now);
        QCOMPARE(scan.reportDate, std::optional<QDateTime>(utc(2024, 3, 15)));
        QCOMPARE(scan.reportDateText, QStringLiteral("2024-03-15"));
        QCOMPARE(scan.usedOCRPages, extracted.usedOCRPages);
        QCOMPARE(scan.truncated, true);
        QCOMPARE(scan.extractedText, extracted.text);
        // Two markers from three lines of content: the line with the report date holds numbers but
        // must not become a marker.
        QCOMPARE(scan.markers.size(), 2);
        QCOMPARE(scan.markers.at(0).confidence, 0.9);
        QCOMPARE(scan.markers.at(1).sourcePage, 2);
        QCOMPARE(scan.markers.at(1).confidence, 0.72);

        // What the library stores reads back equal.
        QCOMPARE(LocalOCRScan::fromJson(json::parseObject(json::writeCompact(scan.toJson()))), scan);
    }

    // A visit summary exported as text: its vital signs name their unit in words, and its blood
    // pressure, two numbers, gives no value. The record is read as an imported text record is.
    void vitalSignsOfAVisitSummary()
    {
        // Takes the route of an imported text record through ReportDocumentProcessor, so the
        // extraction and the parser are tested together.
        const ExtractedPDFText extracted = ReportDocumentProcessor::extract(
            fixtures::read(QStringLiteral("vital-signs-record.txt")), HealthReportSourceKind::text, OCRProcessingMode::automatic);
        const LocalOCRScan scan = OCRScanParser::makeScan(extracted, QDateTime::currentDateTimeUtc());
        QCOMPARE(scan.reportDate, std::optional<QDateTime>(utc(2025, 4, 3)));
        QStringList read;
        for (const OCRMarkerCandidate &marker : scan.markers) {
            // An empty unit leaves a blank at the end, which trimmed() removes: "Heart Rate 72 "
            // becomes "Heart Rate 72".
            read.append(QStringLiteral("%1 %2 %3").arg(marker.name).arg(marker.numericValue).arg(marker.unit).trimmed());
            // All vital signs have to be read without doubt, and the message tells the reason if
            // one is marked.
            QVERIFY2(!marker.needsReview, qPrintable(marker.reviewReason));
        }
        // The parentheses keep the commas of the braced list from being taken as separators
        // between the macro's arguments.
        QCOMPARE(read, (QStringList{"Heart Rate 72", "Respiratory Rate 16", "Temperature 36.7 \u00b0C",
                                    "Oxygen Saturation 98 %"}));
    }

    // Text without results is no error: makeScan still returns a scan, with no date, an empty date
    // text and no markers. The clock may be used here, as scannedAt isn't compared.
    void makeScanWithoutDateOrMarkers()
    {
        ExtractedPDFText extracted;
        extracted.text = QStringLiteral("Nothing to see here");
        const LocalOCRScan scan = OCRScanParser::makeScan(extracted, QDateTime::currentDateTimeUtc());
        QVERIFY(!scan.reportDate);
        QVERIFY(scan.reportDateText.isEmpty());
        QVERIFY(scan.markers.isEmpty());
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it, as is done below; without that the slots' meta-object code would be missing when the program
// is linked.
ORVU_TEST_MAIN_WITH_FOREIGN_LOCALE(OCRScanParserTest)

#include "tst_ocrscanparser.moc"
