// Feeds arbitrary bytes to the data-sheet readers: delimited text, JSON and XLSX workbooks.
// The first byte picks the format; the rest is the file. Workbooks come two ways: as the bytes
// of the archive (format 3), or (format 4) as their parts, which the target packs into a real
// archive, so that mutations reach the sheet XML past the ZIP layer: the workbook, its
// relationships, the shared strings and any number of worksheets, in that order, separated by
// the line "@@part@@" (as for fuzz_xlsx_parts). Seeds: the small sheets of tests/fixtures/sheets
// each behind its format byte, and the parts of the small workbooks (fuzz/make_seeds.py);
// dictionary: fuzz/sheet_import.dict.
//   build/fuzz/fuzz/fuzz_sheet_import -max_total_time=60 -rss_limit_mb=4096 -dict=fuzz/sheet_import.dict <work dir> <seed dir>
#include "intake/HealthDataSheetImporter.h"

#include "model/TextRules.h"

#include <zip.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

using namespace orvu;

void checkValues(const ParsedHealthDataSheet &parsed)
{
    if (parsed.biomarkers.isEmpty() || parsed.biomarkers.size() > HealthDataSheetImporter::maximumValues)
        __builtin_trap();
    for (const SheetBiomarker &value : parsed.biomarkers) {
        if (!value.hasNumericValue || !std::isfinite(value.numericValue) || value.name.isEmpty()
            || value.resultText.isEmpty() || value.sourceRow < 1 || !value.sourceColumn || *value.sourceColumn < 1)
            __builtin_trap();
    }
}

void checkTable(const HealthDataSheetImporter::RowTable &rows)
{
    if (rows.size() > HealthDataSheetImporter::maximumRows)
        __builtin_trap();
    for (const QStringList &row : rows) {
        for (const QString &cell : row) {
            if (text::exceeds(cell, HealthDataSheetImporter::maximumCellCharacters))
                __builtin_trap();
        }
    }
}

QList<QByteArray> partsOf(const QByteArray &input)
{
    static const QByteArray separator("\n@@part@@\n");
    QList<QByteArray> pieces;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = input.indexOf(separator, from);
        pieces.append(input.mid(from, at < 0 ? -1 : at - from));
        if (at < 0)
            break;
        from = at + separator.size();
    }
    return pieces;
}

// The parts packed as a workbook archive (stored, not compressed: packing stays cheap).
QByteArray workbookOf(const QByteArray &input)
{
    const QList<QByteArray> pieces = partsOf(input);
    QList<std::pair<QByteArray, QByteArray>> entries;
    entries.append(std::make_pair(QByteArray("[Content_Types].xml"),
                                  QByteArray("<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/"
                                             "package/2006/content-types\"/>")));
    const char *fixed[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml"};
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QByteArray name = i < 3 ? QByteArray(fixed[i]) : "xl/worksheets/sheet" + QByteArray::number(i - 2) + ".xml";
        entries.append(std::make_pair(name, pieces.at(i)));
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    if (!archive)
        std::abort();
    zip_source_keep(target);
    for (const auto &[name, content] : entries) {
        zip_source_t *source = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
            std::abort();
    }
    if (zip_close(archive) != 0)
        std::abort();
    QByteArray bytes;
    if (zip_source_open(target) == 0) {
        zip_source_seek(target, 0, SEEK_END);
        bytes.resize(qsizetype(zip_source_tell(target)));
        zip_source_seek(target, 0, SEEK_SET);
        zip_source_read(target, bytes.data(), zip_uint64_t(bytes.size()));
        zip_source_close(target);
    }
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const char *names[] = {"sheet.csv", "sheet.tsv", "sheet.json", "sheet.xlsx", "sheet.xlsx"};
    const int format = data[0] % 5;
    const char *name = names[format];
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (format == 4)
        bytes = workbookOf(bytes);

    try {
        checkValues(HealthDataSheetImporter::parse(bytes, QString::fromLatin1(name)));
    } catch (const HealthDataSheetImportError &) {
    }

    switch (format) {
    case 0:
    case 1:
        try {
            checkTable(HealthDataSheetImporter::parseDelimitedText(HealthDataSheetImporter::decodeText(bytes),
                                                                   format ? QLatin1Char('\t') : QLatin1Char(',')));
        } catch (const HealthDataSheetImportError &) {
        }
        break;
    case 3:
    case 4:
        try {
            for (const auto &sheet : HealthDataSheetImporter::workbookRows(bytes)) {
                checkTable(sheet.rows);
                for (const QStringList &row : sheet.rows) {
                    if (row.size() > HealthDataSheetImporter::maximumCellsPerRow)
                        __builtin_trap();
                }
            }
        } catch (const HealthDataSheetImportError &) {
        }
        break;
    default:
        break;
    }
    return 0;
}
