#include "intake/JsonSheetReader.h"

#include "model/TextRules.h"

#include <QLocale>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvu::HealthDataSheetImporter {

namespace {

using Kind = HealthDataSheetImportError::Kind;

// The deepest nesting read; deeper documents are refused as unreadable.
constexpr int maximumDepth = 1024;

constexpr std::array<const char *, 11> columnRanking{
    "marker", "biomarker", "test", "test_name", "name", "result", "value", "unit", "date", "report_date",
    "collection_date"};

// The keys of a top-level object that may hold the records, in the order they are looked at.
constexpr std::array<const char *, 4> recordKeys{"biomarkers", "results", "data", "rows"};

qsizetype columnRank(const QString &key)
{
    const QString lower = key.toLower();
    for (std::size_t i = 0; i < columnRanking.size(); ++i) {
        if (lower == QLatin1StringView(columnRanking[i]))
            return qsizetype(i);
    }
    return qsizetype(columnRanking.size());
}

// Orders by Unicode scalar values (QString's own order compares UTF-16 units).
bool lessByCodePoints(const QString &a, const QString &b)
{
    const auto ua = a.toUcs4();
    const auto ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

// UTF-8 (already checked by the reader) as text, a leading U+FEFF included: QString::fromUtf8
// would take it for a byte-order mark and drop it.
QString textOf(const std::string &utf8)
{
    static constexpr std::string_view mark("\xEF\xBB\xBF");
    QString text;
    std::size_t at = 0;
    while (utf8.compare(at, mark.size(), mark) == 0) {
        text += QChar(0xFEFF);
        at += mark.size();
    }
    text += QString::fromUtf8(utf8.data() + at, qsizetype(utf8.size() - at));
    return text;
}

// The plain decimal text of a number: integers in full, other values in their shortest form.
QString integerText(qint64 value)
{
    return QString::number(value);
}

QString doubleText(double number)
{
    if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0)
        return QString::number(qint64(number));
    return QLocale::c().toString(number, 'g', QLocale::FloatingPointShortest);
}

void appendQuoted(std::string &out, const std::string &text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[(c >> 4) & 0xf];
                out += hex[c & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// One array that may hold the records, as it is read.
struct Candidate
{
    bool seen = false;    // the key was met (the last time it was met counts)
    bool isArray = false; // its value is an array
    bool valid = false;   // … and every element so far is an object
    bool tooWide = false; // its records hold more keys than the limit
    std::unordered_map<std::string, int> keyIndex;
    std::vector<std::string> keys;
    // The cells of the first records, by key index; the last value of a repeated key counts.
    std::vector<std::vector<std::pair<int, QString>>> records;
    qint64 recordCount = 0;
    // Per key: the record that last set it and where its cell stands in that record.
    std::vector<qint64> lastRecord;
    std::vector<qsizetype> position;

    void reset()
    {
        *this = Candidate();
        seen = true;
    }
};

// Receives the reader's events and keeps what the row table needs.
class RecordsReader
{
public:
    using json = nlohmann::json;

    // The records of array `candidate` past the kept ones, for a second reading: each is handed
    // to `visit` as a row, its cells placed by `columnOf`.
    struct Tail
    {
        int candidate;
        const std::vector<qsizetype> *columnOf;
        qsizetype width;
        const std::function<void(const QStringList &)> *visit;
    };

    RecordsReader(qsizetype maxColumns, qsizetype keptRecords, const Tail *tail = nullptr)
        : m_maxColumns(maxColumns), m_keptRecords(keptRecords), m_tail(tail) {}

    bool null()
    {
        return scalar([] { return std::string("null"); }, [] { return QString(); });
    }
    bool boolean(bool value)
    {
        return scalar([value] { return std::string(value ? "true" : "false"); },
                      [value] { return value ? QStringLiteral("true") : QStringLiteral("false"); });
    }
    bool number_integer(json::number_integer_t value)
    {
        return scalar([value] { return std::to_string(value); }, [value] { return integerText(value); });
    }
    bool number_unsigned(json::number_unsigned_t value)
    {
        // Past the signed 64-bit range a number is a double, as in every other reader here.
        if (value <= json::number_unsigned_t(std::numeric_limits<qint64>::max()))
            return number_integer(json::number_integer_t(value));
        return number_float(double(value), std::string());
    }
    bool number_float(json::number_float_t value, const std::string &)
    {
        if (!std::isfinite(value))
            return false; // a number beyond the range of a double
        return scalar([value] { return doubleText(value).toStdString(); }, [value] { return doubleText(value); });
    }
    bool string(std::string &value)
    {
        if (m_resourceTypeNext && m_depth == 1 && !m_capturing)
            m_resourceType = text::prefix(textOf(value), 64);
        return scalar(
            [&value] {
                std::string quoted;
                appendQuoted(quoted, value);
                return quoted;
            },
            [&value] { return text::prefix(textOf(value), maximumCellCharacters); });
    }
    bool binary(json::binary_t &) { return false; }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string &name)
    {
        if (m_capturing) {
            if (!m_nesting.back().first)
                m_capture += ',';
            m_nesting.back().first = false;
            appendQuoted(m_capture, name);
            m_capture += ':';
            return true;
        }
        if (m_active && m_depth == m_arrayDepth + 1) {
            m_cellKey = keyIndex(name);
            return true;
        }
        if (m_topIsObject && m_depth == 1) {
            m_resourceTypeNext = name == "resourceType";
            m_pending = nullptr;
            for (std::size_t i = 0; i < recordKeys.size(); ++i) {
                if (name == recordKeys[i]) {
                    m_candidates[i + 1].reset();
                    m_pending = &m_candidates[i + 1];
                }
            }
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

    // The records chosen once the whole document is read, or none.
    const Candidate *chosen() const
    {
        if (!m_topIsObject)
            return m_candidates[0].valid ? &m_candidates[0] : nullptr;
        for (std::size_t i = 1; i < m_candidates.size(); ++i) {
            if (m_candidates[i].seen && m_candidates[i].valid)
                return &m_candidates[i];
        }
        return nullptr;
    }

    bool topIsContainer() const { return m_topIsObject || m_topIsArray; }

    int candidateIndex(const Candidate *candidate) const { return int(candidate - m_candidates.data()); }

    // The resourceType a top-level object gives, as FHIR resources do; empty otherwise.
    const QString &resourceType() const { return m_resourceType; }

private:
    bool inRecord() const { return m_active && m_depth == m_arrayDepth + 1 && m_cellKey >= 0; }

    // Whether the record being read is kept, or read for the tail.
    bool readsRecord() const
    {
        return !m_active->tooWide && (m_active->recordCount < m_keptRecords || m_inTail);
    }

    // A scalar value: a piece of a nested value's text, a record's cell, an element of the
    // records array (which is then no records array), or the value of a top-level key.
    template<typename Nested, typename Cell>
    bool scalar(Nested nested, Cell cell)
    {
        if (m_capturing) {
            beforeNestedValue();
            m_capture += nested();
            return true;
        }
        if (inRecord())
            setCell(cell);
        else if (m_active && m_depth == m_arrayDepth)
            invalidate();
        if (m_depth == 0)
            return false; // a scalar is no sheet
        if (m_pending && m_depth == 1)
            m_pending = nullptr; // the key's value is not an array: it stays not valid
        return true;
    }

    bool open(bool isObject)
    {
        if (m_depth >= maximumDepth)
            return false;
        if (m_capturing) {
            beforeNestedValue();
            m_capture += isObject ? '{' : '[';
            m_nesting.push_back({isObject, true});
        } else if (m_depth == 0) {
            m_topIsObject = isObject;
            m_topIsArray = !isObject;
            if (!isObject)
                activate(&m_candidates[0], 1);
        } else if (m_pending && m_depth == 1) {
            if (!isObject)
                activate(m_pending, 2);
            m_pending = nullptr;
        } else if (m_active && m_depth == m_arrayDepth) {
            if (isObject)
                beginRecord();
            else
                invalidate();
        } else if (inRecord() && readsRecord()) {
            // A nested value of a kept record: kept as its compact JSON text.
            m_capturing = true;
            m_capture.clear();
            m_capture += isObject ? '{' : '[';
            m_nesting.assign(1, {isObject, true});
        }
        ++m_depth;
        return true;
    }

    bool close()
    {
        --m_depth;
        if (m_capturing) {
            m_capture += m_nesting.back().isObject ? '}' : ']';
            m_nesting.pop_back();
            if (m_nesting.empty()) {
                m_capturing = false;
                setCell([this] { return text::prefix(textOf(m_capture), maximumCellCharacters); });
            }
        } else if (m_active && m_depth == m_arrayDepth) {
            endRecord();
        } else if (m_active && m_depth == m_arrayDepth - 1) {
            m_active = nullptr; // the records array is complete
        }
        return true;
    }

    void activate(Candidate *candidate, int arrayDepth)
    {
        candidate->isArray = true;
        candidate->valid = true;
        m_active = candidate;
        m_arrayDepth = arrayDepth;
    }

    void invalidate()
    {
        m_active->valid = false;
        m_active->records = {};
        m_active = nullptr;
    }

    void beginRecord()
    {
        m_cellKey = -1;
        if (m_active->recordCount < m_keptRecords && !m_active->tooWide) {
            m_active->records.emplace_back();
        } else if (m_tail && !m_active->tooWide && candidateIndex(m_active) == m_tail->candidate) {
            m_inTail = true;
            m_tailRecord.clear();
        }
    }

    void endRecord()
    {
        m_cellKey = -1;
        if (m_inTail) {
            m_inTail = false;
            QStringList row(m_tail->width);
            for (auto &[key, text] : m_tailRecord) {
                if (std::size_t(key) < m_tail->columnOf->size())
                    row[(*m_tail->columnOf)[std::size_t(key)]] = std::move(text);
            }
            (*m_tail->visit)(row);
        }
        ++m_active->recordCount;
    }

    int keyIndex(const std::string &name)
    {
        Candidate &c = *m_active;
        const auto found = c.keyIndex.find(name);
        if (found != c.keyIndex.end())
            return found->second;
        if (c.tooWide)
            return -1;
        const int index = int(c.keys.size());
        if (m_maxColumns >= 0 && qsizetype(index) >= m_maxColumns) {
            // The column row alone would be too wide: nothing more of these records is needed.
            c.tooWide = true;
            c.records = {};
            c.keyIndex = {};
            return -1;
        }
        c.keyIndex.emplace(name, index);
        c.keys.push_back(name);
        c.lastRecord.push_back(-1);
        c.position.push_back(0);
        return index;
    }

    template<typename MakeText>
    void setCell(MakeText makeText)
    {
        Candidate &c = *m_active;
        const int key = m_cellKey;
        m_cellKey = -1;
        if (key < 0 || c.tooWide || (c.recordCount >= m_keptRecords && !m_inTail))
            return;
        auto &record = m_inTail ? m_tailRecord : c.records.back();
        if (c.lastRecord[std::size_t(key)] == c.recordCount) {
            record[std::size_t(c.position[std::size_t(key)])].second = makeText();
            return;
        }
        c.lastRecord[std::size_t(key)] = c.recordCount;
        c.position[std::size_t(key)] = qsizetype(record.size());
        record.emplace_back(key, makeText());
    }

    void beforeNestedValue()
    {
        Nesting &level = m_nesting.back();
        if (!level.isObject) {
            if (!level.first)
                m_capture += ',';
            level.first = false;
        }
    }

    struct Nesting
    {
        bool isObject;
        bool first;
    };

    qsizetype m_maxColumns;
    qsizetype m_keptRecords;
    int m_depth = 0;
    bool m_topIsObject = false;
    bool m_topIsArray = false;
    // [0]: a top-level array; [1…4]: the record keys of a top-level object.
    std::array<Candidate, 5> m_candidates;
    Candidate *m_pending = nullptr; // a record key whose value comes next
    Candidate *m_active = nullptr;  // the records array being read
    int m_arrayDepth = 0;           // the depth inside that array
    int m_cellKey = -1;             // the key whose value comes next in the record being read
    bool m_capturing = false;       // inside a nested value of a record
    std::string m_capture;
    std::vector<Nesting> m_nesting;
    const Tail *m_tail;
    bool m_inTail = false; // reading a record of the tail
    std::vector<std::pair<int, QString>> m_tailRecord;
    bool m_resourceTypeNext = false; // the next top-level value is the resourceType's
    QString m_resourceType;
};

} // namespace

JsonTable readJsonTable(const QByteArray &data, qsizetype maxColumns)
{
    RecordsReader reader(maxColumns, maximumRows - 1);
    const char *begin = data.constData();
    if (!nlohmann::json::sax_parse(begin, begin + data.size(), &reader) || !reader.topIsContainer())
        throw HealthDataSheetImportError(Kind::unreadable);
    const Candidate *records = reader.chosen();
    if (!records) {
        // A FHIR resource says what it is; only a plain name is repeated.
        QString type = reader.resourceType();
        const bool plain = !type.isEmpty() && std::all_of(type.cbegin(), type.cend(), [](QChar c) {
            return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        });
        throw HealthDataSheetImportError::notTable(plain ? type : QString());
    }
    JsonTable table;
    table.recordCount = records->recordCount;
    table.candidate = reader.candidateIndex(records);
    if (records->recordCount == 0)
        return table;
    if (records->tooWide)
        throw HealthDataSheetImportError(Kind::workbookLimit);

    // Columns by rank, then by code points; each key's place among them.
    QStringList columns;
    columns.reserve(qsizetype(records->keys.size()));
    for (const std::string &key : records->keys)
        columns.append(textOf(key));
    std::vector<int> order(records->keys.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::vector<qsizetype> ranks(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        ranks[i] = columnRank(columns.at(qsizetype(i)));
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (ranks[std::size_t(a)] != ranks[std::size_t(b)])
            return ranks[std::size_t(a)] < ranks[std::size_t(b)];
        return lessByCodePoints(columns.at(a), columns.at(b));
    });
    table.columnOf.resize(order.size());
    QStringList header;
    header.reserve(columns.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        table.columnOf[std::size_t(order[i])] = qsizetype(i);
        header.append(columns.at(order[i]));
    }

    table.rows.reserve(qsizetype(records->records.size()) + 1);
    table.rows.append(header);
    for (const auto &record : records->records) {
        QStringList row(header.size());
        for (const auto &[key, text] : record)
            row[table.columnOf[std::size_t(key)]] = text;
        table.rows.append(std::move(row));
    }
    return table;
}

RowTable readJsonRows(const QByteArray &data, qsizetype maxColumns, qint64 *recordCount)
{
    JsonTable table = readJsonTable(data, maxColumns);
    if (recordCount)
        *recordCount = table.recordCount;
    return std::move(table.rows);
}

void forEachJsonRecordPastTable(const QByteArray &data, const JsonTable &table,
                                const std::function<void(const QStringList &)> &visit)
{
    if (table.rows.isEmpty() || table.recordCount < table.rows.size())
        return;
    const RecordsReader::Tail tail{table.candidate, &table.columnOf, table.rows.constFirst().size(), &visit};
    RecordsReader reader(qsizetype(table.columnOf.size()), maximumRows - 1, &tail);
    const char *begin = data.constData();
    nlohmann::json::sax_parse(begin, begin + data.size(), &reader);
}

} // namespace orvu::HealthDataSheetImporter
