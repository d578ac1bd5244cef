// Importing a lab-results sheet of 20000 rows and 10 columns, as an XLSX workbook and as CSV.
// Reports rows per second. The workbook is written in memory with libzip in the shape that
// spreadsheet programs save: shared strings for texts, numbers as stored values.
#include "intake/HealthDataSheetImporter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <zip.h>

#include <stdexcept>

namespace {

constexpr int rowCount = 20000;
const char *markers[] = {"Glucose", "Sodium", "Potassium", "Creatinine", "ALT", "HbA1c", "LDL", "TSH"};
const char *units[] = {"mg/dL", "mmol/L", "mmol/L", "\u00b5mol/L", "U/L", "%", "mg/dL", "mIU/L"};

QStringList headerRow()
{
    return {"Marker", "Result", "Unit", "Date", "Reference", "Flag", "Method", "Lab", "Comment", "Code"};
}

QStringList dataRow(int i)
{
    const int m = i % 8;
    return {QString::fromUtf8(markers[m]), QString::number(50 + (i % 900) / 10.0, 'f', 1), QString::fromUtf8(units[m]),
            QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')),
            QStringLiteral("10-99"), i % 7 == 0 ? QStringLiteral("H") : QString(), QStringLiteral("Photometry"),
            QStringLiteral("Main lab"), i % 5 == 0 ? QStringLiteral("repeat, \"confirmed\"") : QString(),
            QStringLiteral("C%1").arg(m)};
}

QByteArray csvSheet()
{
    QString text;
    auto quote = [](const QString &cell) {
        if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"')))
            return cell;
        QString quoted = cell;
        quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    };
    auto append = [&](const QStringList &row) {
        QStringList cells;
        for (const QString &cell : row)
            cells << quote(cell);
        text += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    append(headerRow());
    for (int i = 1; i < rowCount; ++i)
        append(dataRow(i));
    return text.toUtf8();
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString columnLetters(int column)
{
    QString letters;
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QByteArray xlsxSheet()
{
    QStringList shared;
    QHash<QString, int> sharedIndex;
    QString sheet = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                   "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
    auto appendRow = [&](int r, const QStringList &row) {
        sheet += QStringLiteral("<row r=\"%1\">").arg(r);
        for (int c = 0; c < row.size(); ++c) {
            const QString &cell = row.at(c);
            if (cell.isEmpty())
                continue;
            const QString ref = columnLetters(c + 1) + QString::number(r);
            bool isNumber = false;
            cell.toDouble(&isNumber);
            if (isNumber) {
                sheet += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, cell);
            } else {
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
    for (int i = 1; i < rowCount; ++i)
        appendRow(i + 1, dataRow(i));
    sheet += QStringLiteral("</sheetData></worksheet>");

    QString sst = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                 "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
    for (const QString &text : shared)
        sst += QStringLiteral("<si><t>%1</t></si>").arg(escaped(text));
    sst += QStringLiteral("</sst>");

    const QString rel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    const QList<std::pair<const char *, QByteArray>> parts{
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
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
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive)
        throw std::runtime_error("cannot create the workbook");
    zip_source_keep(target);
    for (const auto &[name, data] : parts) {
        zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        if (!source || zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("cannot add a part");
    }
    if (zip_close(archive) != 0) // compresses while the part buffers are still alive
        throw std::runtime_error("cannot write the workbook");

    QByteArray bytes;
    zip_stat_t stat;
    if (zip_source_stat(target, &stat) != 0 || zip_source_open(target) != 0)
        throw std::runtime_error("cannot read the workbook back");
    bytes.resize(qsizetype(stat.size));
    zip_source_read(target, bytes.data(), zip_uint64_t(bytes.size()));
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

void run(benchmark::State &state, const QByteArray &data, const QString &fileName)
{
    qsizetype values = 0;
    for (auto _ : state) {
        const auto parsed = orvu::HealthDataSheetImporter::parse(data, fileName);
        values = parsed.biomarkers.size();
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["rows/s"] = benchmark::Counter(rowCount, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["values"] = double(values);
    state.counters["file_bytes"] = double(data.size());
}

void BM_ImportXlsx(benchmark::State &state)
{
    static const QByteArray data = xlsxSheet();
    run(state, data, QStringLiteral("labs.xlsx"));
}

void BM_ImportCsv(benchmark::State &state)
{
    static const QByteArray data = csvSheet();
    run(state, data, QStringLiteral("labs.csv"));
}

} // namespace

BENCHMARK(BM_ImportXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
