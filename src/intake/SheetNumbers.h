#pragma once

#include "NumberReader.h"

#include "model/DataSheet.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

// The numbers of a sheet's cells. Internal to the data-sheet importer.
namespace orvu::HealthDataSheetImporter::numbers {

// The number a result cell holds, as text: a sign, digits with points and commas, an exponent,
// after at most one comparison mark. What may follow it is a unit, a flag or a no-unit word (at
// most three of them: "5.6 mmol/L (H)", "95%", "5.1 NULL"); a digit after it makes the cell an
// identifier, a code or a range ("593aaa05-…", "8302-2", "5 - 10"), and words make it an answer
// ("5 or more times a week"): none for those.
std::optional<QStringView> numberTextIn(QStringView text);

// A cell's number as the ordinary reading gives it (DecimalText's one rule); none as above.
std::optional<double> numberIn(QStringView text);

// A workbook's number cell that gave a value: its sheet, 1-based row and column.
using TypedCell = std::pair<QString, std::pair<qint64, qint64>>;
using TypedCells = QSet<TypedCell>;

// The reference range cells of values read again in their sheet's style, by cell.
using References = QHash<TypedCell, QString>;

// What a sheet's values are read against, as a report line's number is (NumberReader.h): the
// analyte their name names, their unit, their row's reference range. A sheet repeats a few dozen
// names, units and ranges over its rows: each is looked up once.
class Surroundings
{
public:
    // The context a value is read again in, with its row's range.
    NumberReader::Context contextOf(const SheetBiomarker &value, QStringView reference);
    // A value read one way, or a workbook's typed number, is marked for review when no patient
    // has it: outside its analyte's or unit's plausible span, or ten times outside its row's range.
    void markImplausible(SheetBiomarker &value, QStringView reference);

private:
    struct Marker
    {
        QString name;
        QString unit;
        QString analyte; // display name, empty when unknown
        std::optional<ReportVocabulary::Span> span;
    };
    struct Reference
    {
        QString text;
        std::optional<NumberReader::Range> range;
    };
    const Marker &markerOf(const SheetBiomarker &value);

    QHash<size_t, Marker> m_markers;       // by the hash of name and unit
    QHash<size_t, Reference> m_references; // by the hash of the range's text
};

// The number a result cell holds as numberIn reads it, and whether it reads one way whatever the
// sheet's style (digits and at most one point that cannot group thousands): then its value is
// final as the cell is read.
std::optional<double> numberIn(QStringView text, bool &readsOneWay);

// Every other text cell of every sheet format follows one rule, a report line's: a file's values
// vote on how it writes decimals; each is read again in that style, which decides when the file
// leaves no doubt of it, else the row's range, else the span of its analyte or unit; a number
// nothing decides keeps the reading the style suggests and is marked for review where the file
// shows the other use of its separator too, and any value no patient has is marked
// (NumberReader.h). A workbook's number cell (`typed`) is no text: it neither votes nor is read
// again, and keeps the number it holds. `references` are the range cells of the values read again.
void readInSheetStyle(QList<SheetBiomarker> &values, const TypedCells &typed, const References &references);

} // namespace orvu::HealthDataSheetImporter::numbers
