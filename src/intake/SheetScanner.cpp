#include "SheetScanner.h"

#include "model/HealthDateParser.h"
#include "model/TextRules.h"

#include <algorithm>
#include <cmath>

namespace orvu::HealthDataSheetImporter::scanning {

namespace {

// At most this many columns that name nothing are watched for people's blocks.
constexpr qsizetype watchedColumns = 6;

} // namespace

void SheetScanner::FlagTally::note(QStringView cell, std::optional<double> number)
{
    if (other)
        return;
    if (cells::isYesOrNo(cell))
        yesOrNo = true;
    else if (!number || (*number != 0 && *number != 1))
        other = true;
}

SheetScanner::SheetScanner(QString sheet, Layouts layouts, qsizetype limit, columns::PeopleEvidence &people)
    : m_sheet(std::move(sheet)), m_layouts(layouts), m_limit(limit), m_people(people)
{
}

bool SheetScanner::hasLayout() const
{
    return m_layout.kind == headers::Layout::Kind::longLayout || m_layout.kind == headers::Layout::Kind::wideLayout;
}

void SheetScanner::addRow(workbook::Row &&row)
{
    const qsizetype index = m_rows++;
    if (!m_decided) {
        m_pending.append(std::move(row));
        if (m_pending.size() >= headerSearchRows)
            decide();
        return;
    }
    if (m_layout.kind == headers::Layout::Kind::none)
        return;
    scan(cells::RowRef(row.texts), index, row.numbers, row.stored, row.dateCells.contains(m_layout.date));
}

void SheetScanner::addRow(const QList<QStringView> &cells)
{
    if (!m_decided) {
        QStringList row;
        row.reserve(cells.size());
        for (const QStringView cell : cells)
            row.append(cell.toString());
        addRow(workbook::Row{std::move(row), {}, {}, {}});
        return;
    }
    const qsizetype index = m_rows++;
    if (m_layout.kind == headers::Layout::Kind::none)
        return;
    static const QList<double> noNumbers;
    static const QStringList noStored;
    scan(cells::RowRef(cells), index, noNumbers, noStored, false);
}

void SheetScanner::unreadRow(cells::RowRef row)
{
    for (const PersonColumn &person : std::as_const(m_personColumns)) {
        if (person.column >= row.size())
            continue;
        const QStringView cell = row.trimmed(person.column);
        if (!cell.isEmpty() && !isNoUnit(cell))
            m_people.noteUnread(person.handle, cell);
    }
}

void SheetScanner::decide()
{
    m_decided = true;
    RowTable texts;
    texts.reserve(m_pending.size());
    for (const workbook::Row &row : std::as_const(m_pending))
        texts.append(row.texts);
    m_layout = headers::findLayout(texts, m_layouts == Layouts::longThenWide);
    const QList<workbook::Row> pending = std::move(m_pending);
    m_pending.clear();
    if (m_layout.kind == headers::Layout::Kind::none)
        return;
    if (m_layout.kind == headers::Layout::Kind::wideLayout)
        prepareWideColumns(texts.at(m_layout.headerRow));
    findPersonColumns(texts.at(m_layout.headerRow));
    // Columns that name nothing but hold labels may show people by their rows.
    if (hasLayout()) {
        for (qsizetype c = 0; c < texts.at(m_layout.headerRow).size(); ++c) {
            if (m_personColumns.size() >= watchedColumns)
                break;
            if (m_layout.isRoleColumn(c)
                || std::any_of(m_personColumns.cbegin(), m_personColumns.cend(),
                               [c](const PersonColumn &p) { return p.column == c; }))
                continue;
            const QString header = text::trimmed(texts.at(m_layout.headerRow).at(c));
            bool labels = false;
            bool other = false;
            for (qsizetype r = m_layout.headerRow + 1; r < texts.size() && !other; ++r) {
                const QStringView cell = c < texts.at(r).size() ? text::trimmedView(texts.at(r).at(c)) : QStringView();
                if (cell.isEmpty())
                    continue;
                if (numbers::numberIn(cell) || headers::readsAsDate(cell) || cells::isYesOrNo(cell))
                    other = true;
                else
                    labels = true;
            }
            if (header.isEmpty() || !labels || other)
                continue;
            m_personColumns.append(PersonColumn{c, m_people.column(header, columns::PersonRole::byRows, m_sheet)});
            m_observesRows = true;
        }
    }
    for (qsizetype r = m_layout.headerRow + 1; r < pending.size(); ++r) {
        const workbook::Row &row = pending.at(r);
        scan(cells::RowRef(row.texts), r, row.numbers, row.stored, row.dateCells.contains(m_layout.date));
    }
}

// The columns whose header names a person, an identifier or a person's fixed facts.
void SheetScanner::findPersonColumns(const QStringList &header)
{
    for (qsizetype c = 0; c < header.size(); ++c) {
        if (m_layout.isRoleColumn(c))
            continue;
        const columns::PersonRole role = columns::personRole(columns::headerWords(header.at(c)));
        if (role == columns::PersonRole::none)
            continue;
        m_personColumns.append(PersonColumn{c, m_people.column(text::trimmed(header.at(c)), role, m_sheet)});
        // Whose values a row holds is shown by them only for these roles.
        if (role == columns::PersonRole::identifier || role == columns::PersonRole::namedUnlessGrouping)
            m_observesRows = true;
    }
}

// The wide layout's header names and units, split once.
void SheetScanner::prepareWideColumns(const QStringList &header)
{
    m_header = header;
    m_columns.reserve(m_header.size());
    m_columnKeys.reserve(m_header.size());
    m_flags.resize(m_header.size());
    for (const QString &cell : std::as_const(m_header)) {
        const QString trimmed = text::trimmed(cell);
        const QStringList words = columns::headerWords(trimmed);
        // A column of identifiers, or naming the person, holds no measurement.
        if (trimmed.isEmpty() || columns::personRole(words) != columns::PersonRole::none
            || columns::isIdentifierHeader(words)) {
            m_columns.append(std::nullopt);
            m_columnKeys.append(0);
            continue;
        }
        auto [name, unit] = splitHeaderAndUnit(trimmed);
        if (isNoUnit(unit))
            unit.clear();
        name = cells::collapseWhitespace(name);
        m_columnKeys.append(qHash(name));
        m_columns.append(std::pair<QString, QString>{std::move(name), unit});
    }
}

QList<SheetBiomarker> SheetScanner::finish()
{
    if (!m_decided)
        decide();
    swapMisreadDateCells();
    resolveAmbiguousDates();
    keepTimesOnlyWhereWritten();
    dropFlagColumns();
    if (m_layout.kind == headers::Layout::Kind::wideLayout && m_values.isEmpty() && m_countedOnly == 0
        && undatedRowCount() > 0)
        m_unreadDates = std::make_pair(text::trimmed(m_header.at(m_layout.date)), m_undatedExample);
    m_foundAtFinish = m_values.size() + m_countedOnly;
    settleOutcome();
    return std::move(m_values);
}

void SheetScanner::settleOutcome()
{
    if (m_foundAtFinish > 0)
        m_outcome = Outcome::values;
    else if (m_rows == 0)
        m_outcome = Outcome::noRows;
    else if (m_unreadDates)
        m_outcome = Outcome::unreadDates;
    else if (hasLayout())
        m_outcome = Outcome::noValues;
    else if (m_layout.numbersWithoutDates)
        m_outcome = Outcome::noDateColumn;
    else
        m_outcome = Outcome::noTable;
}

namespace {

using Order = HealthDateParser::NumericDateOrder;

// The order that only one of two tallies shows.
std::optional<Order> orderShown(qint64 dayFirst, qint64 monthFirst)
{
    if (dayFirst > 0 && monthFirst == 0)
        return Order::dayFirst;
    if (monthFirst > 0 && dayFirst == 0)
        return Order::monthFirst;
    return std::nullopt;
}

// A date written with a two-digit year, read in `order` in the century of `year` (the year
// nearest to it that ends in those digits), at the time of day written after it.
std::optional<QDateTime> readShortYearDate(const QString &text, Order order, int year)
{
    const auto written = cells::shortYearDate(text);
    if (!written)
        return std::nullopt;
    const int full = written->year + 100 * int(std::lround((year - written->year) / 100.0));
    const bool dayFirst = order == Order::dayFirst;
    const QDate date(full, dayFirst ? written->second : written->first, dayFirst ? written->first : written->second);
    if (!date.isValid())
        return std::nullopt;
    const QDateTime day(date, QTime(0, 0), Qt::UTC);
    const QDateTime withTime = HealthDateParser::atWrittenTime(text, day);
    // Something after the date that is no time of day: no date.
    const QString afterDate = text::trimmed(text).section(QLatin1Char(' '), 1);
    if (!afterDate.isEmpty() && !HealthDateParser::hasWrittenTime(withTime))
        return std::nullopt;
    return withTime;
}

} // namespace

// The middle of the years a column's dates written in full show (none when it shows none): the
// century its two-digit years are read in.
std::optional<int> SheetScanner::fullYearsMiddle() const
{
    int first = 0;
    int last = 0;
    for (const SheetBiomarker &value : m_values) {
        if (!value.observedAt)
            continue;
        const int year = value.observedAt->date().year();
        first = first == 0 ? year : std::min(first, year);
        last = std::max(last, year);
    }
    if (first == 0)
        return std::nullopt;
    return (first + last) / 2;
}

// A workbook's date cells among date texts written day first, every one of which says so (its day
// is past 12): the cells are those whose day was 12 or less, which the spreadsheet program read
// month first (12/04/16 became 4 December), while it could not read the others and kept them as
// texts. They are turned back when each cell's day is 12 or less and, turned back, the cells fall
// among the texts' dates, as they do not before. The same holds the other way round.
void SheetScanner::swapMisreadDateCells()
{
    const qint64 shortYears = std::count_if(m_ambiguousDates.cbegin(), m_ambiguousDates.cend(),
                                            [](const AmbiguousDate &pending) { return pending.shortYear; });
    const std::optional<Order> order = orderShown(m_shortDayFirst, m_shortMonthFirst);
    if (m_cellDates.isEmpty() || shortYears == 0 || !order
        || m_shortDayFirst + m_shortMonthFirst != m_shortYearTexts)
        return;
    if (std::any_of(m_cellDates.cbegin(), m_cellDates.cend(), [](const CellDate &cell) { return cell.date.day() > 12; }))
        return;
    const std::optional<int> middle = fullYearsMiddle();
    if (!middle)
        return;
    QDate firstText;
    QDate lastText;
    for (const AmbiguousDate &pending : std::as_const(m_ambiguousDates)) {
        if (!pending.shortYear)
            continue;
        if (const auto date = readShortYearDate(pending.date, *order, *middle)) {
            const QDate day = date->date();
            firstText = firstText.isValid() ? std::min(firstText, day) : day;
            lastText = lastText.isValid() ? std::max(lastText, day) : day;
        }
    }
    if (!firstText.isValid())
        return;
    // A month either side of the texts' dates.
    const QDate from = firstText.addDays(-31);
    const QDate to = lastText.addDays(31);
    const auto among = [&](QDate day) { return day >= from && day <= to; };
    const auto swapped = [](QDate day) { return QDate(day.year(), day.day(), day.month()); };
    qsizetype amongAsRead = 0;
    qsizetype amongSwapped = 0;
    for (const CellDate &cell : std::as_const(m_cellDates)) {
        amongAsRead += among(cell.date) ? 1 : 0;
        amongSwapped += among(swapped(cell.date)) ? 1 : 0;
    }
    if (amongSwapped * 5 < m_cellDates.size() * 4 || amongAsRead >= amongSwapped)
        return;
    for (const CellDate &cell : std::as_const(m_cellDates)) {
        for (qsizetype i = cell.firstValue; i < cell.firstValue + cell.storedValues; ++i) {
            if (m_values[i].observedAt)
                m_values[i].observedAt->setDate(swapped(m_values[i].observedAt->date()));
        }
    }
}

// Dates whose day and month could be swapped are read in the order the column's other dates
// show, when they all show the same one; dates with a two-digit year in the order the column's
// two-digit dates show (else as the others), in the century its dates written in full show.
// Otherwise they stay unread: a long-layout value keeps no date, and a wide-layout row is left
// out and counted.
void SheetScanner::resolveAmbiguousDates()
{
    if (m_ambiguousDates.isEmpty())
        return;
    const std::optional<Order> order = orderShown(m_dayFirstDates, m_monthFirstDates);
    std::optional<Order> shortOrder = orderShown(m_shortDayFirst, m_shortMonthFirst);
    if (!shortOrder && m_shortDayFirst + m_shortMonthFirst == 0)
        shortOrder = order;
    const bool anyShort = std::any_of(m_ambiguousDates.cbegin(), m_ambiguousDates.cend(),
                                      [](const AmbiguousDate &pending) { return pending.shortYear; });
    const std::optional<int> middle = anyShort ? fullYearsMiddle() : std::nullopt;
    QList<bool> dropped;
    for (const AmbiguousDate &pending : std::as_const(m_ambiguousDates)) {
        auto date = pending.shortYear ? (shortOrder && middle ? readShortYearDate(pending.date, *shortOrder, *middle)
                                                              : std::nullopt)
                    : order ? HealthDateParser::parseNumericDate(pending.date, *order)
                            : std::nullopt;
        if (date) {
            const QDateTime written = pending.shortYear ? *date : HealthDateParser::atWrittenTime(pending.date, *date);
            if (HealthDateParser::hasWrittenTime(written) && written.time() != QTime(0, 0))
                m_timeOfDay = true;
            for (qsizetype i = pending.firstValue; i < pending.firstValue + pending.storedValues; ++i)
                m_values[i].observedAt = written;
            continue;
        }
        if (m_layout.kind != headers::Layout::Kind::wideLayout)
            continue;
        if (dropped.isEmpty())
            dropped.resize(m_values.size(), false);
        for (qsizetype i = pending.firstValue; i < pending.firstValue + pending.storedValues; ++i)
            dropped[i] = true;
        m_countedOnly -= pending.countedOnly;
        ++m_leftOut[std::size_t(LeftOutReason::unreadDate)];
        if (m_undatedExample.isEmpty())
            m_undatedExample = text::prefix(text::trimmed(pending.date), 40);
    }
    m_ambiguousDates.clear();
    if (dropped.isEmpty())
        return;
    keepValues([&](qsizetype i) { return !dropped.at(i); });
}

// A sheet whose times are all midnight writes days ("4/12/2016 12:00:00 AM"): its values keep
// their days only. A sheet with times of day keeps every time, midnight included.
void SheetScanner::keepTimesOnlyWhereWritten()
{
    if (m_timeOfDay)
        return;
    for (SheetBiomarker &value : m_values) {
        if (value.observedAt && HealthDateParser::hasWrittenTime(*value.observedAt))
            value.observedAt = QDateTime(value.observedAt->date(), QTime(0, 0), Qt::UTC);
    }
}

// Leaves out the values of flag columns (and of a long layout's flag markers); a row left with
// no value is counted as a flag row.
void SheetScanner::dropFlagColumns()
{
    QSet<qsizetype> flagColumns;
    for (qsizetype c = 0; c < m_flags.size(); ++c) {
        if (m_flags.at(c).isFlag()) {
            flagColumns.insert(c + 1);
            m_countedOnly -= m_flags.at(c).countedOnly;
        }
    }
    // A long layout's marker with yes/no words is a flag unless some value of it is a number
    // other than 0 and 1. Its word rows are flag rows then, else text rows.
    QSet<size_t> flagMarkers;
    for (auto it = m_markerFlags.cbegin(); it != m_markerFlags.cend(); ++it) {
        if (it->isFlag())
            flagMarkers.insert(it.key());
    }
    if (!flagMarkers.isEmpty()) {
        for (const SheetBiomarker &value : std::as_const(m_values)) {
            if (value.numericValue != 0 && value.numericValue != 1)
                flagMarkers.remove(qHash(value.name));
        }
        for (const size_t marker : std::as_const(flagMarkers))
            m_countedOnly -= m_markerFlags.value(marker).countedOnly;
    }
    for (auto it = m_markerFlags.cbegin(); it != m_markerFlags.cend(); ++it) {
        const LeftOutReason reason = flagMarkers.contains(it.key()) ? LeftOutReason::flag : LeftOutReason::textResult;
        m_leftOut[std::size_t(reason)] += it->wordRows;
    }
    m_countedOnly = std::max<qint64>(m_countedOnly, 0);
    if (flagColumns.isEmpty() && flagMarkers.isEmpty())
        return;
    QSet<qint64> rowsBefore;
    for (const SheetBiomarker &value : std::as_const(m_values))
        rowsBefore.insert(value.sourceRow);
    keepValues([&](qsizetype i) {
        const SheetBiomarker &value = m_values.at(i);
        if (m_layout.kind == headers::Layout::Kind::wideLayout)
            return !flagColumns.contains(value.sourceColumn.value_or(0));
        return !flagMarkers.contains(qHash(value.name));
    });
    for (const SheetBiomarker &value : std::as_const(m_values))
        rowsBefore.remove(value.sourceRow);
    m_leftOut[std::size_t(LeftOutReason::flag)] += rowsBefore.size();
}

template<typename Keep>
void SheetScanner::keepValues(Keep keep)
{
    QList<SheetBiomarker> kept;
    kept.reserve(m_values.size());
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        if (keep(i))
            kept.append(std::move(m_values[i]));
    }
    m_values = std::move(kept);
}

} // namespace orvu::HealthDataSheetImporter::scanning
