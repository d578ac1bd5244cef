#pragma once

#include "intake/HealthDataSheetImporter.h"

#include <functional>
#include <vector>

namespace orvu::HealthDataSheetImporter {

// Reads a JSON export in one pass over its text (a SAX reader, no document tree), keeping only
// what the row table needs: the keys of every record of each array that could hold the records,
// and the cells of its first 19999 records. Peak memory stays near the size of that table,
// whatever the file holds beyond it. `maxColumns` < 0 sets no limit on the column count;
// otherwise more keys than that in the chosen records throw workbookLimit. Every character of
// every key and string is kept (a byte-order mark is skipped only where the document starts).
// See jsonRows for the rest. `recordCount`, when given, receives the number of records in the
// chosen array, those past the kept ones included.
RowTable readJsonRows(const QByteArray &data, qsizetype maxColumns, qint64 *recordCount = nullptr);

// The row table of readJsonRows, with what a second reading of the same bytes needs to give
// the records past the kept ones.
struct JsonTable
{
    RowTable rows;
    qint64 recordCount = 0;   // records in the chosen array, those past the kept ones included
    int candidate = -1;       // which array holds the records
    std::vector<qsizetype> columnOf; // each key's column, by the order keys were first met
};

JsonTable readJsonTable(const QByteArray &data, qsizetype maxColumns);

// Reads `data` (the bytes `table` was read from) again and hands each record past the kept ones
// to `visit`, as a row of the table's columns.
void forEachJsonRecordPastTable(const QByteArray &data, const JsonTable &table,
                                const std::function<void(const QStringList &)> &visit);

} // namespace orvu::HealthDataSheetImporter
