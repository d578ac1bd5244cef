// Feeds arbitrary bytes to the data-sheet readers: delimited text, JSON and XLSX workbooks.
// The first byte picks the format; the rest is the file. Seeds: the small sheets of
// tests/fixtures/sheets, each behind its format byte (fuzz/make_seeds.py); dictionary:
// fuzz/sheet_import.dict. Workbooks are ZIP archives, which mutation rarely keeps intact: the
// XML inside them is fuzzed by fuzz_xlsx_parts.
//   build/fuzz/fuzz/fuzz_sheet_import -max_total_time=60 -rss_limit_mb=4096 -dict=fuzz/sheet_import.dict <work dir> <seed dir>
#include "intake/HealthDataSheetImporter.h"

#include "model/TextRules.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const char *names[] = {"sheet.csv", "sheet.tsv", "sheet.json", "sheet.xlsx"};
    const char *name = names[data[0] % 4];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    try {
        checkValues(HealthDataSheetImporter::parse(bytes, QString::fromLatin1(name)));
    } catch (const HealthDataSheetImportError &) {
    }

    switch (data[0] % 4) {
    case 0:
    case 1:
        try {
            checkTable(HealthDataSheetImporter::parseDelimitedText(HealthDataSheetImporter::decodeText(bytes),
                                                                   data[0] % 4 ? QLatin1Char('\t') : QLatin1Char(',')));
        } catch (const HealthDataSheetImportError &) {
        }
        break;
    case 3:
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
