// Importing a lab-results sheet of 20000 rows and 10 columns, as an XLSX workbook, CSV and TSV,
// a 3.8 MB observations export of a synthetic patient generator (CSV), and one person's
// continuous-glucose export of 20000 readings with their times (CSV).
// Reports rows per second. The workbook is written in memory with libzip in the shape that
// spreadsheet programs save: shared strings for texts, numbers as stored values.
//
// Also: a wide CSV of 20000 rows and 50 columns, and the small hostile workbooks of
// tests/fixtures/sheets (deep nesting, entity references, 50000 worksheets, a row of 16 million
// empty cells, 20000 x 200 numbers, an understated entry, one part read by many sheets). Each of
// these reports the outcome and the peak resident memory of one import, measured in a child
// process (peak_rss_MB for the child, import_MB for what the import added to it).
// Before the timings, the program prints how the importer reads the labelled corpus of sheets
// (tests/fixtures/sheets/labelled): values right, wrong, shown unmarked, marks and series held,
// per sheet and overall, for the development part and the held-out part.
//
// BM_AgainstPandas/<file> reads the one-person CSVs (the observations export and the glucose
// export) in interleaved rounds with pandas' read_csv: each round imports the file here, then has
// a Python child (Debian's python3-pandas) read the same bytes, and both are timed in CPU time.
// It reports the medians of both sides and their ratio (orvu_per_pandas below 1 is faster than
// pandas), and is skipped when /usr/bin/python3 cannot import pandas.
// Run on one core: taskset -c 2 build/default/bench/bench_sheet_import
#include "intake/HealthDataSheetImporter.h"

#include "SheetCorpus.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>

#include <zip.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

// The count includes the header line. The sheet generators start their data loops at 1, so each
// writes a header and 19999 data rows.
constexpr int rowCount = 20000;
// The marker names and the units below are parallel arrays: one index picks a marker and its unit.
// dataRow takes that index modulo 8, so the lengths of both arrays and that 8 have to change
// together.
const char *markers[] = {"Glucose", "Sodium", "Potassium", "Creatinine", "ALT", "HbA1c", "LDL", "TSH"};
const char *units[] = {"mg/dL", "mmol/L", "mmol/L", "\u00b5mol/L", "U/L", "%", "mg/dL", "mIU/L"};

// The order here is the order in which dataRow fills its ten cells. A column moved in one has to
// be moved in the other, or values land under the wrong heading.
QStringList headerRow()
{
    return {"Marker", "Result", "Unit", "Date", "Reference", "Flag", "Method", "Lab", "Comment", "Code"};
}

// Derives all the cells from i alone, so a sheet has the same rows on each run. For i = 35: m = 3
// gives Creatinine and C3, the result is 53.5, the date 2024-12-08, and the flag H and the quoted
// comment are both set because 35 divides by 7 and by 5. Days stop at 28, so each month has them.
QStringList dataRow(int i)
{
    const int m = i % 8;
    return {QString::fromUtf8(markers[m]), QString::number(50 + (i % 900) / 10.0, 'f', 1), QString::fromUtf8(units[m]),
            QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')),
            QStringLiteral("10-99"), i % 7 == 0 ? QStringLiteral("H") : QString(), QStringLiteral("Photometry"),
            QStringLiteral("Main lab"), i % 5 == 0 ? QStringLiteral("repeat, \"confirmed\"") : QString(),
            QStringLiteral("C%1").arg(m)};
}

// Builds the header and the data rows as text with CRLF line ends. The workbook is filled from the
// same headerRow and dataRow, so the CSV, TSV and XLSX timings are over the same cells.
QByteArray delimitedSheet(QChar delimiter)
{
    QString text;
    // Quotes a cell when it holds the delimiter or a quotation mark, and doubles the marks inside
    // it. The comment cell repeat, "confirmed" becomes "repeat, ""confirmed""", in the TSV too,
    // because of its quotation marks. Line breaks are not looked for, as dataRow produces none.
    auto quote = [delimiter](const QString &cell) {
        if (!cell.contains(delimiter) && !cell.contains(QLatin1Char('"')))
            return cell;
        QString quoted = cell;
        quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    };
    auto append = [&](const QStringList &row) {
        QStringList cells;
        for (const QString &cell : row)
            cells << quote(cell);
        text += cells.join(delimiter) + QStringLiteral("\r\n");
    };
    append(headerRow());
    for (int i = 1; i < rowCount; ++i)
        append(dataRow(i));
    return text.toUtf8();
}

// An observations export of a synthetic patient generator: 21697 rows of nine columns, 3.8 MB,
// one observation a row under a DATE column (read in the wide layout).
QByteArray syntheticExport()
{
    // Code, description and unit belong to one kind of observation. None of these texts holds a
    // comma, which lets the rows below be joined without quoting.
    struct Observation
    {
        const char *category, *code, *description, *unit;
        double base;
    };
    static const Observation kinds[] = {
        {"vital-signs", "8302-2", "Body Height", "cm", 170.0},
        {"vital-signs", "29463-7", "Body Weight", "kg", 72.0},
        {"vital-signs", "39156-5", "Body Mass Index", "kg/m2", 24.0},
        {"vital-signs", "8462-4", "Diastolic Blood Pressure", "mm[Hg]", 78.0},
        {"vital-signs", "8480-6", "Systolic Blood Pressure", "mm[Hg]", 122.0},
        {"laboratory", "2339-0", "Glucose [Mass/volume] in Blood", "mg/dL", 90.0},
        {"laboratory", "4548-4", "Hemoglobin A1c/Hemoglobin.total in Blood", "%", 5.4},
        {"laboratory", "2093-3", "Cholesterol [Mass/volume] in Serum or Plasma", "mg/dL", 180.0},
        {"laboratory", "18262-6", "Low Density Lipoprotein Cholesterol", "mg/dL", 100.0},
        {"laboratory", "2085-9", "Cholesterol in HDL [Mass/volume] in Serum or Plasma", "mg/dL", 55.0},
        {"laboratory", "2571-8", "Triglycerides", "mg/dL", 120.0},
        {"laboratory", "38483-4", "Creatinine", "mg/dL", 0.9},
    };
    // A fixed seed in place of the clock keeps the export from changing between runs of the same
    // program, so that their timings can be compared.
    quint32 seed = 20240611;
    // A linear congruential step whose unsigned 32-bit arithmetic wraps around by definition. Each
    // call advances the one shared seed, so an added or removed call shifts all the figures after
    // it.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Joins two 64-bit numbers into 32 hex digits and cuts them 8-4-4-4-12. The padding with zeros
    // matters: a small number would give fewer digits and the cuts would fall in the wrong places.
    auto uuid = [&] {
        QByteArray hex = QByteArray::number(quint64(next()) << 32 | next(), 16).rightJustified(16, '0')
            + QByteArray::number(quint64(next()) << 32 | next(), 16).rightJustified(16, '0');
        return hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' + hex.mid(20, 12);
    };
    QByteArray text = "DATE,PATIENT,ENCOUNTER,CATEGORY,CODE,DESCRIPTION,VALUE,UNITS,TYPE\n";
    const QByteArray patient = uuid();
    QByteArray encounter;
    QDateTime when(QDate(2012, 3, 4), QTime(9, 41, 7), Qt::UTC);
    // 21696 rows are 1808 encounters of 12 rows, and with the header the file has 21697 lines.
    for (int r = 0; r < 21696; ++r) {
        if (r % 12 == 0) {
            // An encounter lasts as many rows as there are kinds, so each one holds each kind
            // once, all under the same id and time. The next encounter follows 30 days and a
            // random part of a day later.
            encounter = uuid();
            when = when.addSecs(86400 * 30 + next() % 86400);
        }
        const Observation &kind = kinds[r % 12];
        // Scales the base by a factor from 0.9 up to just under 1.1. A glucose base of 90
        // therefore gives values from 81.0 to 99.0 after rounding to one decimal.
        const double value = kind.base * (0.9 + (next() % 2000) / 10000.0);
        text += when.toString(Qt::ISODate).toLatin1() + ',' + patient + ',' + encounter + ',' + kind.category + ','
            + kind.code + ',' + kind.description + ',' + QByteArray::number(value, 'f', 1) + ',' + kind.unit
            + ",numeric\n";
    }
    return text;
}

// The HTML escapes for <, >, & and the quotation mark are also predefined entities in XML, so the
// result can stand inside a shared string element.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Turns a column number counted from 1 into its spreadsheet letters. There is no digit for zero in
// this numbering, hence the n - 1 in both steps: 28 gives B from 27 % 26, then n becomes 27 / 26 =
// 1 and gives A, so AB. Zero gives an empty string.
QString columnLetters(int column)
{
    QString letters;
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

// Writes the worksheet XML first, collecting the shared texts on the way, then the table of those
// texts, and last zips all parts in memory. The table has to come after the rows, since it is
// complete only when the last row has been added. A libzip failure is thrown as a runtime_error.
QByteArray xlsxSheet()
{
    QStringList shared;
    QHash<QString, int> sharedIndex;
    QString sheet = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                   "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
    // Appends one row element. r is the row number as the spreadsheet counts it, from 1, and goes
    // into each cell reference.
    auto appendRow = [&](int r, const QStringList &row) {
        sheet += QStringLiteral("<row r=\"%1\">").arg(r);
        for (int c = 0; c < row.size(); ++c) {
            const QString &cell = row.at(c);
            // An empty cell is left out altogether. The cells after it keep their places because
            // each carries its own reference, such as G2.
            if (cell.isEmpty())
                continue;
            const QString ref = columnLetters(c + 1) + QString::number(r);
            bool isNumber = false;
            // Whether the text parses as a number decides how it is stored. Among the generated
            // cells that holds for the results; dates and ranges such as 10-99 do not parse and
            // become shared texts.
            cell.toDouble(&isNumber);
            if (isNumber) {
                sheet += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, cell);
            } else {
                // Looks up the text's position in the shared list and adds it on first sight. The
                // index must equal that position, so it is taken from the size before the append.
                // The ten header texts get 0 to 9, and Sodium in the first data row gets 10.
                int index = sharedIndex.value(cell, -1);
                if (index < 0) {
                    index = int(shared.size());
                    sharedIndex.insert(cell, index);
                    shared << cell;
                }
                sheet += QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(index);
            }
        }
        sheet += QStringLiteral("</row>");
    };
    appendRow(1, headerRow());
    // The header takes row 1, so data row i stands in sheet row i + 1 and the last one, 19999, in
    // row 20000.
    for (int i = 1; i < rowCount; ++i)
        appendRow(i + 1, dataRow(i));
    sheet += QStringLiteral("</sheetData></worksheet>");

    QString sst = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                 "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
    // Written in list order, because a cell refers to its text by position in this table.
    for (const QString &text : shared)
        sst += QStringLiteral("<si><t>%1</t></si>").arg(escaped(text));
    sst += QStringLiteral("</sst>");

    const QString rel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    // The parts refer to each other by path and id: _rels/.rels leads to the workbook, the
    // workbook names its sheet as rId1, and workbook.xml.rels resolves rId1 to the worksheet and
    // rId2 to the shared strings. Renaming a part means changing its path in the relationships and
    // in the content types as well.
    const QList<std::pair<const char *, QByteArray>> parts{
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>"},
        {"_rels/.rels",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"%1/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")
             .arg(rel).toUtf8()},
        {"xl/workbook.xml",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "xmlns:r=\"%1\"><sheets><sheet name=\"Labs\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
             .arg(rel).toUtf8()},
        {"xl/_rels/workbook.xml.rels",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"%1/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                        "<Relationship Id=\"rId2\" Type=\"%1/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>")
             .arg(rel).toUtf8()},
        {"xl/sharedStrings.xml", sst.toUtf8()},
        {"xl/worksheets/sheet1.xml", sheet.toUtf8()},
    };

    zip_error_t error;
    zip_error_init(&error);
    // A null buffer of length 0 gives libzip an in-memory target that grows as the archive is
    // written, so no temporary file is needed.
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive)
        throw std::runtime_error("cannot create the workbook");
    // The opened archive owns one reference to the target and gives it up in zip_close. This extra
    // reference keeps the written bytes reachable for reading back, and zip_source_free below
    // releases it.
    zip_source_keep(target);
    for (const auto &[name, data] : parts) {
        // With 0 as its last argument libzip neither copies nor frees the bytes. They stay the
        // property of the parts list, which must not change or go out of scope before zip_close.
        zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (!source || zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("cannot add a part");
    }
    if (zip_close(archive) != 0) // compresses while the part buffers are still alive
        throw std::runtime_error("cannot write the workbook");

    QByteArray bytes;
    zip_stat_t stat;
    // The size of the finished archive is known only after zip_close, so the buffer is sized from
    // this stat and then filled.
    if (zip_source_stat(target, &stat) != 0 || zip_source_open(target) != 0)
        throw std::runtime_error("cannot read the workbook back");
    bytes.resize(qsizetype(stat.size));
    zip_source_read(target, bytes.data(), zip_uint64_t(bytes.size()));
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

// One person's continuous-glucose export of 20000 readings, a reading every 5 minutes under a
// date-time column, beside the study's participant and record columns.
QByteArray glucoseExport()
{
    QByteArray text = "PtID,RecID,DeviceDtTm,Glucose\r\n";
    QDateTime when(QDate(2017, 3, 18), QTime(7, 55), Qt::UTC);
    // Record numbers run from 1 to 19999, which with the header makes 20000 lines.
    for (int r = 1; r < rowCount; ++r) {
        // The glucose value cycles between 70 and 219: for r = 25, 175 % 150 is 25 and the value
        // is 95.
        text += "204," + QByteArray::number(r) + ',' + when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1()
                + ',' + QByteArray::number(70 + (r * 7) % 150) + "\r\n";
        when = when.addSecs(300);
    }
    return text;
}

// One Date column and 49 marker columns make the 50. The unit stands in each heading, as in Marker
// 1 (mg/dL), and the cells below hold bare numbers.
QByteArray wideCsvSheet()
{
    QByteArray text = "Date";
    for (int c = 1; c < 50; ++c)
        text += ",Marker " + QByteArray::number(c) + " (mg/dL)";
    text += "\r\n";
    for (int r = 1; r < rowCount; ++r) {
        // Month and day are written without leading zeros, so row 12 has the date 2024-1-13.
        text += "2024-" + QByteArray::number(1 + r % 12) + "-" + QByteArray::number(1 + r % 28);
        for (int c = 1; c < 50; ++c)
            text += "," + QByteArray::number(50 + (r * c) % 900 / 10.0, 'f', 1);
        // Values run from 50.0 to 139.9. The remainder is taken before the division: r = 20 and c
        // = 49 give 980 % 900 = 80 and so 58.0.
        text += "\r\n";
    }
    return text;
}

// Throws when the file cannot be opened, since empty bytes would otherwise be measured as if they
// were the named workbook.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(ORVU_FIXTURES_DIR "/sheets/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing fixture ") + name);
    return file.readAll();
}

// On Linux ru_maxrss is the high-water mark of the process in kilobytes. It does not fall when
// memory is freed, which is why each import needs a process of its own to be measured.
long maxRssKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Peak resident memory of one import, from a child process so that each figure stands alone:
// the child's peak and how much the import added to what the child held before it.
std::pair<double, double> importMemory(const QByteArray &data, const QString &fileName)
{
    // The pipe carries two longs from the child back to this process: fds[1] is written by the
    // child, fds[0] read here.
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const long before = maxRssKilobytes();
        // A refused sheet has used memory too, so an import error is caught and the figures are
        // still reported.
        try {
            orvu::HealthDataSheetImporter::parse(data, fileName);
        } catch (const orvu::HealthDataSheetImportError &) {
        }
        // The second figure is the growth of the peak, not the total allocated: memory that fits
        // under the peak reached before the import does not show. A peak of 102400 KB after 40960
        // KB before comes back as 100 MB and 60 MB.
        const long figures[2] = {maxRssKilobytes(), maxRssKilobytes() - before};
        [[maybe_unused]] const auto written = write(fds[1], figures, sizeof figures);
        // Leaves without running exit handlers or flushing stdio buffers. The child has copies of
        // both from its parent, and a normal exit could print buffered output twice.
        _exit(0);
    }
    // The parent has to close its own copy of the write end. Otherwise the read below would wait
    // forever if the child ended without writing; as it is, read meets the end of the pipe and the
    // figures stay 0.
    close(fds[1]);
    long figures[2] = {0, 0};
    [[maybe_unused]] const auto got = read(fds[0], figures, sizeof figures);
    close(fds[0]);
    // Collects the ended child, which would otherwise remain as a zombie process for the rest of
    // the run.
    waitpid(child, nullptr, 0);
    return {figures[0] / 1024.0, figures[1] / 1024.0};
}

// Imports the sheet once more and puts the result into a word for the benchmark's label. Kinds of
// refusal not named in the switch are reported as "other error".
const char *outcome(const QByteArray &data, const QString &fileName)
{
    using Kind = orvu::HealthDataSheetImportError::Kind;
    try {
        orvu::HealthDataSheetImporter::parse(data, fileName);
        return "imported";
    } catch (const orvu::HealthDataSheetImportError &error) {
        switch (error.kind()) {
        case Kind::unreadable:
            return "unreadable";
        case Kind::workbookLimit:
            return "workbookLimit";
        case Kind::unpackedTooLarge:
            return "unpackedTooLarge";
        case Kind::noBiomarkerRows:
            return "noBiomarkerRows";
        case Kind::empty:
            return "empty";
        default:
            return "other error";
        }
    }
}

// Measures a sheet that the importer may refuse. Memory is taken first, then the timed passes, and
// the outcome comes from a further import after the loop, so it does not count towards the time.
void runOnce(benchmark::State &state, const QByteArray &data, const QString &fileName)
{
    // Memory first, from a child of this process as it is before any import.
    const auto [peak, added] = importMemory(data, fileName);
    for (auto _ : state) {
        // For a refused sheet the time measured is that of reaching the refusal.
        try {
            benchmark::DoNotOptimize(orvu::HealthDataSheetImporter::parse(data, fileName));
        } catch (const orvu::HealthDataSheetImportError &) {
        }
    }
    state.counters["peak_rss_MB"] = peak;
    state.counters["import_MB"] = added;
    state.counters["file_bytes"] = double(data.size());
    state.SetLabel(outcome(data, fileName));
}

// Measures a sheet that is expected to import: import errors are not caught here, unlike in
// runOnce. Each pass reads the same bytes, so the counts of the last pass stand for all.
void run(benchmark::State &state, const QByteArray &data, const QString &fileName)
{
    qsizetype values = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        const auto parsed = orvu::HealthDataSheetImporter::parse(data, fileName);
        values = parsed.biomarkers.size();
        rows = parsed.rowCount;
        benchmark::DoNotOptimize(parsed);
    }
    // The rate flag multiplies the rows of one pass by the number of passes and divides by the
    // measured time: 20000 rows in 10 passes over 0.5 s give 400000 rows/s.
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["values"] = double(values);
    state.counters["file_bytes"] = double(data.size());
}

void BM_ImportXlsx(benchmark::State &state)
{
    // Static, because the benchmark library may call this function several times while it looks
    // for a suitable number of passes. The sheet is built on the first call, outside the timed
    // loop.
    static const QByteArray data = xlsxSheet();
    run(state, data, QStringLiteral("labs.xlsx"));
}

void BM_ImportCsv(benchmark::State &state)
{
    static const QByteArray data = delimitedSheet(QLatin1Char(','));
    run(state, data, QStringLiteral("labs.csv"));
}

void BM_ImportTsv(benchmark::State &state)
{
    static const QByteArray data = delimitedSheet(QLatin1Char('\t'));
    run(state, data, QStringLiteral("labs.tsv"));
}

void BM_ImportSyntheticExport(benchmark::State &state)
{
    static const QByteArray data = syntheticExport();
    run(state, data, QStringLiteral("observations.csv"));
}

void BM_ImportGlucoseExport(benchmark::State &state)
{
    static const QByteArray data = glucoseExport();
    run(state, data, QStringLiteral("glucose.csv"));
}

// CPU time of all threads of this process. Time spent waiting for the Python child, and the
// child's own work, are not in it.
double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Takes the values by copy, so sorting leaves the caller's list as it was. Three values give the
// middle one, the four values 1, 2, 3 and 4 give 2.5, and an empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A Python child that reads a file with pandas' read_csv each time it is asked, and answers with
// the CPU milliseconds the read took (its own process time, so that this process's work is not
// counted).
class PandasReader
{
public:
    PandasReader()
    {
        // Pandas is imported before "ready" is printed and the file is in memory before the clock
        // starts, so an answer covers read_csv alone. The flushes are needed because Python
        // buffers output to a pipe, and the parent would wait for a line still held back.
        static const char *script = "import io, sys, time\n"
                                    "import pandas\n"
                                    "print('ready', flush=True)\n"
                                    "for line in sys.stdin:\n"
                                    "    path = line.rstrip('\\n')\n"
                                    "    with open(path, 'rb') as f:\n"
                                    "        data = f.read()\n"
                                    "    start = time.process_time()\n"
                                    "    pandas.read_csv(io.BytesIO(data), sep=',')\n"
                                    "    print((time.process_time() - start) * 1000, flush=True)\n";
        m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script)});
        // Any failed step leaves the reader not ready: Python does not start within 5 s, nothing
        // arrives within 30 s, or the first line is something else. When pandas cannot be
        // imported, the script ends before it prints "ready".
        m_ready = m_process.waitForStarted(5000) && m_process.waitForReadyRead(30000)
               && m_process.readLine().trimmed() == "ready";
    }
    // Closing the child's standard input ends its loop over the lines, so it normally exits by
    // itself. It is killed if it is still running after 5 s.
    ~PandasReader()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

    bool ready() const { return m_ready; }

    // Sends one path as a line and blocks until one line comes back, which keeps questions and
    // answers paired. Returns -1 when no output arrives for 60 s or the child has ended. Call it
    // only once ready() is true.
    double read(const QString &path)
    {
        m_process.write(path.toUtf8() + '\n');
        m_process.waitForBytesWritten(5000);
        // Output can arrive in pieces, so it waits for a whole line rather than for the first
        // bytes.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(60000))
                return -1;
        }
        return m_process.readLine().trimmed().toDouble();
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

// make generates the sheet, and name serves both as the file's name and as the name handed to the
// importer. The sheet is written to disk because the child opens it by path; the importer here
// gets the same bytes from memory.
void BM_AgainstPandas(benchmark::State &state, QByteArray (*make)(), const char *name)
{
    const QByteArray data = make();
    QTemporaryDir folder;
    const QString path = folder.path() + QLatin1Char('/') + QString::fromLatin1(name);
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        state.SkipWithError("cannot write the sheet");
        return;
    }
    // Closing flushes the buffered bytes, so the child finds the whole file.
    file.close();
    PandasReader pandas;
    if (!pandas.ready()) {
        state.SkipWithError("/usr/bin/python3 cannot import pandas (Debian's python3-pandas)");
        return;
    }
    // Each round: this importer once, then pandas once; the first round of each warms up.
    constexpr int rounds = 15;
    std::vector<double> ours;
    std::vector<double> theirs;
    // One pass of this loop holds all the rounds of both readers, so the time the library prints
    // for it is not the comparison. The counters set below are.
    for (auto _ : state) {
        ours.clear();
        theirs.clear();
        // Runs 16 rounds and drops round 0, which leaves 15 figures for each side. With an odd
        // number the median is a figure that was really measured.
        for (int round = 0; round <= rounds; ++round) {
            const double start = cpuMilliseconds();
            benchmark::DoNotOptimize(orvu::HealthDataSheetImporter::parse(data, QString::fromLatin1(name)));
            const double mine = cpuMilliseconds() - start;
            // Alternating the two readers lets a slow spell of the machine fall on both sides
            // rather than on one.
            const double other = pandas.read(path);
            if (other < 0) {
                state.SkipWithError("pandas did not answer");
                return;
            }
            if (round > 0) {
                ours.push_back(mine);
                theirs.push_back(other);
            }
        }
    }
    const double orvuMs = median(ours);
    const double pandasMs = median(theirs);
    state.counters["orvu_ms"] = orvuMs;
    state.counters["pandas_ms"] = pandasMs;
    // 20 ms here against 40 ms in pandas gives 0.5. The test avoids a division by zero.
    state.counters["orvu_per_pandas"] = pandasMs > 0 ? orvuMs / pandasMs : 0;
    state.counters["file_bytes"] = double(data.size());
}

void BM_ImportWideCsv(benchmark::State &state)
{
    static const QByteArray data = wideCsvSheet();
    runOnce(state, data, QStringLiteral("wide.csv"));
}

// A JSON export of `records` records: the first 19999 full lab rows (the most the importer
// turns into rows), then one-key records that it reads only for their keys. Three million give
// about 25 MB, just under the size limit.
QByteArray jsonSheet(int records)
{
    QByteArray json("[");
    // A one-key record such as {"v":0} takes 7 bytes and its comma one more, hence 8 a record. The
    // 2 million on top leave room for the longer full rows, so the buffer need not be copied while
    // it grows.
    json.reserve(qsizetype(records) * 8 + 2'000'000);
    for (int i = 0; i < records; ++i) {
        if (i > 0)
            json += ',';
        if (i < 19999) {
            const QStringList row = dataRow(i);
            // The result is written without quotes, as a JSON number. The markers, units and dates
            // hold no quotation marks or backslashes and need no escaping; the comment cell, which
            // does hold quotation marks, is not used here.
            json += "{\"marker\":\"" + row.at(0).toUtf8() + "\",\"value\":" + row.at(1).toUtf8() + ",\"unit\":\""
                    + row.at(2).toUtf8() + "\",\"date\":\"" + row.at(3).toUtf8() + "\"}";
        } else {
            json += "{\"v\":" + QByteArray::number(i % 10) + "}";
        }
    }
    json += ']';
    return json;
}

void BM_ImportJson(benchmark::State &state)
{
    // Of these 20000 records, 0 to 19998 are full rows and the last one is a one-key record.
    static const QByteArray data = jsonSheet(rowCount);
    run(state, data, QStringLiteral("labs.json"));
}

// Time and peak memory of the largest JSON sheet the importer takes.
void BM_ImportJsonRecords(benchmark::State &state)
{
    static const QByteArray data = jsonSheet(3'000'000);
    runOnce(state, data, QStringLiteral("export.json"));
    // Reads the import_MB counter that runOnce has just set, so it has to come after that call.
    // 100 MB added for a file of 25000000 bytes gives about 4.2.
    state.counters["peak_per_file_byte"] = state.counters["import_MB"] * 1048576.0 / double(data.size());
}

void BM_HostileWorkbook(benchmark::State &state, const char *name)
{
    // Not static, unlike the generated sheets: this function serves several workbooks, and a
    // static would keep the first one for all of them.
    const QByteArray data = fixture(name);
    runOnce(state, data, QString::fromLatin1(name));
}

} // namespace

BENCHMARK(BM_ImportXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportTsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportSyntheticExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportGlucoseExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWideCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportJsonRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

// --write-sheets=DIR writes the generated sheets to DIR and stops: bench/compare_sheet_readers.py
// reads the same files with pandas and openpyxl.
bool writeSheets(const QString &folder)
{
    // Uses the generators of the timed benchmarks, so the files hold the same content as the
    // sheets measured here.
    const QList<std::pair<QString, QByteArray>> files{
        {QStringLiteral("labs.csv"), delimitedSheet(QLatin1Char(','))},
        {QStringLiteral("labs.tsv"), delimitedSheet(QLatin1Char('\t'))},
        {QStringLiteral("observations.csv"), syntheticExport()},
        {QStringLiteral("glucose.csv"), glucoseExport()},
        {QStringLiteral("labs.xlsx"), xlsxSheet()},
    };
    for (const auto &[name, data] : files) {
        QFile file(folder + QLatin1Char('/') + name);
        // The folder has to exist already, as opening a file does not create it. The first failure
        // stops the writing, and files written before it stay.
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            return false;
    }
    return true;
}

// Prints one line of the score table. The column widths match those of the heading in
// printSheetCorpus, so a change to one needs the same change in the other.
void printScoreRow(const char *split, const QString &sheet, const orvu::linecorpus::Score &s)
{
    // Three held of four wanted reads 3/4. A dash tells a sheet that asks for none apart from one
    // where none were held.
    const auto held = [](int right, int wanted) {
        return wanted ? QStringLiteral("%1/%2").arg(right).arg(wanted) : QStringLiteral("-");
    };
    std::printf("%-8s %-30s %6d %6d %5d %6d %5d %6d %6d %7s %7s %6d\n", split, sheet.toUtf8().constData(), s.results,
                s.recalled, s.wrong, s.wrongUnmarked, s.doubtful, s.missed, s.marked,
                qPrintable(held(s.marksHeld, s.marksWanted)), qPrintable(held(s.seriesHeld, s.seriesWanted)),
                s.impossible);
}

// The labelled sheets' scores; with `misses`, every labelled cell of the development part read
// otherwise than labelled (the held-out part is only scored).
void printSheetCorpus(bool misses)
{
    using namespace orvu;
    std::printf("Labelled corpus of sheets (values: labelled cells with a right value; right: read so; wrongU: "
                "wrong numbers shown unmarked, \"?\" cells' values without a mark included; doubt: cells no "
                "reading of whose number is right; marks and series: held of wanted; imposs.: values shown "
                "unmarked that their analyte or unit never takes)\n");
    std::printf("%-8s %-30s %6s %6s %5s %6s %5s %6s %6s %7s %7s %6s\n", "part", "sheet", "values", "right", "wrong",
                "wrongU", "doubt", "missed", "marked", "marks", "series", "imposs.");
    for (const char *split : {"dev", "heldout"}) {
        linecorpus::Score part;
        // The whole corpus is loaded for each of the two parts, and sheets of the other part are
        // passed over.
        for (const sheetcorpus::Sheet &sheet : sheetcorpus::load(QStringLiteral(ORVU_FIXTURES_DIR "/sheets/labelled"))) {
            if (sheet.split != QLatin1StringView(split))
                continue;
            QString refusal;
            bool capitals = false;
            const auto given = sheetcorpus::read(sheet, &refusal, &capitals);
            linecorpus::Score score;
            for (qsizetype i = 0; i < sheet.rows.size(); ++i) {
                // Each row is scored before the filter below, so the table is the same with and
                // without the list of misses. Labels and readings are matched by index: given has
                // to hold an entry, possibly without a value, for each row.
                score.add(sheet.rows.at(i), given.at(i), capitals);
                const linecorpus::Row &row = sheet.rows.at(i);
                const auto &value = given.at(i);
                if (!misses || sheet.split != QLatin1StringView("dev") || !row.result)
                    continue;
                // A row labelled "?" is right when nothing was read or when the value carries the
                // marks its label asks for. Any other row needs a value with the labelled number
                // and the right series. Its marks are checked too, unless the label neither names
                // marks nor demands an unmarked value.
                const bool right = row.anyValue ? !value || linecorpus::marksHeld(row, *value)
                                                : value && linecorpus::sameValue(value->numericValue, row.value)
                                                      && ((row.marks.isEmpty() && !row.unmarked) || linecorpus::marksHeld(row, *value))
                                                      && linecorpus::seriesHeld(row, *value, capitals);
                if (!right)
                    std::printf("%s %s: label %s %s %s, read %s %s %s%s {%s}\n", qPrintable(sheet.fileName),
                                qPrintable(row.line), qPrintable(row.name),
                                qPrintable(row.anyValue ? QStringLiteral("?") : QString::number(row.value)),
                                qPrintable(row.unit), value ? qPrintable(value->name) : "-",
                                value ? qPrintable(QString::number(value->numericValue)) : "",
                                value ? qPrintable(value->unit) : "", value && value->needsReview ? " [marked]" : "",
                                value ? qPrintable(linecorpus::seriesName(*value, capitals)) : "");
            }
            if (!refusal.isEmpty())
                std::printf("%s: refused: %s\n", qPrintable(sheet.fileName), qPrintable(refusal));
            printScoreRow(split, sheet.fileName, score);
            // Sums the sheets into the closing line for the part.
            part.add(score);
        }
        printScoreRow(split, QStringLiteral("= all sheets"), part);
    }
    std::printf("\n");
    // Pushes the table out before the timings start, also when the output goes to a pipe or a
    // file, where it would otherwise wait in the buffer.
    std::fflush(stdout);
}

int main(int argc, char **argv)
{
    bool misses = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        // 15 is the length of "--write-sheets=", so what is left is the folder. The program ends
        // here, before any scoring or timing, with exit code 1 if a file could not be written.
        if (argument.startsWith("--write-sheets="))
            return writeSheets(QString::fromLocal8Bit(argument.mid(15))) ? 0 : 1;
        if (argument == "--misses") {
            misses = true;
            // Takes --misses out of the list, since the benchmark library does not know it and the
            // check further down would refuse it. The later arguments move one place left, and --i
            // makes the loop look at the one that has moved into this place.
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    printSheetCorpus(misses);
    // The pandas comparison runs its reader as a child process.
    QCoreApplication application(argc, argv);
    // These benchmarks must be registered before RunSpecifiedBenchmarks. One iteration is enough,
    // because it already holds all the rounds.
    benchmark::RegisterBenchmark("BM_AgainstPandas/observations.csv", BM_AgainstPandas, &syntheticExport,
                                 "observations.csv")
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_AgainstPandas/glucose.csv", BM_AgainstPandas, &glucoseExport, "glucose.csv")
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    for (const char *name : {"nested_value.xlsx", "nested_shared_text.xlsx", "nested_inline_text.xlsx",
                             "entity_references.xlsx", "entity_expansion.xlsx", "sheets_50000.xlsx",
                             "wide_empty_row.xlsx", "values_20000x200.xlsx", "bomb_understated.xlsx",
                             "bomb_shared_part.xlsx"}) {
        // Each workbook becomes a benchmark of its own, so --benchmark_filter can pick one by file
        // name. The name kept for the later call is a pointer to a string literal, which outlives
        // this loop.
        benchmark::RegisterBenchmark((std::string("BM_HostileWorkbook/") + name).c_str(), BM_HostileWorkbook, name)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    // Initialize removes the flags it knows from argv. Whatever remains is unknown to both the
    // library and this program, and it stops the run with exit code 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
