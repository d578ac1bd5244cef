// The rows of a sheet, one at a time: the values of the long and the wide layout, and why a row
// gives none.

#include "ReportVocabulary.h"
#include "SheetScanner.h"

#include "model/HealthDateParser.h"
#include "model/TextRules.h"

#include <cmath>

namespace orvu::HealthDataSheetImporter::scanning {

namespace {

// The most characters of an unreadable date a refusal repeats.
constexpr qsizetype exampleCharacters = 40;

// At most this many values of a wide row tell whose row it is.
constexpr qsizetype observationsPerRow = 8;

bool isTypedAt(const QList<double> &typed, qsizetype column)
{
    return column < typed.size() && !std::isnan(typed.at(column));
}

// A cell's number, and whether it is final as read: a workbook's typed number, or a text whose
// number reads one way in any style.
std::optional<double> numberAt(const QList<double> &typed, qsizetype column, QStringView text, bool &final)
{
    if (isTypedAt(typed, column)) {
        final = true;
        return typed.at(column);
    }
    return numbers::numberIn(text, final);
}

std::optional<double> numberAt(const QList<double> &typed, qsizetype column, QStringView text)
{
    bool final = false;
    return numberAt(typed, column, text, final);
}

size_t dateKey(cells::RowRef row, qsizetype dateColumn)
{
    if (dateColumn < 0 || dateColumn >= row.size())
        return 0;
    return qHash(row.trimmed(dateColumn));
}

} // namespace

void SheetScanner::scan(cells::RowRef row, qsizetype index, const QList<double> &typed, const QStringList &stored,
                        bool dateCell)
{
    if (m_layout.kind == headers::Layout::Kind::peopleOnly) {
        m_observations.clear();
        notePeople(row);
        return;
    }
    ++m_dataRows;
    m_observations.clear();
    if (m_layout.date >= 0 && m_layout.date < row.size())
        noteDateOrder(row.at(m_layout.date));
    std::optional<LeftOutReason> leftOut = m_layout.kind == headers::Layout::Kind::longLayout
                                               ? scanLong(row, index, typed, stored, dateCell)
                                               : scanWide(row, index, typed, stored, dateCell);
    // A row that gave nothing for want of a cell cut at the cell limit is counted so.
    if (leftOut && *leftOut != LeftOutReason::overlongCell && *leftOut != LeftOutReason::question
        && row.holdsCutCell())
        leftOut = LeftOutReason::overlongCell;
    if (leftOut)
        ++m_leftOut[std::size_t(*leftOut)];
    if (!m_personColumns.isEmpty())
        notePeople(row);
}

void SheetScanner::notePeople(cells::RowRef row)
{
    for (const PersonColumn &person : std::as_const(m_personColumns)) {
        if (person.column >= row.size())
            continue;
        const QStringView cell = row.trimmed(person.column);
        if (!cell.isEmpty() && !isNoUnit(cell))
            m_people.note(person.handle, cell, m_observations);
    }
}

// What a date cell shows of the order its column writes day and month in.
void SheetScanner::noteDateOrder(QStringView date)
{
    if (const auto order = HealthDateParser::numericDateOrder(date)) {
        if (*order == HealthDateParser::NumericDateOrder::dayFirst)
            ++m_dayFirstDates;
        else
            ++m_monthFirstDates;
    } else if (const auto written = cells::shortYearDate(date)) {
        ++m_shortYearTexts;
        if (written->first > 12 && written->second <= 12)
            ++m_shortDayFirst;
        else if (written->second > 12 && written->first <= 12)
            ++m_shortMonthFirst;
    }
}

// Whether a date cell that gave no date is read once the whole column is known: a numeric date
// whose day and month could be swapped, or one with a two-digit year.
bool SheetScanner::isPendingDate(QStringView cell, bool &shortYear)
{
    shortYear = false;
    if (HealthDateParser::isAmbiguousNumericDate(cell))
        return true;
    shortYear = cells::shortYearDate(cell).has_value();
    return shortYear;
}

// Whether a row's category files it with survey answers. A sheet has few categories: each is
// judged once.
bool SheetScanner::isSurveyRow(QStringView category)
{
    constexpr qsizetype remembered = 32;
    for (const auto &[text, survey] : std::as_const(m_categories)) {
        if (text == category)
            return survey;
    }
    const bool survey = headers::isSurveyCategory(category);
    if (m_categories.size() < remembered)
        m_categories.append({category.toString(), survey});
    return survey;
}

// The rows a workbook's date cell dates.
void SheetScanner::noteCellDate(bool dateCell, qsizetype firstValue, const std::optional<QDateTime> &date)
{
    if (dateCell && date && m_values.size() > firstValue)
        m_cellDates.append(CellDate{firstValue, m_values.size() - firstValue, date->date()});
}

// A date cell as written, noting whether the sheet writes times of day.
std::optional<QDateTime> SheetScanner::readDate(QStringView cell)
{
    std::optional<QDateTime> date = HealthDateParser::parseAsWritten(cell);
    if (!date)
        date = cells::dottedDate(cell);
    if (date && !m_timeOfDay && HealthDateParser::hasWrittenTime(*date) && date->time() != QTime(0, 0))
        m_timeOfDay = true;
    return date;
}

// Why a wide row without a value gave none: text in its value cells (or in its date cell, when
// that holds no date: a note), or nothing.
LeftOutReason SheetScanner::reasonForEmptyRow(cells::RowRef row, bool dated) const
{
    for (qsizetype c = 0; c < m_header.size() && c < row.size(); ++c) {
        if (c != m_layout.date && m_columns.at(c) && !row.trimmed(c).isEmpty())
            return LeftOutReason::textResult;
    }
    if (!dated && m_layout.date < row.size() && !row.trimmed(m_layout.date).isEmpty())
        return LeftOutReason::textResult;
    return LeftOutReason::noResult;
}

void SheetScanner::take(SheetBiomarker &&value, qsizetype index, qsizetype column, const QList<double> &typed,
                        const QStringList &stored, bool final, QStringView reference)
{
    value.hasNumericValue = true;
    value.sourceSheet = m_sheet;
    value.sourceRow = index + 1;
    value.sourceColumn = column + 1;
    if (isTypedAt(typed, column)) {
        m_typedCells.insert(numbers::TypedCell{m_sheet, {index + 1, column + 1}});
        // The cell as stored, every digit: what the workbook shows may be a rounding of it.
        if (column < stored.size() && !stored.at(column).isEmpty())
            value.resultText = stored.at(column);
    }
    // A power of ten whose exponent recognition or typing lost ("x10%/uL") leaves the value's unit
    // in doubt.
    if (ReportVocabulary::hasDamagedPower(value.unit))
        value.needsReview = true;
    // A number read one way is final now; another is read again in the sheet's style once the
    // sheet is read, with its row's range.
    if (final)
        m_surroundings.markImplausible(value, reference);
    else if (!reference.isEmpty())
        m_references.insert(numbers::TypedCell{m_sheet, {index + 1, column + 1}}, reference.toString());
    m_values.append(std::move(value));
}

std::optional<LeftOutReason> SheetScanner::scanLong(cells::RowRef row, qsizetype index, const QList<double> &typed,
                                                    const QStringList &stored, bool dateCell)
{
    const QStringView name = m_layout.marker < row.size() ? row.trimmed(m_layout.marker) : QStringView();
    const QStringView result = m_layout.value < row.size() ? row.trimmed(m_layout.value) : QStringView();
    // A survey's answers are no measurements, whatever their value and unit.
    if (m_layout.category >= 0 && m_layout.category < row.size() && isSurveyRow(row.trimmed(m_layout.category)))
        return LeftOutReason::question;
    if (result.isEmpty())
        return LeftOutReason::noResult;
    if (name.isEmpty())
        return LeftOutReason::noName;
    bool final = false;
    const auto number = numberAt(typed, m_layout.value, result, final);
    // A marker may be a flag only by its yes/no words, 0 and 1: only those are tallied here, its
    // other numbers are looked at once the sheet is read (dropFlagColumns).
    const bool yesOrNo = !number && cells::isYesOrNo(result);
    if (!number && !yesOrNo)
        return LeftOutReason::textResult;
    // A question's answer is no measurement, even a number.
    if (cells::isQuestion(name))
        return LeftOutReason::question;
    QString collapsedName = cells::collapseWhitespace(m_names.text(name));
    const bool flagLike = yesOrNo || *number == 0 || *number == 1;
    const size_t key = flagLike || m_observesRows ? qHash(collapsedName) : 0;
    if (flagLike)
        m_markerFlags[key].note(result, number);
    if (!number) {
        ++m_markerFlags[key].wordRows; // counted once the marker is known (dropFlagColumns)
        return std::nullopt;
    }
    if (m_observesRows)
        m_observations.append(columns::PeopleEvidence::Observation{key, dateKey(row, m_layout.date), *number});
    if (full()) {
        ++m_countedOnly;
        if (flagLike)
            ++m_markerFlags[key].countedOnly;
        return std::nullopt;
    }
    SheetBiomarker value;
    value.name = std::move(collapsedName);
    value.resultText = row.string(m_layout.value, cells::withoutNoUnitWord(result));
    value.numericValue = *number;
    if (m_layout.unit >= 0 && m_layout.unit < row.size()) {
        const QStringView unit = row.trimmed(m_layout.unit);
        if (!isNoUnit(unit))
            value.unit = m_units.text(unit);
    }
    const qsizetype firstValue = m_values.size();
    bool shortYear = false;
    if (m_layout.date >= 0 && m_layout.date < row.size()) {
        const QStringView date = row.at(m_layout.date);
        value.observedAt = readDate(date);
        if (!value.observedAt && isPendingDate(date, shortYear))
            m_ambiguousDates.append(AmbiguousDate{m_values.size(), 1, 0, date.toString(), shortYear});
    }
    const std::optional<QDateTime> observedAt = value.observedAt;
    const QStringView reference = m_layout.reference >= 0 && m_layout.reference < row.size()
                                      ? row.trimmed(m_layout.reference)
                                      : QStringView();
    take(std::move(value), index, m_layout.value, typed, stored, final, reference);
    noteCellDate(dateCell, firstValue, observedAt);
    return std::nullopt;
}

std::optional<LeftOutReason> SheetScanner::scanWide(cells::RowRef row, qsizetype index, const QList<double> &typed,
                                                    const QStringList &stored, bool dateCell)
{
    const QStringView date = m_layout.date < row.size() ? row.at(m_layout.date) : QStringView();
    const auto observedAt = readDate(date);
    // A date whose day and month could be swapped, or whose century is not written, is read once
    // the column is known.
    bool shortYear = false;
    const bool ambiguous = !observedAt && isPendingDate(date, shortYear);
    if (!observedAt && !ambiguous) {
        if (!holdsWideValue(row, typed))
            return reasonForEmptyRow(row, false);
        if (cells::mayBeCut(date))
            return LeftOutReason::overlongCell;
        if (m_undatedExample.isEmpty())
            m_undatedExample = text::prefix(text::trimmedView(date).toString(), exampleCharacters);
        return LeftOutReason::unreadDate;
    }
    const size_t dateHash = m_observesRows ? qHash(text::trimmedView(date)) : 0;
    const qsizetype firstValue = m_values.size();
    const qint64 countedBefore = m_countedOnly;
    bool yesOrNo = false;
    for (qsizetype c = 0; c < m_header.size() && c < row.size(); ++c) {
        if (c == m_layout.date || !m_columns.at(c))
            continue;
        const QStringView result = row.trimmed(c);
        if (result.isEmpty())
            continue;
        bool final = false;
        const auto number = numberAt(typed, c, result, final);
        FlagTally &flags = m_flags[c];
        flags.note(result, number);
        if (!number) {
            yesOrNo = yesOrNo || cells::isYesOrNo(result);
            continue;
        }
        if (m_observesRows && m_observations.size() < observationsPerRow)
            m_observations.append(columns::PeopleEvidence::Observation{m_columnKeys.at(c), dateHash, *number});
        if (full()) {
            ++m_countedOnly;
            ++flags.countedOnly;
            continue;
        }
        SheetBiomarker value;
        value.name = m_columns.at(c)->first;
        value.resultText = row.string(c, cells::withoutNoUnitWord(result));
        value.numericValue = *number;
        value.unit = m_columns.at(c)->second;
        value.observedAt = observedAt;
        take(std::move(value), index, c, typed, stored, final);
    }
    const bool gave = m_values.size() > firstValue || m_countedOnly > countedBefore;
    if (ambiguous && gave)
        m_ambiguousDates.append(AmbiguousDate{firstValue, m_values.size() - firstValue, m_countedOnly - countedBefore,
                                              date.toString(), shortYear});
    noteCellDate(dateCell, firstValue, observedAt);
    if (gave)
        return std::nullopt;
    const LeftOutReason reason = reasonForEmptyRow(row, true);
    return yesOrNo && reason == LeftOutReason::textResult ? LeftOutReason::flag : reason;
}

// Whether a wide-layout row holds a value in some column.
bool SheetScanner::holdsWideValue(cells::RowRef row, const QList<double> &typed) const
{
    for (qsizetype c = 0; c < m_header.size() && c < row.size(); ++c) {
        if (c == m_layout.date || !m_columns.at(c))
            continue;
        const QStringView result = row.trimmed(c);
        if (!result.isEmpty() && numberAt(typed, c, result))
            return true;
    }
    return false;
}

} // namespace orvu::HealthDataSheetImporter::scanning
