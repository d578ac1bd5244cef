/*
 * Gathers the values of a file's sheets into one result, sheet by sheet. Each sheet runs through
 * beginSheet(), its rows and endSheet(), whether a workbook reader calls these or scanSheet() and
 * scanDelimited() do. The rows go to the sheet's scanner; endSheet() takes the scanner's values,
 * leaves out what an earlier sheet already gave, and adds the rest and the counts to the result.
 * The kept values lie in one list, in which m_sheetEnds marks where each sheet's stop. finish()
 * comes last, once, and either completes the result or throws the reason for refusing the file.
 */
#include "SheetCollector.h"

#include <QSet>

#include <array>

namespace orvu::HealthDataSheetImporter {

namespace {

[[noreturn]] void fail(HealthDataSheetImportError::Kind kind)
{
    throw HealthDataSheetImportError(kind);
}

} // namespace

void SheetCollector::scanSheet(const Sheet &sheet, qint64 rowsPastCap,
                               const std::function<void(const std::function<void(const QStringList &)> &)> &unreadRows)
{
    beginSheet(sheet.name);
    if (m_scanner) {
        // Both limits are checked over the whole sheet before its first row is handed on. A sheet
        // past the sheet limit has no scanner and is not measured.
        if (sheet.rows.size() > maximumRows)
            fail(HealthDataSheetImportError::Kind::workbookLimit);
        for (const QStringList &row : sheet.rows) {
            if (row.size() > maximumCellsPerRow)
                fail(HealthDataSheetImportError::Kind::workbookLimit);
        }
    }
    for (const QStringList &texts : sheet.rows) {
        // row() uses the scanner without testing for it, so it may be called only while
        // wantsTexts() is true. skippedRow() works either way and still records that the file has
        // rows.
        if (wantsTexts())
            row(workbook::Row{texts, {}, {}, {}});
        else
            skippedRow();
    }
    if (unreadRows && m_scanner && rowsPastCap > 0 && m_scanner->wantsUnreadRows())
        unreadRows([this](const QStringList &cells) { m_scanner->unreadRow(cells::RowRef(cells)); });
    // Has to be set before endSheet(), which adds it to the counts and clears it.
    m_rowsPastCap = rowsPastCap;
    endSheet();
}

void SheetCollector::scanDelimited(const QString &text, delimited::Dialect dialect, QString name)
{
    delimited::Reader reader(text, dialect, maximumCellsPerRow);
    // Kept for finish(), which names the delimiter when it refuses the file for having no values.
    m_delimiter = dialect.delimiter;
    beginSheet(std::move(name));
    for (;;) {
        switch (reader.next()) {
        case delimited::Reader::Step::tooWide:
            // fail() does not return, so control cannot run on into the next case.
            fail(HealthDataSheetImportError::Kind::workbookLimit);
        case delimited::Reader::Step::end:
            // The reader has counted all rows past the cap only when it reaches the end of the
            // text.
            m_rowsPastCap = reader.rowsPastCap();
            endSheet();
            return;
        case delimited::Reader::Step::row:
            m_anyRows = true;
            if (m_scanner)
                m_scanner->addRow(reader.cells());
            break;
        case delimited::Reader::Step::rowPastCap:
            if (m_scanner && m_scanner->wantsUnreadRows())
                m_scanner->unreadRow(cells::RowRef(reader.cells()));
            break;
        }
    }
}

void SheetCollector::beginSheet(QString name)
{
    // Past the sheet limit no new scanner is made, so the old one must go here. The empty optional
    // then marks the sheet as not scanned.
    m_scanner.reset();
    if (m_scannedSheets < maximumSheets) {
        ++m_scannedSheets;
        // The scanner gets the room left under the value cap: with 19990 of 20000 values kept, 10
        // remain. m_people is handed to each sheet's scanner, so the evidence covers the whole
        // file.
        m_scanner.emplace(std::move(name), scanning::SheetScanner::Layouts::longThenWide,
                          maximumValues - m_parsed.biomarkers.size(), m_people);
    }
}

void SheetCollector::row(workbook::Row &&row)
{
    m_anyRows = true;
    m_scanner->addRow(std::move(row));
}

void SheetCollector::skippedRow()
{
    m_anyRows = true;
    if (m_scanner)
        m_scanner->skipRow();
}

SheetCollector::ValueKey SheetCollector::keyOf(const SheetBiomarker &value)
{
    // An undated value and one dated at the epoch both have 0 milliseconds; `dated` keeps them
    // apart. Minus zero is turned into zero, so the two make one key.
    const bool dated = value.observedAt.has_value();
    return ValueKey{cells::folded(value.name), dated ? value.observedAt->toMSecsSinceEpoch() : 0, dated,
                    value.numericValue == 0 ? 0.0 : value.numericValue};
}

void SheetCollector::indexKeptValues()
{
    const QList<SheetBiomarker> &kept = m_parsed.biomarkers;
    int sheet = 0;
    // Goes on where the last call stopped. With sheet ends 3 and 7, value 2 belongs to sheet 0 and
    // value 3 to sheet 1; the loop below also steps over a sheet that kept no values. If a key
    // occurs again, insert() replaces its sheet with the later one.
    for (qsizetype i = m_indexedValues; i < kept.size(); ++i) {
        while (m_sheetEnds.at(sheet) <= i)
            ++sheet;
        m_keptValues.insert(keyOf(kept.at(i)), sheet);
    }
    m_indexedValues = kept.size();
}

namespace {

// The rows of a sheet's values, in order: where each starts among the values, how many it gave,
// and a hash of their names (folded) and numbers.
struct ValueRow
{
    qsizetype first;
    qsizetype count;
    size_t hash;
};

QList<ValueRow> valueRows(const QList<SheetBiomarker> &values, qsizetype from, qsizetype to)
{
    QList<ValueRow> rows;
    for (qsizetype i = from; i < to; ++i) {
        const SheetBiomarker &value = values.at(i);
        const size_t hash = qHashMulti(0, cells::foldedHash(value.name), value.numericValue == 0 ? 0.0 : value.numericValue);
        // Only neighbouring values are joined into a row, so those of one source row must lie side
        // by side. Source rows 2, 2, 5 give two rows, with counts 2 and 1. The hash is chained, so
        // the order of the values within a row matters.
        if (!rows.isEmpty() && values.at(rows.constLast().first).sourceRow == value.sourceRow) {
            ValueRow &row = rows.last();
            ++row.count;
            row.hash = qHashMulti(row.hash, hash);
        } else {
            rows.append(ValueRow{i, 1, qHashMulti(0, hash)});
        }
    }
    return rows;
}

bool sameNamesAndNumbers(const SheetBiomarker &a, const SheetBiomarker &b)
{
    // Confirms what equal hashes only suggest, since different names or numbers may share a hash.
    return a.numericValue == b.numericValue && cells::folded(a.name) == cells::folded(b.name);
}

} // namespace

std::optional<SheetCollector::Copy> SheetCollector::copiedSheet(const QList<SheetBiomarker> &values) const
{
    // Fewer rows than this on other dates may be a second reading of the same numbers.
    constexpr qsizetype leastRows = 3;
    // Where the copy's first row may start in the other sheet: tried at most this many places.
    constexpr int mostStarts = 64;
    if (m_sheetEnds.isEmpty())
        return std::nullopt;
    const QList<ValueRow> copy = valueRows(values, 0, values.size());
    if (copy.isEmpty())
        return std::nullopt;
    const QList<SheetBiomarker> &kept = m_parsed.biomarkers;
    for (qsizetype sheet = 0; sheet < m_sheetEnds.size(); ++sheet) {
        const QList<ValueRow> other = valueRows(kept, sheet == 0 ? 0 : m_sheetEnds.at(sheet - 1), m_sheetEnds.at(sheet));
        int starts = 0;
        // The copy must match an unbroken run of rows: 4 rows against 10 are tried at starts 0 to
        // 6. Only starts whose first row has the right hash count towards the limit, which bounds
        // the work where one row repeats many times.
        for (qsizetype start = 0; start + copy.size() <= other.size() && starts < mostStarts; ++start) {
            if (other.at(start).hash != copy.constFirst().hash)
                continue;
            ++starts;
            qint64 otherDates = 0;
            bool same = true;
            for (qsizetype r = 0; r < copy.size() && same; ++r) {
                const ValueRow &mine = copy.at(r);
                const ValueRow &theirs = other.at(start + r);
                // The counts must agree before the values are compared, because the loop below
                // uses this row's count to index the other row too.
                same = mine.hash == theirs.hash && mine.count == theirs.count;
                bool moved = false;
                for (qsizetype v = 0; v < mine.count && same; ++v) {
                    const SheetBiomarker &a = values.at(mine.first + v);
                    const SheetBiomarker &b = kept.at(theirs.first + v);
                    same = sameNamesAndNumbers(a, b);
                    moved = moved || a.observedAt != b.observedAt;
                }
                // A row counts once, however many of its values have another date.
                otherDates += moved ? 1 : 0;
            }
            // With every date equal, even a single row is a copy. With any date changed it takes
            // three rows, so two rows of equal numbers on new dates are kept as new readings.
            if (same && (otherDates == 0 || copy.size() >= leastRows))
                return Copy{sheet, otherDates};
        }
    }
    return std::nullopt;
}

std::optional<std::pair<QString, qint64>> SheetCollector::dropRepeats(QList<SheetBiomarker> &values)
{
    // The index has to take in the sheets kept since the last call before this one is looked up;
    // for the first sheet it stays empty.
    indexKeptValues();
    if (m_keptValues.isEmpty())
        return std::nullopt;
    QList<bool> repeated(values.size(), false);
    QHash<int, qint64> bySheet;
    qint64 repeats = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const auto found = m_keptValues.constFind(keyOf(values.at(i)));
        if (found == m_keptValues.constEnd())
            continue;
        repeated[i] = true;
        ++bySheet[*found];
        ++repeats;
    }
    // Below half, the matches are left in and `values` is untouched: of 5 values, 2 matches are
    // too few and 3 are enough.
    if (repeats == 0 || repeats * 2 < values.size())
        return std::nullopt;
    // Names the sheet with the most matches and, on a tie, the earliest. The tie rule is needed
    // because QHash has no fixed order.
    int other = bySheet.constBegin().key();
    for (auto it = bySheet.constBegin(); it != bySheet.constEnd(); ++it) {
        if (it.value() > bySheet.value(other) || (it.value() == bySheet.value(other) && it.key() < other))
            other = it.key();
    }
    QSet<qint64> repeatedRows;
    QList<SheetBiomarker> kept;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (repeated.at(i))
            repeatedRows.insert(values.at(i).sourceRow);
        else
            kept.append(std::move(values[i]));
    }
    // A row that still gives a value is not a repeated row: if row 7 held one repeated and one new
    // value, it is taken out of the count again.
    for (const SheetBiomarker &value : std::as_const(kept))
        repeatedRows.remove(value.sourceRow);
    values = std::move(kept);
    return std::make_pair(m_sheetNames.at(other), qint64(repeatedRows.size()));
}

void SheetCollector::endSheet()
{
    // Taken and cleared before the early return, so that an unscanned sheet's count cannot pass to
    // the next sheet.
    const qint64 pastCap = std::exchange(m_rowsPastCap, 0);
    if (!m_scanner)
        return;
    scanning::SheetScanner &scanner = *m_scanner;
    // finish() comes before the outcome and the counts are read. The row count is added even for a
    // sheet that gives no values.
    QList<SheetBiomarker> values = scanner.finish();
    m_parsed.rowCount += scanner.rowCount();
    if (scanner.outcome() != scanning::Outcome::values) {
        if (scanner.outcome() != scanning::Outcome::noRows)
            m_withoutValues.append(SheetOutcome{scanner.sheet(), scanner.outcome(), scanner.unreadDates()});
        if (m_workbook && scanner.outcome() != scanning::Outcome::noRows) {
            // Indexed by the outcome's number, so the entries must stay in the order of
            // scanning::Outcome. A number past the sixth entry makes at() throw.
            static constexpr std::array<SkippedSheetReason, 6> reasons{
                SkippedSheetReason::noTable, SkippedSheetReason::noTable, SkippedSheetReason::noTable,
                SkippedSheetReason::noValues, SkippedSheetReason::noDateColumn, SkippedSheetReason::unreadDates};
            const SkippedSheetReason reason = reasons.at(std::size_t(scanner.outcome()));
            m_parsed.skippedSheets.append(SkippedSheet{
                scanner.sheet(), reason,
                reason == SkippedSheetReason::unreadDates ? scanner.unreadDates()->first : QString()});
        }
        // Whose rows a sheet without values holds still counts; its rows are no data rows.
        m_scanner.reset();
        return;
    }
    const qsizetype found = values.size();
    // When the scanner found more values than it returned, the sheet is only partly known and
    // cannot be called a whole copy. This test runs before dropRepeats(), which removes values and
    // matches only equal dates, so it would miss a copy with new dates.
    if (scanner.foundCount() == found) {
        if (const auto copy = copiedSheet(values)) {
            // A copy of an earlier sheet, perhaps on other dates: read once, there, on its dates.
            SkippedSheet skipped{scanner.sheet(), SkippedSheetReason::repeats, m_sheetNames.at(copy->sheet)};
            skipped.otherDates = copy->otherDates;
            m_parsed.skippedSheets.append(std::move(skipped));
            m_scanner.reset();
            return;
        }
    }
    const auto repeat = dropRepeats(values);
    if (repeat && values.isEmpty() && scanner.foundCount() == found) {
        // A copy of an earlier sheet: read once, there.
        m_parsed.skippedSheets.append(SkippedSheet{scanner.sheet(), SkippedSheetReason::repeats, repeat->first});
        m_scanner.reset();
        return;
    }
    // The row count can be 0 although values were dropped, when each of their rows also gave a new
    // one.
    if (repeat && repeat->second > 0)
        m_repeatedRows.append(LeftOutRows{LeftOutReason::repeated, repeat->second, repeat->first});
    m_parsed.dataRowCount += scanner.dataRowCount();
    m_parsed.tableRowCount += scanner.dataRowCount() + pastCap;
    m_parsed.undatedRowCount += scanner.undatedRowCount();
    m_parsed.overlongRowCount += scanner.overlongRowCount();
    // Takes off the repeats but keeps the values past the cap: 120 found, 100 returned and 60 of
    // them repeated gives 120 - (100 - 40) = 60, which is 40 kept and 20 past the cap.
    m_parsed.foundValueCount += scanner.foundCount() - (found - values.size());
    for (std::size_t reason = 0; reason < m_leftOut.size(); ++reason)
        m_leftOut[reason] += scanner.leftOut()[reason];
    m_leftOut[std::size_t(LeftOutReason::pastRowCap)] += pastCap;
    m_typedCells.unite(scanner.typedCells());
    m_references.insert(scanner.references());
    m_sheetNames.append(scanner.sheet());
    if (m_parsed.biomarkers.isEmpty())
        m_parsed.biomarkers = std::move(values);
    else
        m_parsed.biomarkers.append(std::move(values));
    // Must follow the append, since it records the new end of the list. It grows together with
    // m_sheetNames, because one index serves both.
    m_sheetEnds.append(m_parsed.biomarkers.size());
    m_scanner.reset();
}

void SheetCollector::addLeftOut(LeftOutReason reason, qint64 rows, const QString &otherSheet)
{
    if (rows > 0)
        m_parsed.leftOut.append(LeftOutRows{reason, rows, otherSheet});
}

std::optional<HealthDataSheetImportError> SheetCollector::noValueRefusal() const
{
    using Kind = HealthDataSheetImportError::Kind;
    // The sheet that came closest to giving values says why none came.
    for (const scanning::Outcome wanted : {scanning::Outcome::unreadDates, scanning::Outcome::noDateColumn,
                                           scanning::Outcome::noValues}) {
        for (const SheetOutcome &sheet : m_withoutValues) {
            if (sheet.outcome != wanted)
                continue;
            HealthDataSheetImportError error =
                wanted == scanning::Outcome::unreadDates
                    ? HealthDataSheetImportError::unreadDates(sheet.unreadDates->first, sheet.unreadDates->second)
                    : HealthDataSheetImportError(wanted == scanning::Outcome::noDateColumn ? Kind::noDateColumn
                                                                                           : Kind::noValues);
            return m_workbook ? error.inSheet(sheet.name) : error;
        }
    }
    // Some error is given in every case, which lets finish() use the result without testing it.
    return HealthDataSheetImportError(Kind::noBiomarkerRows);
}

void SheetCollector::finish()
{
    // Waits for the last sheet because typed cells and references are gathered over all of them.
    // Repeats were therefore compared on the numbers as scanned.
    numbers::readInSheetStyle(m_parsed.biomarkers, m_typedCells, m_references);
    if (const auto refusal = m_people.refusal(m_workbook))
        throw *refusal;
    // Refused only if no value was kept and none was counted. The delimiter is null unless the
    // file was read as delimited text.
    if (m_parsed.biomarkers.isEmpty() && m_parsed.foundValueCount == 0)
        throw m_delimiter.isNull() ? *noValueRefusal() : noValueRefusal()->readWith(m_delimiter);
    for (std::size_t reason = 0; reason < m_leftOut.size(); ++reason) {
        // Repeated rows name the sheet they repeat, so they come as a list of their own entries;
        // the other reasons are plain totals, left out when 0.
        if (LeftOutReason(reason) == LeftOutReason::repeated)
            m_parsed.leftOut.append(m_repeatedRows);
        else
            addLeftOut(LeftOutReason(reason), m_leftOut[reason]);
    }
}

} // namespace orvu::HealthDataSheetImporter
