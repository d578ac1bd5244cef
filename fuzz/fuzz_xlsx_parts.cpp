// Feeds workbook parts straight to the XLSX reader, past the ZIP layer that mutation cannot get
// through: the input is the workbook, its relationships, the shared strings and any number of
// worksheets, in that order, separated by the line "@@part@@". Seeds: the parts of the fixture
// workbooks (fuzz/make_seeds.py); dictionary: fuzz/xlsx_parts.dict.
//   build/fuzz/fuzz/fuzz_xlsx_parts -dict=fuzz/xlsx_parts.dict <work dir> <seed dir>
// Whatever comes in, the reader ends in a ReadError or gives rows within the limits asked for.
#include "intake/XlsxWorkbookReader.h"

#include <QHash>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace orvu::xlsx;

constexpr qsizetype maxSheets = 50;
constexpr qsizetype maxRows = 20000;
constexpr qint64 maxColumns = 200;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

QHash<QString, QByteArray> partsOf(const QByteArray &input)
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
    QHash<QString, QByteArray> parts;
    const char *fixed[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml"};
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i < 3)
            parts.insert(QString::fromLatin1(fixed[i]), pieces.at(i));
        else
            parts.insert(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i - 2), pieces.at(i));
    }
    return parts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    WorkbookReader reader(partsOf(input), 1 << 20, 4 << 20);
    try {
        const auto sharedStrings = reader.sharedStrings();
        const QList<WorksheetEntry> sheets = reader.worksheets(maxSheets);
        require(sheets.size() <= maxSheets);
        for (const WorksheetEntry &sheet : sheets) {
            require(!sheet.path.isEmpty() && !sheet.path.startsWith(QLatin1Char('/')));
            qsizetype rows = 0;
            bool wanted = true;
            // Cells for the first rows, then for every other row: both ways of reading a row.
            reader.readWorksheet(
                sheet.path, maxRows, maxColumns, [&] { return wanted = rows < 100 || rows % 2 == 0; },
                [&](const Row &row) {
                    require(++rows <= maxRows);
                    require(row.width >= 0 && row.width <= maxColumns);
                    require(wanted || row.cells.isEmpty());
                    for (const Cell &cell : row.cells) {
                        require(cell.column >= 1 && cell.column <= row.width);
                        if (sharedStrings)
                            WorkbookReader::cellText(cell, *sharedStrings);
                    }
                });
        }
    } catch (const ReadError &) {
    }
    require(reader.inflatedBytes() <= (4u << 20));
    return 0;
}
