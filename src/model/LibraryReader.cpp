#include "LibraryReader.h"

#include "Json.h"
#include "OrvuState.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

namespace orvu::json {

namespace {

// Far below the parser's own nesting limit: a record nested this deep goes through the one-tree
// reading, which applies the limit to the whole document.
constexpr int deepestRecord = 200;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where one value lies in the text: [begin, end).
struct Stretch
{
    qsizetype begin = 0;
    qsizetype end = 0;
};

// Walks the outline of the document. Checks what finding the ends of values needs; the parser
// checks everything inside them.
class Cursor
{
public:
    explicit Cursor(const QByteArray &text) : m_text(text.constData()), m_at(0), m_size(text.size()) {}

    qsizetype at() const { return m_at; }
    bool atEnd() const { return m_at >= m_size; }
    char peek() const { return m_text[m_at]; }

    void skipSpace()
    {
        while (m_at < m_size && isSpace(m_text[m_at]))
            ++m_at;
    }

    // Skips white space, then takes `c` if it comes next.
    bool take(char c)
    {
        skipSpace();
        if (m_at < m_size && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    // Moves past the string whose opening quote is next.
    bool skipString()
    {
        ++m_at;
        while (m_at < m_size) {
            const char *from = m_text + m_at;
            const auto *quote = static_cast<const char *>(std::memchr(from, '"', std::size_t(m_size - m_at)));
            if (!quote)
                return false;
            const auto *escape = static_cast<const char *>(std::memchr(from, '\\', std::size_t(quote - from)));
            if (!escape) {
                m_at = quote - m_text + 1;
                return true;
            }
            m_at = escape - m_text + 2; // the escape and the character it escapes
        }
        return false;
    }

    // Moves past the value that comes next (after white space).
    bool skipValue()
    {
        skipSpace();
        if (atEnd())
            return false;
        const char first = peek();
        if (first == '"')
            return skipString();
        if (first != '{' && first != '[') {
            // A number, true, false or null: up to the next delimiter.
            while (m_at < m_size && !isSpace(m_text[m_at]) && m_text[m_at] != ',' && m_text[m_at] != '}'
                   && m_text[m_at] != ']')
                ++m_at;
            return true;
        }
        int depth = 0;
        while (m_at < m_size) {
            const char c = m_text[m_at];
            if (c == '"') {
                if (!skipString())
                    return false;
                continue;
            }
            ++m_at;
            if (c == '{' || c == '[') {
                if (++depth > deepestRecord)
                    return false;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return true;
            }
        }
        return false;
    }

private:
    const char *m_text;
    qsizetype m_at;
    qsizetype m_size;
};

// The three record lists, in the order OrvuState keeps them.
enum List { reports, dataSheets, measurements, listCount };

int listOf(QByteArrayView key)
{
    if (key == "reports")
        return reports;
    if (key == "dataSheets")
        return dataSheets;
    if (key == "measurements")
        return measurements;
    return -1;
}

struct Outline
{
    // Each list's array (brackets included) and its records, when the list is an array.
    std::optional<Stretch> array[listCount];
    QList<Stretch> records[listCount];
};

// The outline of a library document, or none when it is out of the ordinary.
std::optional<Outline> outline(const QByteArray &text)
{
    Outline found;
    bool seen[listCount] = {};
    Cursor cursor(text);
    if (!cursor.take('{'))
        return std::nullopt;
    if (!cursor.take('}')) {
        for (;;) {
            cursor.skipSpace();
            if (cursor.atEnd() || cursor.peek() != '"')
                return std::nullopt;
            const qsizetype keyBegin = cursor.at() + 1;
            if (!cursor.skipString())
                return std::nullopt;
            const QByteArrayView key(text.constData() + keyBegin, cursor.at() - 1 - keyBegin);
            if (key.contains('\\'))
                return std::nullopt;
            if (!cursor.take(':'))
                return std::nullopt;
            const int list = listOf(key);
            if (list >= 0) {
                if (seen[list])
                    return std::nullopt;
                seen[list] = true;
            }
            if (list >= 0 && cursor.take('[')) {
                const qsizetype arrayBegin = cursor.at() - 1;
                if (!cursor.take(']')) {
                    for (;;) {
                        cursor.skipSpace();
                        const qsizetype begin = cursor.at();
                        if (!cursor.skipValue())
                            return std::nullopt;
                        found.records[list].append({begin, cursor.at()});
                        if (cursor.take(','))
                            continue;
                        if (cursor.take(']'))
                            break;
                        return std::nullopt;
                    }
                }
                found.array[list] = Stretch{arrayBegin, cursor.at()};
            } else if (!cursor.skipValue()) {
                return std::nullopt;
            }
            if (cursor.take(','))
                continue;
            if (cursor.take('}'))
                break;
            return std::nullopt;
        }
    }
    cursor.skipSpace();
    if (!cursor.atEnd())
        return std::nullopt;
    return found;
}

// Parses and decodes each record from its stretch of `text`, in parallel; none when any fails.
template<typename T>
std::optional<QList<T>> decodeRecords(const QByteArray &text, const QList<Stretch> &stretches)
{
    std::vector<std::optional<T>> decoded(std::size_t(stretches.size()));
    std::vector<qsizetype> indices(decoded.size());
    std::iota(indices.begin(), indices.end(), qsizetype(0));
    std::atomic<bool> failed{false};
    // The caller's check of unread keys, if any, also covers the records read on pool threads.
    UnreadKeys *const unreadKeys = UnreadKeys::current();
    QtConcurrent::blockingMap(indices, [&](qsizetype i) {
        if (failed.load(std::memory_order_relaxed))
            return;
        const Stretch stretch = stretches.at(i);
        try {
            QJsonParseError error{};
            const QJsonDocument parsed = document(
                QByteArray::fromRawData(text.constData() + stretch.begin, stretch.end - stretch.begin), &error);
            if (error.error != QJsonParseError::NoError || !parsed.isObject()) {
                failed.store(true, std::memory_order_relaxed);
                return;
            }
            const QJsonObject object = parsed.object();
            if (unreadKeys) {
                // A check of this task's own (this may be any thread, the caller's included),
                // added to the caller's.
                UnreadKeys here;
                decoded[std::size_t(i)] = readObject(object, [](const QJsonObject &o) { return T::fromJson(o); });
                if (here.count() > 0)
                    unreadKeys->add(here.count());
            } else {
                decoded[std::size_t(i)] = T::fromJson(object);
            }
        } catch (...) {
            failed.store(true, std::memory_order_relaxed);
        }
    });
    if (failed.load())
        return std::nullopt;
    QList<T> records;
    records.reserve(stretches.size());
    for (std::optional<T> &record : decoded)
        records.append(std::move(*record));
    return records;
}

// The library with its record lists read in parallel, or none when that reading does not apply.
std::optional<OrvuState> readInParts(const QByteArray &text)
{
    const std::optional<Outline> parts = outline(text);
    if (!parts)
        return std::nullopt;
    qsizetype recordCount = 0;
    for (const QList<Stretch> &records : parts->records)
        recordCount += records.size();
    if (recordCount < 2)
        return std::nullopt; // nothing to share out

    // Everything but the records, read as before: the lists stand there empty.
    QByteArray rest;
    rest.reserve(4096);
    qsizetype copied = 0;
    std::vector<Stretch> arrays;
    for (const std::optional<Stretch> &array : parts->array) {
        if (array)
            arrays.push_back(*array);
    }
    std::sort(arrays.begin(), arrays.end(), [](Stretch a, Stretch b) { return a.begin < b.begin; });
    for (const Stretch &array : arrays) {
        rest.append(QByteArrayView(text).sliced(copied, array.begin - copied));
        rest.append("[]");
        copied = array.end;
    }
    rest.append(QByteArrayView(text).sliced(copied));

    try {
        OrvuState state = readObject(parseObject(rest), [](const QJsonObject &o) { return OrvuState::fromJson(o); });
        auto reportList = decodeRecords<HealthReport>(text, parts->records[reports]);
        if (!reportList)
            return std::nullopt;
        auto sheetList = decodeRecords<HealthDataSheet>(text, parts->records[dataSheets]);
        if (!sheetList)
            return std::nullopt;
        auto measurementList = decodeRecords<ManualMeasurement>(text, parts->records[measurements]);
        if (!measurementList)
            return std::nullopt;
        state.reports = std::move(*reportList);
        state.dataSheets = std::move(*sheetList);
        state.measurements = std::move(*measurementList);
        return state;
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

} // namespace

OrvuState readLibrary(const QByteArray &text)
{
    if (std::optional<OrvuState> state = readInParts(text))
        return std::move(*state);
    return readObject(parseObject(text), [](const QJsonObject &o) { return OrvuState::fromJson(o); });
}

} // namespace orvu::json
