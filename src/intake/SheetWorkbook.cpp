#include "SheetWorkbook.h"

#include "DecimalText.h"
#include "XlsxWorkbookReader.h"
#include "intake/HealthDataSheetImporter.h"

#include "model/TextRules.h"

#include <cmath>
#include <limits>
#include <optional>

namespace orvu::HealthDataSheetImporter::workbook {

namespace {

// How a workbook shows its cells: each style's number format and the workbook's date system.
struct CellDisplay
{
    QList<xlsx::NumberFormat> formats;
    bool date1904 = false;
};

// Whether the general format shows a stored number as its text stands: at most six digits, a
// point not last, no leading zero before another digit, no exponent.
bool showsAsStored(QStringView stored)
{
    qsizetype digits = 0;
    bool point = false;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored[i];
        if (c >= u'0' && c <= u'9') {
            if (c == u'0' && digits == 0 && i + 1 < stored.size() && stored[i + 1] != u'.')
                return false;
            ++digits;
        } else if (c == u'.' && !point && digits > 0 && i + 1 < stored.size()) {
            point = true;
        } else if (!(c == u'-' && i == 0)) {
            return false;
        }
    }
    return digits > 0 && digits <= 6 && !(point && stored.endsWith(u'0'));
}

// The row of a worksheet row whose cells the reader has limited to columns 1 to 200.
Row rowTexts(const xlsx::Row &row, const std::optional<QStringList> &sharedStrings, const CellDisplay &display)
{
    Row result;
    result.texts = QStringList(row.width);
    for (const xlsx::Cell &cell : row.cells) {
        const qsizetype column = qsizetype(cell.column - 1);
        QString &slot = result.texts[column];
        if (sharedStrings && cell.type == QLatin1StringView("s")) {
            // The table's texts are cut already (see read): keep the shared copy.
            if (const std::optional<QString> text = xlsx::WorkbookReader::cellText(cell, *sharedStrings)) {
                slot = *text;
                continue;
            }
        }
        if (cell.value && !cell.inlineString) {
            const QStringView stored = QStringView(*cell.value).trimmed();
            if (cell.type == QLatin1StringView("b") && (stored == u"1" || stored == u"0")) {
                slot = stored == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                continue;
            }
            if (cell.type.isEmpty() || cell.type == QLatin1StringView("n")) {
                const std::optional<double> read = decimal::read(stored);
                const double number = read.value_or(std::numeric_limits<double>::quiet_NaN());
                if (read && std::isfinite(number)) {
                    const xlsx::NumberFormat format =
                        cell.style < display.formats.size() ? display.formats.at(cell.style) : xlsx::NumberFormat();
                    const QString storedText = stored.size() == cell.value->size() ? *cell.value : stored.toString();
                    // The usual stored number is one the general format shows as it stands.
                    if (format.kind == xlsx::NumberFormat::Kind::general && showsAsStored(stored))
                        slot = storedText;
                    else
                        slot = xlsx::shownText(number, format, display.date1904);
                    if ((format.kind == xlsx::NumberFormat::Kind::date
                         || format.kind == xlsx::NumberFormat::Kind::dateTime)
                        && !slot.isEmpty() && slot.front().isDigit() && slot.size() >= 10 && slot.at(4) == u'-')
                        result.dateCells.append(column);
                    if (format.kind == xlsx::NumberFormat::Kind::general
                        || format.kind == xlsx::NumberFormat::Kind::fixed) {
                        if (result.numbers.isEmpty()) {
                            result.numbers = QList<double>(row.width, std::numeric_limits<double>::quiet_NaN());
                            result.stored = QStringList(row.width);
                        }
                        result.numbers[column] = number;
                        result.stored[column] = storedText;
                    }
                    continue;
                }
            }
        }
        std::optional<QString> text;
        if (sharedStrings)
            text = xlsx::WorkbookReader::cellText(cell, *sharedStrings);
        if (!text)
            text = cell.inlineString;
        if (!text)
            text = cell.value;
        slot = text::prefix(text.value_or(QString()), maximumCellCharacters);
    }
    return result;
}

} // namespace

void read(const QByteArray &data, Sink &sink)
{
    validateWorkbookArchive(data);
    try {
        xlsx::WorkbookReader reader(data, maximumEntryBytes, maximumArchiveBytes);
        std::optional<QStringList> sharedStrings = reader.sharedStrings();
        // Any number of cells may refer to one shared text: cut each text once, here, so that a
        // long one is neither measured again nor copied for every cell that shows it.
        if (sharedStrings) {
            for (QString &shared : *sharedStrings)
                shared = text::prefix(shared, maximumCellCharacters);
        }
        const QList<xlsx::WorksheetEntry> worksheets = reader.worksheets(maximumSheets);
        const CellDisplay display{reader.cellNumberFormats(), reader.usesDate1904()};
        for (qsizetype n = 0; n < worksheets.size(); ++n) {
            sink.beginSheet(worksheets.at(n).name.value_or(QStringLiteral("Sheet ") + QString::number(n + 1)));
            bool wanted = false;
            reader.readWorksheet(
                worksheets.at(n).path, maximumRows, maximumCellsPerRow, [&] { return wanted = sink.wantsTexts(); },
                [&](const xlsx::Row &row) {
                    if (wanted)
                        sink.row(rowTexts(row, sharedStrings, display));
                    else
                        sink.skippedRow();
                });
            sink.endSheet();
        }
    } catch (const xlsx::ReadError &error) {
        using Kind = HealthDataSheetImportError::Kind;
        switch (error.kind()) {
        case xlsx::ReadError::Kind::malformed:
            throw HealthDataSheetImportError(Kind::unreadable);
        case xlsx::ReadError::Kind::tooLarge:
            throw HealthDataSheetImportError(Kind::unpackedTooLarge);
        case xlsx::ReadError::Kind::tooManyRows:
        case xlsx::ReadError::Kind::tooManySheets:
            throw HealthDataSheetImportError(Kind::workbookLimit);
        }
        throw HealthDataSheetImportError(Kind::unreadable);
    }
}

} // namespace orvu::HealthDataSheetImporter::workbook
