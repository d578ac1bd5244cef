/*
 * Checks the two exports that HealthExport makes from history points, an .xlsx workbook and a PNG
 * trend chart. The results are read back by independent means: openpyxl through a Python script,
 * unzip, pngcheck, the program's own sheet importer and QImage. Helpers build points, run a
 * program and capture its output, write bytes to a temporary folder and unpack single archive
 * parts. initTestCase() runs before the tests and sets the time zone and the Python path that
 * openpyxlView() relies on.
 */
#include "insights/HealthExport.h"

#include "intake/HealthDataSheetImporter.h"
#include "intake/MemoryZipArchive.h"
#include "model/DoubleText.h"
#include "model/Fmt.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <ctime>
#include <limits>

using namespace orvu;

namespace {

const QString kToolsDir = QStringLiteral(ORVU_FIXTURES_DIR "/../insights");

// 09:00 UTC is 21:00 or 22:00 in Auckland, the zone set in initTestCase(), so a default time keeps
// its calendar day there. A test that wants the day to change passes a later hour.
QDateTime at(int y, int m, int d, int h = 9, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

HistoryPoint point(const QString &marker, double value, const QString &unit, const QDateTime &date,
                   const QString &source = QStringLiteral("openai"), qint64 page = 1,
                   std::optional<qint64> column = std::nullopt)
{
    HistoryPoint p;
    p.reportID = QUuid::fromString(QStringLiteral("{0F0F0F0F-0000-4000-8000-000000000001}"));
    p.reportName = QStringLiteral("March labs");
    p.date = date;
    p.markerName = marker;
    p.value = value;
    // The result text is derived from the value, so both cells of a row agree and the importer
    // test can compare text and number alike.
    p.resultText = shortestDoubleText(value);
    p.unit = unit;
    p.sourceID = source;
    p.sourcePage = page;
    p.sourceColumn = column;
    return p;
}

// The exit code stays -1 unless the program ended by itself, so a check for 0 also covers a
// program that did not start, crashed or ran too long.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run result;
    // False when the program could not be started or is still running after 30 seconds. The result
    // then keeps its -1 and empty output, and the QProcess destructor kills a program that is
    // still running.
    if (!process.waitForFinished(30000))
        return result;
    // exitCode() means something just after a normal exit, so a crash is mapped to -1. The output
    // can be read after the end because QProcess buffers it while waiting.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The Debian interpreter carries python3-openpyxl; a python3 earlier on PATH may not.
QString pythonWithOpenpyxl()
{
    QStringList candidates{QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty())
        candidates << onPath;
    for (const QString &python : candidates) {
        // Importing the module is the real test: a path that does not exist gives -1 and an
        // interpreter without openpyxl a non-zero code, and both are passed over. If no candidate
        // is left the result is empty, and initTestCase() fails on that.
        if (run(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}).exitCode == 0)
            return python;
    }
    return {};
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // write() may fill no more than QFile's buffer. The file is closed, and so flushed, when it
    // goes out of scope, before the caller hands the path to another program. An empty path
    // reports a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QByteArray entry(const QByteArray &archiveBytes, const QString &path)
{
    MemoryZipArchive archive(archiveBytes);
    QByteArray out;
    const qint64 index = archive.indexOf(path);
    // A missing part and a failed read both give an empty array. Whoever compares two parts must
    // first check that they are not empty, since two failures would compare equal.
    if (index < 0 || archive.read(index, 1 << 24, out) != MemoryZipArchive::ReadStatus::ok)
        return {};
    return out;
}

// Gives the kind of HealthExportError that the call throws, or nullopt if it returns normally, so
// a missing error shows up as a failed comparison. Exceptions of other types are not caught here
// and end up with Qt Test.
template<typename Call>
std::optional<HealthExportError::Kind> failure(Call call)
{
    try {
        call();
    } catch (const HealthExportError &error) {
        return error.kind();
    }
    return std::nullopt;
}

// Colour distance to an expected colour, in 0–255 steps of the farthest channel.
int distance(QRgb pixel, const QColor &expected)
{
    // The largest difference counts, not the sum: being off by 2, 3 and 1 is a distance of 3,
    // which chartPixels() still accepts.
    return std::max({std::abs(qRed(pixel) - expected.red()), std::abs(qGreen(pixel) - expected.green()),
                     std::abs(qBlue(pixel) - expected.blue())});
}

// In 0–255 steps this is about 5, 115, 250.
const QColor kAccent = QColor::fromRgbF(0.02f, 0.45f, 0.98f);

// Pixel of a chart position given from the bottom-left corner.
QRgb chartPixel(const QImage &image, int x, int y)
{
    // QImage counts rows from the top. In a chart 940 high, y 170 is row 770. y has to be at least
    // 1, because 0 would give the row just below the image.
    return image.pixel(x, image.height() - y);
}

// Looks for a pixel darker than grey 200. The chart's grid lines are expected between 200 and 250,
// so they do not count as ink; the text does. QRect's bottom() and right() still belong to the
// area, hence the <= in the loops.
bool hasInk(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                return true;
    return false;
}

} // namespace

class HealthExportTest : public QObject
{
    Q_OBJECT

    QString python;
    // Lives as long as the test object and is then deleted with its files. Tests reuse
    // "export.xlsx", which is fine because opening for writing truncates the old content.
    QTemporaryDir dir;

    // A failed script prints its error output and leaves nothing useful to parse. The result is
    // then an empty object, so the caller's comparisons fail instead of this helper.
    QJsonObject openpyxlView(const QByteArray &workbook)
    {
        const QString path = writeFile(dir, QStringLiteral("export.xlsx"), workbook);
        const Run result = run(python, {kToolsDir + QStringLiteral("/read_workbook.py"), path});
        if (result.exitCode != 0)
            qWarning().noquote() << result.err;
        return QJsonDocument::fromJson(result.out).object();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A zone far from UTC, so that a calendar day in local time differs from the UTC day.
        qputenv("TZ", "Pacific/Auckland");
        // Makes the C library read the TZ just set. This has to happen before a test converts
        // dates to local time.
        tzset();
        python = pythonWithOpenpyxl();
        QVERIFY2(!python.isEmpty(), "python3 with openpyxl is needed (scripts/install-deps)");
        QVERIFY(dir.isValid());
    }

    void emptyInputHasNothingToExport()
    {
        // The title plays no part: an empty list is refused by both exports with the same kind of
        // error.
        QCOMPARE(failure([] { HealthExport::workbookData({}, QStringLiteral("t")); }),
                 HealthExportError::Kind::empty);
        QCOMPARE(failure([] { HealthExport::trendPNG({}, QStringLiteral("t")); }),
                 HealthExportError::Kind::empty);
        QCOMPARE(HealthExportError(HealthExportError::Kind::empty).message(),
                 QStringLiteral("There is no biomarker data to export yet."));
    }

    // openpyxl sees one sheet "Biomarkers" with a frozen header, the set widths, numbers as
    // numbers and every other text unchanged, however awkward.
    void workbookOpensInOpenpyxl_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<double>("value");
        QTest::newRow("markup characters") << QStringLiteral("A&B <x> \"q\" 'a'") << 5.0;
        QTest::newRow("already escaped") << QStringLiteral("Iron &amp; &lt;") << 0.1;
        // Characters outside the basic plane and a separate combining accent must come back as
        // they were, so the text may be neither cut between surrogates nor normalised. 1e-05, like
        // 1.5e16 below, is a number whose text may use an exponent.
        QTest::newRow("emoji and combining mark") << QStringLiteral("Vitamin D ☀️🧪 Cafe\u0301") << 1e-05;
        QTest::newRow("large value") << QStringLiteral("Platelets") << 1.5e16;
        QTest::newRow("negative value") << QStringLiteral("Base excess") << -2.25;
    }
    void workbookOpensInOpenpyxl()
    {
        QFETCH(QString, marker);
        QFETCH(double, value);
        // 23:30 UTC on 1 March is 2 March in Auckland: the local calendar day is written.
        QList<HistoryPoint> points{point(marker, value, QStringLiteral("µmol/L"), at(2024, 3, 1, 23, 30)),
                                   point(QStringLiteral("Glucose"), 92, QStringLiteral("mg/dL"), at(2024, 4, 9),
                                         QStringLiteral("sheet"), 14, 3)};
        const QJsonObject view = openpyxlView(HealthExport::workbookData(points, QStringLiteral("Labs")));
        // The sheet name is fixed; the title "Labs" passed above does not appear in it.
        QCOMPARE(view.value(u"sheets").toArray(), QJsonArray{QStringLiteral("Biomarkers")});
        QCOMPARE(view.value(u"frozen").toString(), QStringLiteral("A2"));

        const QJsonObject widths = view.value(u"widths").toObject();
        QCOMPARE(widths.value(u"A").toObject().value(u"width").toDouble(), 16.0);
        QCOMPARE(widths.value(u"B").toObject().value(u"width").toDouble(), 28.0);
        // Columns with one shared width are described by a single entry: C stands for columns 3 to
        // 7, that is C to G.
        const QJsonObject rest = widths.value(u"C").toObject();
        QCOMPARE(rest.value(u"width").toDouble(), 18.0);
        QCOMPARE(rest.value(u"min").toInt(), 3);
        QCOMPARE(rest.value(u"max").toInt(), 7);

        const QJsonArray rows = view.value(u"rows").toArray();
        // The header and the two points.
        QCOMPARE(rows.size(), 3);
        const QStringList header{QStringLiteral("Date"), QStringLiteral("Biomarker"), QStringLiteral("Result"),
                                 QStringLiteral("Numeric Value"), QStringLiteral("Unit"), QStringLiteral("Source"),
                                 QStringLiteral("Source Location")};
        for (int c = 0; c < 7; ++c) {
            const QJsonObject cell = rows[0].toArray()[c].toObject();
            QCOMPARE(cell.value(u"value").toString(), header[c]);
            QCOMPARE(cell.value(u"type").toString(), QStringLiteral("s")); // D1 too
        }
        const QJsonArray first = rows[1].toArray();
        QCOMPARE(first.size(), 7);
        QCOMPARE(first[0].toObject().value(u"value").toString(), QStringLiteral("2024-03-02"));
        QCOMPARE(first[1].toObject().value(u"value").toString(), marker);
        QCOMPARE(first[1].toObject().value(u"type").toString(), QStringLiteral("s"));
        // openpyxl reports "n" for a number and "s" for text. A value written as text would look
        // the same in a spreadsheet but could not be calculated with, so the type is checked as
        // well as the value.
        QCOMPARE(first[3].toObject().value(u"type").toString(), QStringLiteral("n"));
        QCOMPARE(first[3].toObject().value(u"value").toDouble(), value);
        QCOMPARE(first[4].toObject().value(u"value").toString(), QStringLiteral("µmol/L"));
        QCOMPARE(first[5].toObject().value(u"value").toString(), QStringLiteral("March labs"));
        QCOMPARE(first[6].toObject().value(u"value").toString(), QStringLiteral("Page 1"));
        const QJsonArray second = rows[2].toArray();
        // The second point stands in sheet row 3, because row 1 is the header. Its page 14 and
        // column 3 become "Row 14, Column C", as its source is a sheet.
        QCOMPARE(second[0].toObject().value(u"ref").toString(), QStringLiteral("A3"));
        QCOMPARE(second[6].toObject().value(u"value").toString(), QStringLiteral("Row 14, Column C"));
    }

    // A value marked for review is never a plain result in the workbook: its Source Location
    // cell carries the mark, as openpyxl reads it; the columns stay as they are.
    void markedValueKeepsItsMarkInTheWorkbook()
    {
        HistoryPoint marked = point(QStringLiteral("Platelets"), 250, QStringLiteral("K/GL"), at(2024, 5, 2), QStringLiteral("ocr"), 2);
        marked.resultText = QStringLiteral("250");
        marked.needsReview = true;
        const QList<HistoryPoint> points{point(QStringLiteral("Platelets"), 240, QStringLiteral("K/uL"), at(2024, 1, 2),
                                               QStringLiteral("ocr"), 1),
                                         marked};
        const QJsonArray rows = openpyxlView(HealthExport::workbookData(points, QString())).value(u"rows").toArray();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].toArray().size(), 7);
        // The first point is unmarked and must stay plain, so the mark belongs to one row and not
        // to the workbook.
        QCOMPARE(rows[1].toArray()[6].toObject().value(u"value").toString(), QStringLiteral("Page 1"));
        const QJsonArray second = rows[2].toArray();
        // Still seven cells: the mark is added to the existing location text and not to a column
        // of its own. The odd unit "K/GL" is passed on uncorrected.
        QCOMPARE(second.size(), 7);
        QCOMPARE(second[2].toObject().value(u"value").toString(), QStringLiteral("250"));
        QCOMPARE(second[4].toObject().value(u"value").toString(), QStringLiteral("K/GL"));
        QCOMPARE(second[6].toObject().value(u"value").toString(), QStringLiteral("Page 2 \u00B7 marked for review"));
    }

    // Characters XML 1.0 cannot carry are dropped, so the part stays well-formed; the rest of
    // the name survives.
    void forbiddenControlCharactersAreDropped()
    {
        // XML 1.0 allows just tab, line feed and carriage return below U+0020, which rules out
        // U+0001 and U+000B. U+FFFF is excluded too, and U+D800 is half of a surrogate pair
        // without its partner. One of them in the part would make a parser reject the whole sheet.
        const QString marker = QStringLiteral("Fer") + QChar(0x01) + QStringLiteral("ritin") + QChar(0x0B)
            + QChar(0xFFFF) + QChar(0xD800);
        const QJsonObject view = openpyxlView(HealthExport::workbookData(
            {point(marker, 40, QStringLiteral("ng/mL"), at(2024, 5, 1))}, QString()));
        QCOMPARE(view.value(u"rows").toArray()[1].toArray()[1].toObject().value(u"value").toString(),
                 QStringLiteral("Ferritin"));
    }

    // The five markup characters stand as entity references in the worksheet part, and an
    // ampersand that already starts an entity is escaped once more.
    void markupIsEscapedInThePart()
    {
        const QByteArray workbook = HealthExport::workbookData(
            {point(QStringLiteral("A&B <x> \"q\" 'a' &amp;"), 1, QString(), at(2024, 1, 1))}, QString());
        // The raw bytes are read here, since an XML parser such as the one behind openpyxl would
        // undo the escapes and hide how they were written.
        const QByteArray sheet = entry(workbook, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(sheet.contains("<t>A&amp;B &lt;x&gt; &quot;q&quot; &apos;a&apos; &amp;amp;</t>"));
        // A cell without a t attribute is a number, and 1 is written as "1.0". The header cell in
        // the same column needs t="inlineStr", or its text would be read as a number.
        QVERIFY(sheet.contains("<c r=\"D2\"><v>1.0</v></c>"));
        QVERIFY(sheet.contains("<c r=\"D1\" t=\"inlineStr\"><is><t>Numeric Value</t></is></c>"));
    }

    // unzip finds no error, and every part is stored, in the package order.
    void archiveIsSoundAndStored()
    {
        const QString path = writeFile(dir, QStringLiteral("check.xlsx"), HealthExport::workbookData(
            {point(QStringLiteral("HbA1c"), 5.6, QStringLiteral("%"), at(2024, 1, 1))}, QString()));
        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        QVERIFY2(!unzip.isEmpty(), "unzip is needed");
        // unzip -t unpacks each part in memory and compares its checksum.
        const Run test = run(unzip, {QStringLiteral("-t"), path});
        QVERIFY2(test.exitCode == 0, test.out.constData());
        QVERIFY(test.out.contains("No errors detected"));

        const Run listing = run(unzip, {QStringLiteral("-Z"), path});
        QCOMPARE(listing.exitCode, 0);
        QStringList names;
        for (const QByteArray &line : listing.out.split('\n')) {
            // A listing line has nine fields once its runs of blanks are collapsed: permissions,
            // version, system, size, type, method, date, time and name. Index 5 is thus the
            // method, "stor" for uncompressed. Heading and summary lines do not start with '-' and
            // are skipped. Were the layout not recognised, names would stay empty and the last
            // comparison would fail.
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 9 || !line.startsWith('-'))
                continue;
            QCOMPARE(fields[5], QByteArray("stor"));
            names << QString::fromUtf8(fields.last());
        }
        QCOMPARE(names, (QStringList{QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
                                     QStringLiteral("xl/workbook.xml"), QStringLiteral("xl/_rels/workbook.xml.rels"),
                                     QStringLiteral("xl/styles.xml"), QStringLiteral("xl/worksheets/sheet1.xml")}));
    }

    // Our own data-sheet importer reads the export back to the same markers, results and units.
    void importerReadsTheExportBack()
    {
        // The third point has an ampersand in its name and no unit, so the round trip also covers
        // unescaping and an empty cell.
        QList<HistoryPoint> points{point(QStringLiteral("Glucose"), 92, QStringLiteral("mg/dL"), at(2024, 1, 5)),
                                   point(QStringLiteral("HbA1c"), 5.7, QStringLiteral("%"), at(2024, 2, 6)),
                                   point(QStringLiteral("LDL & HDL ratio"), 2.25, QString(), at(2024, 3, 7),
                                         QStringLiteral("sheet"), 4, 27)};
        const ParsedHealthDataSheet parsed =
            HealthDataSheetImporter::parse(HealthExport::workbookData(points, QString()), QStringLiteral("export.xlsx"));
        // Checked before the loop, which uses the same index for both lists.
        QCOMPARE(parsed.biomarkers.size(), points.size());
        for (qsizetype i = 0; i < points.size(); ++i) {
            const SheetBiomarker &read = parsed.biomarkers[i];
            QCOMPARE(read.name, points[i].markerName);
            QCOMPARE(read.resultText, points[i].resultText);
            QVERIFY(read.hasNumericValue);
            QCOMPARE(read.numericValue, points[i].value);
            QCOMPARE(read.unit, points[i].unit);
            QCOMPARE(read.sourceSheet, QStringLiteral("Biomarkers"));
            // Rows count from 1 and the first holds the header, so the point at index 0 is in row
            // 2.
            QCOMPARE(read.sourceRow, i + 2);
        }
    }

    void sourceLocation_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<qint64>("page");
        // An optional column is carried as a plain number, with -1 for "none", which
        // sourceLocation() turns back into nullopt. The qint64(...) casts below are needed because
        // Qt Test wants the streamed type to match the column type exactly; a bare 14 would be an
        // int.
        QTest::addColumn<qint64>("column"); // -1: none
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("marked");
        QTest::newRow("sheet with column") << "sheet" << qint64(14) << qint64(3) << "Row 14, Column C" << false;
        // Letters carry over after 26: column 27 is 26 + 1, hence "AA".
        QTest::newRow("sheet column 27") << "sheet" << qint64(14) << qint64(27) << "Row 14, Column AA" << false;
        // Columns count from 1, so 0 has no letter and is treated like a missing column.
        QTest::newRow("sheet column 0") << "sheet" << qint64(14) << qint64(0) << "Row 14" << false;
        QTest::newRow("sheet without column") << "sheet" << qint64(14) << qint64(-1) << "Row 14" << false;
        QTest::newRow("local scan") << "ocr" << qint64(3) << qint64(-1) << "Page 3" << false;
        // The column 5 is ignored here: just a sheet has rows and columns, and other sources are
        // located by page.
        QTest::newRow("provider") << "claude" << qint64(2) << qint64(5) << "Page 2" << false;
        QTest::newRow("manual") << "manual" << qint64(0) << qint64(-1) << "Page 0" << false;
        QTest::newRow("local scan, marked for review") << "ocr" << qint64(3) << qint64(-1)
                                                        << "Page 3 \u00B7 marked for review" << true;
        QTest::newRow("sheet, marked for review") << "sheet" << qint64(7) << qint64(2)
                                                  << "Row 7, Column B \u00B7 marked for review" << true;
    }
    void sourceLocation()
    {
        QFETCH(QString, source);
        QFETCH(qint64, page);
        QFETCH(qint64, column);
        QFETCH(QString, expected);
        QFETCH(bool, marked);
        HistoryPoint p = point(QStringLiteral("x"), 1, QString(), at(2024, 1, 1), source, page,
                               column < 0 ? std::nullopt : std::optional<qint64>(column));
        p.needsReview = marked;
        QCOMPARE(HealthExport::sourceLocation(p), expected);
    }

    // A value with no number-cell form stays readable as text instead of spoiling the sheet.
    void nonFiniteValueIsText()
    {
        const QJsonObject view = openpyxlView(HealthExport::workbookData(
            {point(QStringLiteral("Ratio"), std::numeric_limits<double>::infinity(), QString(), at(2024, 1, 1))},
            QString()));
        // Row 1 is the point below the header, and cell 3 its "Numeric Value", which is a number
        // for finite values.
        const QJsonObject cell = view.value(u"rows").toArray()[1].toArray()[3].toObject();
        QCOMPARE(cell.value(u"type").toString(), QStringLiteral("s"));
        QCOMPARE(cell.value(u"value").toString(), QStringLiteral("inf"));
    }

    // The title names the export, not its content: only the ZIP time stamps could differ.
    void titleDoesNotChangeTheParts()
    {
        const QList<HistoryPoint> points{point(QStringLiteral("Iron"), 80, QStringLiteral("µg/dL"), at(2024, 1, 1))};
        const QByteArray one = HealthExport::workbookData(points, QStringLiteral("One"));
        const QByteArray two = HealthExport::workbookData(points, QStringLiteral("Two"));
        // The parts are compared unpacked, one by one. Whole archives may differ because the ZIP
        // format keeps a time stamp for each entry.
        for (const QString &part : {QStringLiteral("[Content_Types].xml"), QStringLiteral("xl/workbook.xml"),
                                    QStringLiteral("xl/worksheets/sheet1.xml")}) {
            QVERIFY(!entry(one, part).isEmpty());
            QCOMPARE(entry(one, part), entry(two, part));
        }
    }

    // pngcheck accepts the file: 1600 × 940, 8-bit RGBA.
    void pngPassesPngcheck()
    {
        const QByteArray png = HealthExport::trendPNG(
            {point(QStringLiteral("Glucose"), 92, QStringLiteral("mg/dL"), at(2024, 1, 5)),
             point(QStringLiteral("Glucose"), 101, QStringLiteral("mg/dL"), at(2024, 6, 5))},
            QStringLiteral("Glucose trend"));
        const QString pngcheck = QStandardPaths::findExecutable(QStringLiteral("pngcheck"));
        QVERIFY2(!pngcheck.isEmpty(), "pngcheck is needed (scripts/install-deps)");
        const Run check = run(pngcheck, {QStringLiteral("-v"), writeFile(dir, QStringLiteral("trend.png"), png)});
        QVERIFY2(check.exitCode == 0, check.out.constData());
        // Four channels of 8 bits are the 32 bits that pngcheck reports.
        QVERIFY2(check.out.contains("1600 x 940 image, 32-bit RGB+alpha, non-interlaced"), check.out.constData());
        QVERIFY(check.out.contains("No errors detected"));
    }

    // Pixels at places the layout fixes: the white background, the dots at the plot's corners,
    // a grid line, and text only where text was asked for.
    void chartPixels_data()
    {
        QTest::addColumn<QList<HistoryPoint>>("series");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<QPoint>>("dots"); // from the bottom-left corner
        const QString unit = QStringLiteral("mmol/L");
        // A lone point has no range in time or value, so both scales need a case that avoids
        // dividing by zero. It is expected at the lower left corner of the plot.
        QTest::newRow("single point") << QList<HistoryPoint>{point(QStringLiteral("K"), 4.2, unit, at(2024, 1, 1))}
                                      << QStringLiteral("Potassium") << QList<QPoint>{{150, 170}};
        // The points come newest first, but the January value 4.1 is expected on the left, so they
        // are sorted by date. The plot is 560 high from y 170. The range 0.5 is below 1 and counts
        // as 1, which puts 4.6 at 170 + 0.5 × 560 = 450, halfway up rather than at the top.
        QTest::newRow("newest first, range below 1")
            << QList<HistoryPoint>{point(QStringLiteral("K"), 4.6, unit, at(2024, 9, 1)),
                                   point(QStringLiteral("K"), 4.1, unit, at(2024, 1, 1))}
            << QStringLiteral("Potassium") << QList<QPoint>{{150, 170}, {1450, 450}};
        // January 2 lies midway in time, at x 150 + 1300 / 2 = 800, and the value 20 midway
        // between 10 and 30, at y 170 + 560 / 2 = 450. The value 30 reaches the top at 730.
        QTest::newRow("three points, empty title")
            << QList<HistoryPoint>{point(QStringLiteral("K"), 10, unit, at(2024, 1, 1)),
                                   point(QStringLiteral("K"), 30, unit, at(2024, 1, 3)),
                                   point(QStringLiteral("K"), 20, unit, at(2024, 1, 2))}
            << QString() << QList<QPoint>{{150, 170}, {800, 450}, {1450, 730}};
    }
    void chartPixels()
    {
        QFETCH(QList<HistoryPoint>, series);
        QFETCH(QString, title);
        QFETCH(QList<QPoint>, dots);
        QImage image;
        QVERIFY(image.loadFromData(HealthExport::trendPNG(series, title), "PNG"));
        QCOMPARE(image.size(), QSize(1600, 940));
        QVERIFY(image.hasAlphaChannel());
        // qRgb() has full opacity, so this compares the alpha value too: the background is painted
        // white and not left transparent.
        QCOMPARE(image.pixel(5, 5), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(1595, 935), qRgb(255, 255, 255));
        for (const QPoint &dot : dots)
            QVERIFY2(distance(chartPixel(image, dot.x(), dot.y()), kAccent) <= 3,
                     qPrintable(QStringLiteral("no dot at %1,%2").arg(dot.x()).arg(dot.y())));
        // A grid line at y 618, away from the line and the labels, grey on both rows it covers.
        const QRgb grid = chartPixel(image, 1000, 618);
        // Equal channels tell the grid's grey from the blue of the data line. The height 618 is
        // 170 + 0.8 × 560, four fifths up the plot.
        QVERIFY(qRed(grid) == qGreen(grid) && qGreen(grid) == qBlue(grid));
        QVERIFY(qGray(grid) < 250 && qGray(grid) > 200);
        // Title (baseline around y 820) only when given; the footer always.
        QCOMPARE(hasInk(image, QRect(88, 940 - 860, 400, 40)), !title.isEmpty());
        // QRect counts from the top, so a height y in the chart is written as 940 - y: this strip
        // covers heights 80 down to 61.
        QVERIFY(hasInk(image, QRect(88, 940 - 80, 600, 20)));
        QVERIFY(!hasInk(image, QRect(700, 940 - 160, 600, 40))); // between the dates
    }
};

// Unlike the guiless main of the evidence test, this one sets up a GUI application object, which
// Qt requires before fonts are used.
QTEST_MAIN(HealthExportTest)
#include "tst_healthexport.moc"
