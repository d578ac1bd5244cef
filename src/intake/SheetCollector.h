#pragma once

#include "HealthDataSheetImporterPeople.h"
#include "SheetDelimitedText.h"
#include "SheetScanner.h"
#include "SheetWorkbook.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// A file's sheets read together. Internal to the data-sheet importer.
namespace orvu::HealthDataSheetImporter {

// Collects the values of a file's sheets in order, up to the value cap: what it keeps is the
// first 20000 values in sheet, row and column order; the values past the cap are counted, so that
// the import can say how many it dropped. Only the first 50 sheets are scanned. A workbook's
// sheets come row by row as they are read, and only the header-search rows are kept; each is read
// to its end, so that a fault in a later sheet fails the import. Whose values the sheets hold is
// gathered over all of them, rows past the row cap included. A sheet whose values repeat an
// earlier sheet's (the same names, dates and numbers, half of its values or more) gives only its
// other values; one that repeats it whole is skipped, and the result says so. So is one whose
// names and numbers repeat an earlier sheet's row for row on other dates (a copy whose dates were
// typed again): the first sheet's dates are kept.
class SheetCollector : public workbook::Sink
{
public:
    // `workbook`: the file is a workbook, whose refusals and skipped sheets name their sheet.
    SheetCollector(ParsedHealthDataSheet &parsed, bool workbook) : m_parsed(parsed), m_workbook(workbook) {}

    bool anyRows() const { return m_anyRows; }

    // A sheet read whole (JSON), of which the reader dropped `rowsPastCap` rows; `unreadRows`,
    // when given, hands each of those rows to its callback.
    void scanSheet(const Sheet &sheet, qint64 rowsPastCap = 0,
                   const std::function<void(const std::function<void(const QStringList &)> &)> &unreadRows = {});
    // A delimited sheet, read row by row.
    void scanDelimited(const QString &text, delimited::Dialect dialect, QString name);

    void beginSheet(QString name) override;
    bool wantsTexts() const override { return m_scanner.has_value(); }
    void row(workbook::Row &&row) override;
    void skippedRow() override;
    void endSheet() override;

    // Once every sheet is read: reads the values' numbers in the file's style, and refuses a file
    // of several people's values, or one that gave no value, with the reason.
    void finish();

private:
    // A value as repeats are found: its name folded, its date and its number.
    struct ValueKey
    {
        QString name;
        qint64 msecs;
        bool dated;
        double number;
        bool operator==(const ValueKey &) const = default;
    };
    friend size_t qHash(const ValueKey &key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.name, key.msecs, key.dated, key.number);
    }
    static ValueKey keyOf(const SheetBiomarker &value);

    // What a sheet that gave no value says, for the refusal and the skipped sheets.
    struct SheetOutcome
    {
        QString name;
        scanning::Outcome outcome;
        std::optional<std::pair<QString, QString>> unreadDates;
    };

    // The earlier sheet whose names and values `values` repeat row for row, whatever their dates
    // (a copy, perhaps with its dates typed again), and how many of its rows are on other dates.
    struct Copy
    {
        qsizetype sheet;
        qint64 otherDates;
    };
    std::optional<Copy> copiedSheet(const QList<SheetBiomarker> &values) const;
    // Leaves out the values of `values` that repeat an earlier sheet's, when they are half of
    // them or more; gives the sheet they repeat, and how many of the sheet's rows gave only those.
    std::optional<std::pair<QString, qint64>> dropRepeats(QList<SheetBiomarker> &values);
    // Adds the kept values not yet in m_keptValues: only a later sheet asks for them, so a file
    // of one sheet never builds the index.
    void indexKeptValues();
    void addLeftOut(LeftOutReason reason, qint64 rows, const QString &otherSheet = {});
    std::optional<HealthDataSheetImportError> noValueRefusal() const;

    ParsedHealthDataSheet &m_parsed;
    bool m_workbook;
    QChar m_delimiter; // a delimited text's, which its refusals name
    columns::PeopleEvidence m_people;
    std::optional<scanning::SheetScanner> m_scanner; // the sheet being scanned, if it is
    bool m_anyRows = false;
    qint64 m_rowsPastCap = 0;
    qsizetype m_scannedSheets = 0;
    numbers::TypedCells m_typedCells;
    numbers::References m_references;
    scanning::LeftOutCounts m_leftOut{};
    QList<LeftOutRows> m_repeatedRows;
    QList<SheetOutcome> m_withoutValues;
    QList<QString> m_sheetNames;      // of the sheets that gave values, by index
    QList<qsizetype> m_sheetEnds;     // where each of those sheets' values end in the kept values
    QHash<ValueKey, int> m_keptValues; // each kept value's sheet, for the values indexed so far
    qsizetype m_indexedValues = 0;
};

} // namespace orvu::HealthDataSheetImporter
