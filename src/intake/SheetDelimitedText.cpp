#include "SheetDelimitedText.h"

#include "intake/HealthDataSheetImporter.h"

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <utility>

namespace orvu::HealthDataSheetImporter::delimited {

namespace {

const char16_t *unitsOf(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// A first line with text "sep=X", "SEP=X" or "\"sep=X\"": the delimiter it names and where the
// next line starts.
std::optional<Dialect> separatorLine(const QString &text)
{
    // Blank lines before it are no obstacle.
    qsizetype pos = 0;
    for (qsizetype i = 0; i < text.size() && text::isWhitespaceOrNewline(text.at(i).unicode()); ++i) {
        if (text.at(i) == u'\n' || text.at(i) == u'\r')
            pos = i + 1;
    }
    const bool quoted = pos < text.size() && text.at(pos) == u'"';
    if (quoted)
        ++pos;
    if (text.size() < pos + 5 || QStringView(text).sliced(pos, 4).compare(u"sep=", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    pos += 4;
    const QChar delimiter = text.at(pos++);
    if (delimiter == u'\n' || delimiter == u'\r')
        return std::nullopt;
    if (quoted) {
        if (pos >= text.size() || text.at(pos) != u'"')
            return std::nullopt;
        ++pos;
    }
    while (pos < text.size() && (text.at(pos) == u' ' || (text.at(pos) == u'\t' && delimiter != u'\t')))
        ++pos;
    if (pos < text.size() && text.at(pos) != u'\n' && text.at(pos) != u'\r')
        return std::nullopt;
    if (pos < text.size() && text.at(pos) == u'\r')
        ++pos;
    if (pos < text.size() && text.at(pos) == u'\n')
        ++pos;
    return Dialect{delimiter, pos};
}

} // namespace

Dialect findDialect(const QString &text, QChar preferred)
{
    if (const auto line = separatorLine(text))
        return *line;

    constexpr std::array<char16_t, 4> candidates{u',', u';', u'\t', u'|'};
    constexpr int linesLooked = 20;
    constexpr qsizetype unitsLooked = 1 << 20;
    // Per candidate: the field count its lines of more than one field share, while they agree,
    // and how many such lines there are. A title, a note or a blank line above the table splits
    // into one field and says nothing.
    std::array<qsizetype, candidates.size()> fields{};
    std::array<int, candidates.size()> splitLines{};
    std::array<bool, candidates.size()> consistent{};
    consistent.fill(true);
    std::array<qsizetype, candidates.size()> onLine{};
    // Per candidate: lines with text that it leaves whole between lines that it splits (a table
    // has none inside it; a title above one has the table's header below it), and those since the
    // last line it split.
    std::array<int, candidates.size()> wholeInside{};
    std::array<int, candidates.size()> wholeSince{};
    int lines = 0;
    bool inQuotes = false;
    bool lineHasText = false;
    const auto endLine = [&] {
        if (lineHasText) {
            for (std::size_t c = 0; c < candidates.size(); ++c) {
                const qsizetype count = onLine[c] + 1;
                if (count < 2) {
                    wholeSince[c] += splitLines[c] > 0 ? 1 : 0;
                    continue;
                }
                wholeInside[c] += std::exchange(wholeSince[c], 0);
                if (splitLines[c] == 0)
                    fields[c] = count;
                else if (fields[c] != count)
                    consistent[c] = false;
                ++splitLines[c];
            }
            ++lines;
        }
        onLine.fill(0);
        lineHasText = false;
    };
    const qsizetype end = std::min(text.size(), unitsLooked);
    for (qsizetype i = 0; i < end && lines < linesLooked; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit == u'"') {
            inQuotes = !inQuotes;
            lineHasText = true;
            continue;
        }
        if (inQuotes)
            continue;
        if (unit == u'\n' || unit == u'\r') {
            endLine();
            continue;
        }
        bool delimiter = false;
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            if (unit == candidates[c]) {
                ++onLine[c];
                delimiter = true;
            }
        }
        if (!delimiter && unit != u' ')
            lineHasText = true;
    }
    if (lines < linesLooked && !inQuotes)
        endLine();

    // The consistent candidate that splits the most lines wins, then the one that leaves fewer
    // lines whole inside the table it splits (a title with a comma above a table of decimal
    // commas), then the one giving more fields, then `preferred`, then the order above.
    Dialect best{preferred, 0};
    std::optional<std::tuple<int, int, qsizetype>> bestRank;
    const auto consider = [&](std::size_t c) {
        if (!consistent[c] || splitLines[c] == 0)
            return;
        const auto rank = std::make_tuple(splitLines[c], -wholeInside[c], fields[c]);
        if (!bestRank || rank > *bestRank) {
            best.delimiter = QChar(candidates[c]);
            bestRank = rank;
        }
    };
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (preferred == QChar(candidates[c]))
            consider(c);
    }
    for (std::size_t c = 0; c < candidates.size(); ++c)
        consider(c);
    return best;
}

Reader::Reader(const QString &text, Dialect dialect, qsizetype maxCells)
    : m_units(unitsOf(text)), m_size(text.size()), m_delimiter(dialect.delimiter.unicode()), m_maxCells(maxCells),
      m_cursor(text), m_pos(dialect.start)
{
}

Reader::Step Reader::next()
{
    for (;;) {
        if (m_pos >= m_size)
            return Step::end;
        readRow();
        if (!m_rowHasText)
            continue;
        const bool pastCap = m_keptRows >= maximumRows;
        if (pastCap)
            ++m_rowsPastCap;
        else
            ++m_keptRows;
        if (!pastCap && m_maxCells >= 0 && m_rowCells > m_maxCells)
            return Step::tooWide;
        m_cells.clear();
        for (const CellRef &ref : std::as_const(m_refs)) {
            const QStringView source = ref.inBuffer ? QStringView(m_buffer) : QStringView(m_units, m_size);
            m_cells.append(source.sliced(ref.start, ref.size));
        }
        return pastCap ? Step::rowPastCap : Step::row;
    }
}

// Whether the unit at `pos` is a user-perceived character on its own. Below U+0300 no code unit
// joins its neighbour except in CR LF, so the grapheme boundaries are asked for only beside other
// units.
bool Reader::standsAlone(qsizetype pos)
{
    const bool before = pos == 0 || m_units[pos - 1] < 0x300 || m_cursor.isBoundary(pos);
    return before && (pos + 1 >= m_size || m_units[pos + 1] < 0x300 || m_cursor.isBoundary(pos + 1));
}

// Reads one row, up to and including its line break or the end of the text.
void Reader::readRow()
{
    m_refs.clear();
    m_buffer.clear();
    m_rowCells = 0;
    m_rowHasText = false;
    for (;;) {
        beginField();
        bool inQuotes = false;
        qsizetype runStart = m_pos;
        for (;;) {
            while (m_pos < m_size) {
                const char16_t unit = m_units[m_pos];
                if (isQuoteOrDelimiter(unit) || unit == u'\n' || unit == u'\r')
                    break;
                ++m_pos;
            }
            if (m_pos >= m_size) {
                addPiece(runStart, m_size);
                finishField();
                return;
            }
            const char16_t unit = m_units[m_pos];
            if (unit == u'\n' || unit == u'\r') {
                if (inQuotes) {
                    ++m_pos;
                    continue;
                }
                addPiece(runStart, m_pos);
                m_pos += (unit == u'\r' && m_pos + 1 < m_size && m_units[m_pos + 1] == u'\n') ? 2 : 1;
                finishField();
                return;
            }
            if (!standsAlone(m_pos)) {
                ++m_pos; // part of a longer character: text
                continue;
            }
            if (unit == u'"') {
                if (inQuotes && m_pos + 1 < m_size && m_units[m_pos + 1] == u'"' && standsAlone(m_pos + 1)) {
                    addPiece(runStart, m_pos + 1); // one quote of the two
                    m_pos += 2;
                } else {
                    addPiece(runStart, m_pos);
                    inQuotes = !inQuotes;
                    ++m_pos;
                }
                runStart = m_pos;
                continue;
            }
            if (inQuotes) {
                ++m_pos;
                continue;
            }
            addPiece(runStart, m_pos); // the delimiter
            ++m_pos;
            finishField();
            break;
        }
    }
}

void Reader::beginField()
{
    m_pieces = 0;
    m_fieldUnits = 0;
    m_bufferStart = m_buffer.size();
}

void Reader::addPiece(qsizetype start, qsizetype end)
{
    if (start == end)
        return;
    m_fieldUnits += end - start;
    if (m_pieces == 1) // the field no longer lies in one piece of the text: copy it
        m_buffer.append(QStringView(m_units + m_firstStart, m_firstEnd - m_firstStart));
    if (m_pieces >= 1) {
        m_buffer.append(QStringView(m_units + start, end - start));
    } else {
        m_firstStart = start;
        m_firstEnd = end;
    }
    ++m_pieces;
}

void Reader::finishField()
{
    bool inBuffer = m_pieces > 1;
    // More code units than a cell holds characters: cut the field to its first characters.
    if (m_fieldUnits > maximumCellCharacters) {
        if (!inBuffer)
            m_buffer.append(QStringView(m_units + m_firstStart, m_firstEnd - m_firstStart));
        inBuffer = true;
        const QString cut = text::prefix(m_buffer.sliced(m_bufferStart), maximumCellCharacters);
        m_buffer.truncate(m_bufferStart);
        m_buffer.append(cut);
    }
    QStringView field;
    if (inBuffer)
        field = QStringView(m_buffer).sliced(m_bufferStart);
    else if (m_pieces == 1)
        field = QStringView(m_units + m_firstStart, m_firstEnd - m_firstStart);
    const QStringView cell = text::trimmedView(field);
    if (!cell.isEmpty())
        m_rowHasText = true;
    if (m_maxCells < 0 || m_rowCells < m_maxCells + 1) {
        const qsizetype start = cell.isEmpty() ? 0 : cell.utf16() - (inBuffer ? unitsOf(m_buffer) : m_units);
        m_refs.append(CellRef{inBuffer, start, cell.size()});
    }
    ++m_rowCells;
}

} // namespace orvu::HealthDataSheetImporter::delimited
