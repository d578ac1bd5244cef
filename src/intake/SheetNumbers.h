#pragma once

#include "model/DataSheet.h"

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

// Every text cell of every sheet format follows one rule: a file's values vote on how it writes
// decimals, and each is read again in that style (NumberReader.h); a number read with a doubt
// (both readings plausible) keeps it and is marked for review. A workbook's number cell (`typed`)
// is no text: it neither votes nor is read again, and keeps the number it holds.
void readInSheetStyle(QList<SheetBiomarker> &values, const TypedCells &typed);

} // namespace orvu::HealthDataSheetImporter::numbers
