#pragma once

#include "HealthDataSheetImporterPeople.h"
#include "SheetCells.h"
#include "SheetHeaders.h"
#include "SheetNumbers.h"
#include "SheetWorkbook.h"

#include "model/DataSheet.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <utility>

// Finding the values of one sheet. Internal to the data-sheet importer.
namespace orvu::HealthDataSheetImporter::scanning {

// What a sheet gave, once all its rows are in.
enum class Outcome {
    values,       // values (or only values past the value cap)
    noRows,       // no row with text
    noTable,      // no header row of either layout
    noValues,     // a header row, but no column under it holds a number
    noDateColumn, // numbers under a header, but no date column
    unreadDates,  // a dated sheet whose rows hold values, none of whose dates could be read
};

// The number of LeftOutReason cases.
inline constexpr std::size_t leftOutReasons = 9;
using LeftOutCounts = std::array<qint64, leftOutReasons>;

// Finds the values of one sheet row by row, as its rows come: the layout is decided once the
// header search rows are known (or the sheet ends before), and later rows are scanned as they
// arrive and not kept. Takes at most `limit` values; past that, values are only counted. What the
// rows show of the people they belong to goes to `people`, which may gather it over many sheets.
// Every data row that gives no value is counted with its reason.
class SheetScanner
{
public:
    enum class Layouts { longThenWide, wideOnly };

    SheetScanner(QString sheet, Layouts layouts, qsizetype limit, columns::PeopleEvidence &people);

    const QString &sheet() const { return m_sheet; }
    bool full() const { return m_values.size() >= m_limit; }
    qsizetype rowCount() const { return m_rows; }
    // The rows below the header row, once the sheet's layout is known.
    qint64 dataRowCount() const { return m_dataRows; }
    // The values found, taken or only counted (after finish()).
    qint64 foundCount() const { return m_foundAtFinish; }
    // Whether a header row of either layout was found.
    bool hasLayout() const;
    // Rows of a dated sheet left out for a date that could not be read.
    qint64 undatedRowCount() const { return m_leftOut[std::size_t(LeftOutReason::unreadDate)]; }
    // Rows that gave nothing because a cell of theirs was cut at the cell limit.
    qint64 overlongRowCount() const { return m_leftOut[std::size_t(LeftOutReason::overlongCell)]; }
    // The data rows that gave no value, by reason (after finish()).
    const LeftOutCounts &leftOut() const { return m_leftOut; }
    // What the sheet gave (after finish()).
    Outcome outcome() const { return m_outcome; }
    // A wide sheet's date column and one of its dates, when rows held values but no date could be
    // read (after finish()).
    const std::optional<std::pair<QString, QString>> &unreadDates() const { return m_unreadDates; }
    // The workbook number cells among the values taken.
    const numbers::TypedCells &typedCells() const { return m_typedCells; }
    // The reference range cells of the values read again in the sheet's style.
    const numbers::References &references() const { return m_references; }

    // A row of a workbook or a row table.
    void addRow(workbook::Row &&row);
    // A row as views of its cells, valid during the call only: copied while the layout is still
    // being decided, else scanned where it lies.
    void addRow(const QList<QStringView> &cells);
    // Counts a row whose texts were not read.
    void skipRow() { ++m_rows; }

    // Whether the rows past the reader's row cap are wanted: they are when a column may name
    // people.
    bool wantsUnreadRows() const { return !m_personColumns.isEmpty(); }
    // A row past the reader's row cap: its values are not read, but whose they are still counts.
    void unreadRow(cells::RowRef row);

    // The values of the sheet, once all its rows are in.
    QList<SheetBiomarker> finish();

private:
    struct PersonColumn
    {
        qsizetype column;
        int handle; // in m_people
    };

    // A value's, or a wide row's, date whose day and month could be swapped, or whose year is
    // written with two digits.
    struct AmbiguousDate
    {
        qsizetype firstValue;   // in m_values
        qsizetype storedValues; // kept from its row
        qint64 countedOnly;     // found in its row past the value cap
        QString date;
        bool shortYear = false;
    };

    // The values of a row whose date is a workbook's date cell.
    struct CellDate
    {
        qsizetype firstValue;
        qsizetype storedValues;
        QDate date;
    };

    // What a value column (or a long layout's marker) held: one whose cells are only yes/no
    // words, 0 and 1, and at least one word, is a flag and no measurement.
    struct FlagTally
    {
        bool yesOrNo = false;
        bool other = false;
        qint64 countedOnly = 0; // its values found past the value cap
        qint64 wordRows = 0;    // rows whose result was a yes/no word (long layout)

        bool isFlag() const { return yesOrNo && !other; }
        void note(QStringView cell, std::optional<double> number);
    };

    // SheetScanner.cpp: deciding the layout and finishing the sheet.
    void decide();
    void findPersonColumns(const QStringList &header);
    void prepareWideColumns(const QStringList &header);
    std::optional<int> fullYearsMiddle() const;
    void swapMisreadDateCells();
    void resolveAmbiguousDates();
    void keepTimesOnlyWhereWritten();
    void dropFlagColumns();
    template<typename Keep>
    void keepValues(Keep keep);
    void settleOutcome();

    // SheetScanRows.cpp: the rows.
    void scan(cells::RowRef row, qsizetype index, const QList<double> &typed, const QStringList &stored,
              bool dateCell);
    std::optional<LeftOutReason> scanLong(cells::RowRef row, qsizetype index, const QList<double> &typed,
                                          const QStringList &stored, bool dateCell);
    std::optional<LeftOutReason> scanWide(cells::RowRef row, qsizetype index, const QList<double> &typed,
                                          const QStringList &stored, bool dateCell);
    bool isPendingDate(QStringView cell, bool &shortYear);
    bool isSurveyRow(QStringView category);
    void noteCellDate(bool dateCell, qsizetype firstValue, const std::optional<QDateTime> &date);
    std::optional<QDateTime> readDate(QStringView cell);
    bool holdsWideValue(cells::RowRef row, const QList<double> &typed) const;
    LeftOutReason reasonForEmptyRow(cells::RowRef row, bool dated) const;
    void notePeople(cells::RowRef row);
    void noteDateOrder(QStringView date);
    // Keeps a value found in row `index`, column `column`; `final`: its number is read as it
    // stays; `reference` is its row's range.
    void take(SheetBiomarker &&value, qsizetype index, qsizetype column, const QList<double> &typed,
              const QStringList &stored, bool final, QStringView reference = {});

    QString m_sheet;
    Layouts m_layouts;
    qsizetype m_limit;
    columns::PeopleEvidence &m_people;
    bool m_decided = false;
    headers::Layout m_layout;
    QList<workbook::Row> m_pending; // the header search rows, until the layout is decided
    qsizetype m_rows = 0;
    qint64 m_dataRows = 0;
    qint64 m_countedOnly = 0; // values found past the value cap
    qint64 m_foundAtFinish = 0;
    Outcome m_outcome = Outcome::noRows;
    LeftOutCounts m_leftOut{};
    QStringList m_header;                                       // wide layout
    QList<std::optional<std::pair<QString, QString>>> m_columns; // wide layout: name and unit
    // A marker is known across rows and sheets by the hash of its name, white space collapsed.
    QList<size_t> m_columnKeys;                                 // wide layout: each name's hash
    QList<FlagTally> m_flags;                                   // wide layout, by column
    QHash<size_t, FlagTally> m_markerFlags; // long layout: markers with yes/no words, 0 or 1, by name hash
    QList<SheetBiomarker> m_values;
    cells::SharedTexts m_names; // long layout: the markers' names as written
    cells::SharedTexts m_units; // long layout: the units
    QList<PersonColumn> m_personColumns;
    bool m_observesRows = false; // a person column is told by the rows' values
    QList<columns::PeopleEvidence::Observation> m_observations; // the row being scanned
    // The date column's order.
    qint64 m_dayFirstDates = 0;
    qint64 m_monthFirstDates = 0;
    QList<AmbiguousDate> m_ambiguousDates;
    // The date column's dates written with two-digit years, by the order their numbers show.
    qint64 m_shortDayFirst = 0;
    qint64 m_shortMonthFirst = 0;
    qint64 m_shortYearTexts = 0;
    QList<CellDate> m_cellDates; // rows dated by a workbook's date cell
    QList<std::pair<QString, bool>> m_categories; // long layout: categories met, and whether survey
    // Whether a date of the sheet is written with a time of day other than midnight.
    bool m_timeOfDay = false;
    numbers::TypedCells m_typedCells;
    numbers::References m_references;
    numbers::Surroundings m_surroundings;
    QString m_undatedExample;
    std::optional<std::pair<QString, QString>> m_unreadDates;
};

} // namespace orvu::HealthDataSheetImporter::scanning
