#pragma once

#include "OrvuError.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <optional>
#include <vector>

// Strict JSON reading and safe JSON writing shared by every record.
//
// Reading never repairs: a missing key, a null where a value is required, a value of the wrong
// JSON type or a raw value that matches no enumeration case throws DecodingError naming the key.
// Writing refuses numbers that JSON cannot carry (NaN, infinities): Qt would write them as null,
// and a library saved that way could not be read again.
namespace orvu::json {

class DecodingError : public OrvuError
{
public:
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

    DecodingError(Kind kind, QString key, QString detail = {})
        : m_kind(kind), m_key(std::move(key)), m_detail(std::move(detail)) {}

    Kind kind() const { return m_kind; }
    const QString &key() const { return m_key; }
    QString message() const override;

    // Prefixes the key path with an outer key or index, so that the error names where in the
    // document the fault is ("reports[2].status").
    DecodingError nested(const QString &outer) const;

private:
    Kind m_kind;
    QString m_key;
    QString m_detail;
};

class EncodingError : public OrvuError
{
public:
    explicit EncodingError(QString detail) : m_detail(std::move(detail)) {}
    QString message() const override;

private:
    QString m_detail;
};

// --- reading -------------------------------------------------------------------------------

// The value of `key`; throws keyNotFound when absent and valueNotFound when null.
QJsonValue require(const QJsonObject &object, const QString &key);
// The value of `key`, or none when the key is absent or null.
std::optional<QJsonValue> optional(const QJsonObject &object, const QString &key);

QString toString(const QJsonValue &value, const QString &key);
double toDouble(const QJsonValue &value, const QString &key);
// A JSON number with an integral value that fits in 64 bits (3 and 3.0 are fine, 3.5 is not).
qint64 toInt64(const QJsonValue &value, const QString &key);
int toInt(const QJsonValue &value, const QString &key);
bool toBool(const QJsonValue &value, const QString &key);
QJsonArray toArray(const QJsonValue &value, const QString &key);
QJsonObject toObject(const QJsonValue &value, const QString &key);
QDateTime toDate(const QJsonValue &value, const QString &key);
QUuid toUuid(const QJsonValue &value, const QString &key);
QStringList toStringList(const QJsonValue &value, const QString &key);

inline QString requireString(const QJsonObject &o, const QString &k) { return toString(require(o, k), k); }
inline double requireDouble(const QJsonObject &o, const QString &k) { return toDouble(require(o, k), k); }
inline qint64 requireInt64(const QJsonObject &o, const QString &k) { return toInt64(require(o, k), k); }
inline int requireInt(const QJsonObject &o, const QString &k) { return toInt(require(o, k), k); }
inline bool requireBool(const QJsonObject &o, const QString &k) { return toBool(require(o, k), k); }
inline QJsonArray requireArray(const QJsonObject &o, const QString &k) { return toArray(require(o, k), k); }
inline QJsonObject requireObject(const QJsonObject &o, const QString &k) { return toObject(require(o, k), k); }
inline QDateTime requireDate(const QJsonObject &o, const QString &k) { return toDate(require(o, k), k); }
inline QUuid requireUuid(const QJsonObject &o, const QString &k) { return toUuid(require(o, k), k); }
inline QStringList requireStringList(const QJsonObject &o, const QString &k) { return toStringList(require(o, k), k); }

std::optional<QString> optionalString(const QJsonObject &object, const QString &key);
std::optional<double> optionalDouble(const QJsonObject &object, const QString &key);
std::optional<qint64> optionalInt64(const QJsonObject &object, const QString &key);
std::optional<bool> optionalBool(const QJsonObject &object, const QString &key);
std::optional<QDateTime> optionalDate(const QJsonObject &object, const QString &key);
// A date kept as written (formatWrittenDate), its offset kept.
std::optional<QDateTime> optionalWrittenDate(const QJsonObject &object, const QString &key);

// Decodes each element of an array with `decode(value, indexKey)`, naming the index on failure.
template<typename T, typename Decode>
QList<T> decodeArray(const QJsonArray &array, const QString &key, Decode decode)
{
    QList<T> result;
    result.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString itemKey = key + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
        try {
            result.append(decode(array.at(i), itemKey));
        } catch (const DecodingError &error) {
            if (error.key().startsWith(itemKey))
                throw;
            throw error.nested(itemKey);
        }
    }
    return result;
}

// While one lives on the calling thread, the keys that the decoders read are noted for every
// object read through readObject() (decodeNested() and the record readers use it), and a key of
// such an object that its decoder did not read (with a value other than null) is counted: a key
// that only a later version knows. Reading is otherwise unchanged.
class UnreadKeys
{
public:
    UnreadKeys();
    ~UnreadKeys();
    UnreadKeys(const UnreadKeys &) = delete;
    UnreadKeys &operator=(const UnreadKeys &) = delete;

    // How many objects held a key that was not read.
    int count() const { return m_count.load(std::memory_order_relaxed); }
    // Adds what another thread's check counted (records read on the thread pool).
    void add(int objects) { m_count.fetch_add(objects, std::memory_order_relaxed); }
    // The check living on this thread, if any.
    static UnreadKeys *current();

    // For the readers: the object whose decoder runs now, and each key it reads.
    static void begin(const QJsonObject &object);
    static void end(const QJsonObject &object);
    static void read(const QJsonObject &object, const QString &key);

private:
    struct Reading;
    UnreadKeys *m_outer;
    std::vector<Reading> m_readings;
    std::atomic<int> m_count{0};
};

// Runs `decode(object)` as the reading of `object`: under UnreadKeys, the keys of `object` that
// `decode` does not read through require(), optional() and their kin (or knownKey()) are counted.
template<typename Decode>
auto readObject(const QJsonObject &object, Decode decode)
{
    if (!UnreadKeys::current())
        return decode(object);
    struct Scope
    {
        const QJsonObject &object;
        explicit Scope(const QJsonObject &o) : object(o) { UnreadKeys::begin(object); }
        ~Scope() { UnreadKeys::end(object); }
    } scope(object);
    return decode(object);
}

// A key this version knows but does not read in `object` (an earlier form that the current one
// replaces, or a key read only in another form): not counted as unread.
inline void knownKey(const QJsonObject &object, const QString &key)
{
    if (UnreadKeys::current())
        (void)optional(object, key);
}

// Runs `decode(object)` for a nested object stored under `key`, prefixing any error's key path.
template<typename Decode>
auto decodeNested(const QJsonValue &value, const QString &key, Decode decode)
{
    const QJsonObject object = toObject(value, key);
    try {
        return readObject(object, decode);
    } catch (const DecodingError &error) {
        throw error.nested(key);
    }
}

// Records with `toJson()` and `static fromJson(QJsonObject)`, nested under a key.
template<typename T>
T requireRecord(const QJsonObject &object, const QString &key)
{
    return decodeNested(require(object, key), key, [](const QJsonObject &o) { return T::fromJson(o); });
}

template<typename T>
std::optional<T> optionalRecord(const QJsonObject &object, const QString &key)
{
    if (auto v = optional(object, key))
        return decodeNested(*v, key, [](const QJsonObject &o) { return T::fromJson(o); });
    return std::nullopt;
}

template<typename T>
QList<T> toRecords(const QJsonValue &value, const QString &key)
{
    return decodeArray<T>(toArray(value, key), key, [](const QJsonValue &item, const QString &k) {
        return decodeNested(item, k, [](const QJsonObject &o) { return T::fromJson(o); });
    });
}

template<typename T>
QList<T> requireRecords(const QJsonObject &object, const QString &key)
{
    return toRecords<T>(require(object, key), key);
}

template<typename T>
QJsonArray encodeRecords(const QList<T> &items)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(item.toJson());
    return array;
}

// QJsonDocument::fromJson, keeping every character of every string: a byte-order mark is
// skipped only at the very start of the document (Qt's reader would also drop one that opens a
// string value or key).
QJsonDocument document(const QByteArray &data, QJsonParseError *error = nullptr);

// Parses a whole document; throws DecodingError(dataCorrupted) when it is not valid JSON.
QJsonValue parse(const QByteArray &data);
QJsonObject parseObject(const QByteArray &data);

// Converts the keys of every object inside `value` from snake case to camel case, the way the
// provider replies are read: "source_page" gives "sourcePage", "_private" and "plain" stay as
// they are, and later words are capitalised with the rest of each word in lower case.
QString convertFromSnakeCase(const QString &key);
QJsonValue convertKeysFromSnakeCase(const QJsonValue &value);

// While one lives on the calling thread, an enumeration's raw value that names no case is read
// as the enumeration's first case instead of failing the read, and is counted. Only for looking
// at data that a later version wrote, which is then kept as it is: never for anything saved.
class UnknownValueStandIns
{
public:
    UnknownValueStandIns();
    ~UnknownValueStandIns();
    UnknownValueStandIns(const UnknownValueStandIns &) = delete;
    UnknownValueStandIns &operator=(const UnknownValueStandIns &) = delete;

    // How many values were stood in for.
    int count() const { return m_count; }
    // For the enumeration reader: true, counted, while one lives on this thread.
    static bool standIn();

private:
    UnknownValueStandIns *m_outer;
    int m_count = 0;
};

// --- writing -------------------------------------------------------------------------------

// A JSON number; throws EncodingError for NaN and infinities.
QJsonValue number(double value, const QString &key = {});
QJsonValue number(qint64 value);
inline QJsonValue number(int value) { return number(qint64(value)); }
QJsonValue date(const QDateTime &value);
// A date as formatWrittenDate writes it.
QJsonValue writtenDate(const QDateTime &value);
QJsonValue uuid(const QUuid &value);
QJsonArray stringArray(const QStringList &values);

// Compact UTF-8 JSON; throws EncodingError if anything in the value is a non-finite number.
QByteArray writeCompact(const QJsonValue &value);

// --- shared text forms -----------------------------------------------------------------------

// ISO 8601 internet date-time in UTC with whole seconds: "2026-03-01T08:30:00Z".
QString formatDate(const QDateTime &value);
// Reads the form above; also accepts a "+hh:mm" or "-hh:mm" offset. Returns an invalid
// QDateTime for anything else (fractional seconds included).
QDateTime parseDate(const QString &text);
// A date kept with the offset it was written with (in a zone of that fixed offset, Qt::TimeZone: a
// sheet's date and time, HealthDateParser::parseAsWritten) in the form above with that offset, its wall-clock time as
// written: "2026-03-03T01:30:00+02:00", "2017-03-18T07:55:00+00:00". Any other date as
// formatDate writes it ("Z").
QString formatWrittenDate(const QDateTime &value);
// Reads what formatWrittenDate writes: a "Z" date in UTC, a date with an offset kept with it.
QDateTime parseWrittenDate(const QString &text);
// 36-character hyphenated upper-case text.
QString uuidText(const QUuid &value);
// Reads hyphenated UUID text in either case; null QUuid for anything else.
QUuid parseUuid(const QString &text);

} // namespace orvu::json
