/*
 * Turns JSON bytes into type-checked values and values back into JSON text. A read goes from
 * parse() to an object, where require() or optional() fetches a key and a converter such as
 * toInt64() checks its type; a failure is thrown as a DecodingError, whose key path nested()
 * lengthens on the way out. Writing ends in writeCompact(), which checks the whole tree for
 * non-finite numbers before it serialises. The two key lookups also report to the innermost
 * UnreadKeys of the calling thread, kept in a thread-local pointer, so begin(), read() and end()
 * have to follow the nesting of the objects being decoded.
 */
#include "Json.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVarLengthArray>

#include <cmath>

namespace orvu::json {

QString DecodingError::message() const
{
    QString reason;
    switch (m_kind) {
    case Kind::keyNotFound:
        reason = QStringLiteral("the key \"%1\" is missing").arg(m_key);
        break;
    case Kind::valueNotFound:
        reason = QStringLiteral("the value of \"%1\" is null").arg(m_key);
        break;
    case Kind::typeMismatch:
        reason = QStringLiteral("the value of \"%1\" has the wrong type").arg(m_key);
        break;
    case Kind::dataCorrupted:
        // parse() throws with an empty key when the document as a whole cannot be read, so that
        // case gets a wording without a key name.
        reason = m_key.isEmpty() ? QStringLiteral("the data is corrupted")
                                 : QStringLiteral("the value of \"%1\" is not valid").arg(m_key);
        break;
    }
    if (!m_detail.isEmpty())
        reason += QStringLiteral(" (") + m_detail + QLatin1Char(')');
    return QStringLiteral("The data could not be read: ") + reason + QLatin1Char('.');
}

// Returns a copy with the longer path and leaves this error as it was. An inner key "status" under
// "reports[2]" gives "reports[2].status"; an inner key that opens with a bracket is joined without
// a point, and an empty one leaves just the outer key.
DecodingError DecodingError::nested(const QString &outer) const
{
    QString path = outer;
    if (!m_key.isEmpty())
        path += (m_key.startsWith(QLatin1Char('[')) ? QString() : QStringLiteral(".")) + m_key;
    return DecodingError(m_kind, path, m_detail);
}

QString EncodingError::message() const
{
    return QStringLiteral("The data could not be written: ") + m_detail + QLatin1Char('.');
}

QJsonValue require(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw DecodingError(DecodingError::Kind::keyNotFound, key);
    if (it->isNull())
        throw DecodingError(DecodingError::Kind::valueNotFound, key);
    // Noted after the null check on purpose: UnreadKeys::end() compares the number of keys read
    // with the number of keys that hold a value, and a null counted here would upset that
    // comparison.
    if (UnreadKeys::current())
        UnreadKeys::read(object, key);
    return *it;
}

std::optional<QJsonValue> optional(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull())
        return std::nullopt;
    if (UnreadKeys::current())
        UnreadKeys::read(object, key);
    return *it;
}

static DecodingError mismatch(const QString &key, const char *expected)
{
    return DecodingError(DecodingError::Kind::typeMismatch, key,
                         QStringLiteral("expected %1").arg(QLatin1String(expected)));
}

QString toString(const QJsonValue &value, const QString &key)
{
    if (!value.isString())
        throw mismatch(key, "a string");
    return value.toString();
}

double toDouble(const QJsonValue &value, const QString &key)
{
    if (!value.isDouble())
        throw mismatch(key, "a number");
    return value.toDouble();
}

// Integers that QJsonValue holds as such are returned directly, without passing through a double,
// which would lose digits above 2^53. A number held as a double, such as 1e3, is accepted if it
// has no fraction and fits.
qint64 toInt64(const QJsonValue &value, const QString &key)
{
    if (!value.isDouble())
        throw mismatch(key, "an integer");
    // QJsonValue keeps integers written without a fraction exactly; others arrive as doubles.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int)
        return variant.toLongLong();
    const double d = value.toDouble();
    // The bounds are -2^63 and 2^63. The lower one is a valid qint64, but the largest qint64, 2^63
    // - 1, has no exact double and would round up to 2^63, so the upper bound itself is excluded.
    // Converting a double outside this range to qint64 is undefined behaviour, so the test has to
    // come before the cast.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
        throw mismatch(key, "an integer");
    return qint64(d);
}

// Narrows in a second step, so that 3000000000 passes toInt64() and is then refused here instead
// of wrapping to a negative number.
int toInt(const QJsonValue &value, const QString &key)
{
    const qint64 v = toInt64(value, key);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw mismatch(key, "an integer in range");
    return int(v);
}

bool toBool(const QJsonValue &value, const QString &key)
{
    if (!value.isBool())
        throw mismatch(key, "true or false");
    return value.toBool();
}

QJsonArray toArray(const QJsonValue &value, const QString &key)
{
    if (!value.isArray())
        throw mismatch(key, "an array");
    return value.toArray();
}

QJsonObject toObject(const QJsonValue &value, const QString &key)
{
    if (!value.isObject())
        throw mismatch(key, "an object");
    return value.toObject();
}

// A value that is not a string fails in toString() as typeMismatch; a string that is not a date
// fails here as dataCorrupted.
QDateTime toDate(const QJsonValue &value, const QString &key)
{
    const QString text = toString(value, key);
    const QDateTime date = parseDate(text);
    if (!date.isValid())
        throw DecodingError(DecodingError::Kind::dataCorrupted, key,
                            QStringLiteral("expected an ISO 8601 date"));
    return date;
}

QUuid toUuid(const QJsonValue &value, const QString &key)
{
    const QUuid id = parseUuid(toString(value, key));
    // parseUuid() reports failure as a null QUuid, so a UUID written out as all zeros is refused
    // as well.
    if (id.isNull())
        throw DecodingError(DecodingError::Kind::dataCorrupted, key, QStringLiteral("expected a UUID"));
    return id;
}

QStringList toStringList(const QJsonValue &value, const QString &key)
{
    const QJsonArray array = toArray(value, key);
    // The element's key arrives with its index, such as "tags[3]". An error from toString()
    // therefore already starts with that key, and decodeArray() rethrows it without adding a
    // prefix.
    const QList<QString> list = decodeArray<QString>(array, key, [](const QJsonValue &v, const QString &k) {
        return toString(v, k);
    });
    return QStringList(list);
}

// As in the other optional readers below, none stands for an absent or null key alone; a value of
// the wrong type still throws.
std::optional<QString> optionalString(const QJsonObject &o, const QString &k)
{
    if (auto v = optional(o, k))
        return toString(*v, k);
    return std::nullopt;
}

std::optional<double> optionalDouble(const QJsonObject &o, const QString &k)
{
    if (auto v = optional(o, k))
        return toDouble(*v, k);
    return std::nullopt;
}

std::optional<qint64> optionalInt64(const QJsonObject &o, const QString &k)
{
    if (auto v = optional(o, k))
        return toInt64(*v, k);
    return std::nullopt;
}

std::optional<bool> optionalBool(const QJsonObject &o, const QString &k)
{
    if (auto v = optional(o, k))
        return toBool(*v, k);
    return std::nullopt;
}

std::optional<QDateTime> optionalDate(const QJsonObject &o, const QString &k)
{
    if (auto v = optional(o, k))
        return toDate(*v, k);
    return std::nullopt;
}

// Differs from optionalDate() in the parser: the date keeps the offset it was written with instead
// of being turned into UTC.
std::optional<QDateTime> optionalWrittenDate(const QJsonObject &o, const QString &k)
{
    const auto v = optional(o, k);
    if (!v)
        return std::nullopt;
    const QDateTime date = parseWrittenDate(toString(*v, k));
    if (!date.isValid())
        throw DecodingError(DecodingError::Kind::dataCorrupted, k, QStringLiteral("expected an ISO 8601 date"));
    return date;
}

QJsonDocument document(const QByteArray &data, QJsonParseError *error)
{
    // Qt turns the raw text of a string into UTF-16 with a conversion that takes a leading
    // U+FEFF for a byte-order mark. Written as the escape \ufeff it is kept; outside a string
    // the escape is as invalid as the raw bytes were. UTF-8 cannot hold EF BB BF as anything
    // but U+FEFF, so no other character is touched.
    static const QByteArray mark("\xEF\xBB\xBF");
    // The search starts at 1 so that a mark at the very start is left for Qt to skip as a
    // byte-order mark.
    const qsizetype first = data.indexOf(mark, 1);
    if (first < 0)
        return QJsonDocument::fromJson(data, error);
    QByteArray escaped = data.left(first);
    // Each replacement turns three bytes into six, so the spare room covers two marks before the
    // array has to grow.
    escaped.reserve(data.size() + 8);
    // In {"a":"<mark>x"} the first mark is at byte 6: the copy already holds bytes 0 to 5, the
    // first slice is empty, the escape is appended, and the search goes on from byte 9, where the
    // tail x"} is copied.
    for (qsizetype from = first;;) {
        const qsizetype at = data.indexOf(mark, from);
        if (at < 0) {
            escaped.append(QByteArrayView(data).sliced(from));
            break;
        }
        escaped.append(QByteArrayView(data).sliced(from, at - from));
        escaped.append("\\ufeff");
        from = at + mark.size();
    }
    return QJsonDocument::fromJson(escaped, error);
}

QJsonValue parse(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument parsed = document(data, &error);
    if (error.error != QJsonParseError::NoError || parsed.isNull())
        throw DecodingError(DecodingError::Kind::dataCorrupted, QString(),
                            QStringLiteral("not valid JSON"));
    if (parsed.isArray())
        return parsed.array();
    return parsed.object();
}

QJsonObject parseObject(const QByteArray &data)
{
    const QJsonValue value = parse(data);
    if (!value.isObject())
        throw DecodingError(DecodingError::Kind::typeMismatch, QString(),
                            QStringLiteral("expected a JSON object"));
    return value.toObject();
}

// Underscores at either end are set aside and put back, so "_source_page_" becomes "_sourcePage_".
// Empty parts are skipped, which makes "a__b" into "aB".
QString convertFromSnakeCase(const QString &key)
{
    if (key.isEmpty())
        return key;
    qsizetype first = 0;
    while (first < key.size() && key.at(first) == QLatin1Char('_'))
        ++first;
    if (first == key.size())
        return key; // only underscores
    qsizetype last = key.size() - 1;
    // Stops at first at the latest, as the character there is known not to be an underscore.
    while (last > first && key.at(last) == QLatin1Char('_'))
        --last;
    const QString core = key.mid(first, last - first + 1);
    const QStringList words = core.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    // A single word is returned untouched rather than lower-cased, otherwise a key already in
    // camel case, "sourcePage", would turn into "sourcepage".
    if (words.size() <= 1)
        return key;
    QString result = key.left(first) + words.first().toLower();
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString &word = words.at(i);
        result += word.left(1).toUpper() + word.mid(1).toLower();
    }
    result += key.mid(last + 1);
    return result;
}

// Rebuilds arrays and objects recursively and returns other values as they are. If two keys of one
// object convert to the same name, insert() replaces, so the one visited later wins.
QJsonValue convertKeysFromSnakeCase(const QJsonValue &value)
{
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &item : value.toArray())
            out.append(convertKeysFromSnakeCase(item));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject in = value.toObject();
        for (auto it = in.constBegin(); it != in.constEnd(); ++it)
            out.insert(convertFromSnakeCase(it.key()), convertKeysFromSnakeCase(it.value()));
        return out;
    }
    return value;
}

QJsonValue number(double value, const QString &key)
{
    if (!std::isfinite(value))
        throw EncodingError(key.isEmpty() ? QStringLiteral("a number is not finite")
                                          : QStringLiteral("the number \"%1\" is not finite").arg(key));
    return QJsonValue(value);
}

QJsonValue number(qint64 value)
{
    return QJsonValue(value);
}

QJsonValue date(const QDateTime &value)
{
    // Without this check formatDate() would turn an invalid date into a bare "Z", which
    // parseDate() refuses.
    if (!value.isValid())
        throw EncodingError(QStringLiteral("a date is not valid"));
    return formatDate(value);
}

QJsonValue writtenDate(const QDateTime &value)
{
    if (!value.isValid())
        throw EncodingError(QStringLiteral("a date is not valid"));
    return formatWrittenDate(value);
}

QJsonValue uuid(const QUuid &value)
{
    return uuidText(value);
}

QJsonArray stringArray(const QStringList &values)
{
    QJsonArray array;
    for (const QString &v : values)
        array.append(v);
    return array;
}

// Walks the whole tree, because a QJsonValue can be built from a double directly, without the
// check in number().
static void checkFinite(const QJsonValue &value)
{
    if (value.isDouble()) {
        if (!std::isfinite(value.toDouble()))
            throw EncodingError(QStringLiteral("a number is not finite"));
    } else if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            checkFinite(item);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            checkFinite(it.value());
    }
}

QByteArray writeCompact(const QJsonValue &value)
{
    checkFinite(value);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    throw EncodingError(QStringLiteral("only objects and arrays are written as documents"));
}

// The conversion to UTC has to come first, as the "Z" is appended by hand whatever the date's own
// zone. Fractions are cut off, not rounded: 08:30:00.999 is written as 08:30:00.
QString formatDate(const QDateTime &value)
{
    const QDateTime utc = value.toUTC();
    const QDateTime whole = utc.addMSecs(-(utc.time().msec()));
    return whole.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

namespace {

// The date of the internet form, in UTC, with its offset; invalid for anything else.
QDateTime parseInternetDate(const QString &text, bool keepOffset)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|[+-]\\d{2}:\\d{2})$"));
    // Digits only in ASCII: the pattern is used without Unicode properties on purpose.
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    // The pattern checks the shape alone; this refuses values such as February 30, hour 25 or
    // second 60.
    if (!day.isValid() || !time.isValid())
        return {};
    const QString zone = match.captured(7);
    if (zone == QLatin1String("Z"))
        return QDateTime(day, time, Qt::UTC);
    const int hours = zone.mid(1, 2).toInt();
    const int minutes = zone.mid(4, 2).toInt();
    if (hours > 23 || minutes > 59)
        return {};
    // "-05:30" gives (5 * 3600 + 30 * 60) * -1 = -19800 seconds.
    const int offsetSeconds = (hours * 3600 + minutes * 60) * (zone.at(0) == QLatin1Char('-') ? -1 : 1);
    const QDateTime written(day, time, Qt::OffsetFromUTC, offsetSeconds);
    // The instant stays the same while the clock time moves: 2026-03-03T01:30:00+02:00 becomes
    // 2026-03-02T23:30:00 in UTC.
    if (!keepOffset)
        return written.toUTC();
    // Kept in a zone of that fixed offset (which an offset of zero keeps too).
    const QTimeZone fixed(offsetSeconds);
    // The result must have the time spec Qt::TimeZone, since formatWrittenDate() takes that as the
    // sign to write an offset. QTimeZone accepts a narrower range of offsets than the check above;
    // beyond it the instant is kept in UTC and the written offset is given up.
    return fixed.isValid() ? QDateTime(day, time, fixed) : written.toUTC();
}

} // namespace

QDateTime parseDate(const QString &text)
{
    return parseInternetDate(text, false);
}

QString formatWrittenDate(const QDateTime &value)
{
    if (value.timeSpec() != Qt::TimeZone)
        return formatDate(value);
    const QDateTime whole = value.addMSecs(-(value.time().msec()));
    const int offset = whole.offsetFromUtc();
    // Split without the sign, which is written separately: -19800 seconds gives 330 minutes, then
    // 5 and 30, and so "-05:30".
    const int minutes = std::abs(offset) / 60;
    return whole.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
         + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QDateTime parseWrittenDate(const QString &text)
{
    return parseInternetDate(text, true);
}

// QUuid writes its digits in lower case, so they are raised here to give one text form for
// comparing and storing.
QString uuidText(const QUuid &value)
{
    return value.toString(QUuid::WithoutBraces).toUpper();
}

QUuid parseUuid(const QString &text)
{
    // QUuid::fromString() also reads other forms, such as text in braces, so the pattern narrows
    // the input first.
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!pattern.match(text).hasMatch())
        return {};
    return QUuid::fromString(text);
}

namespace {
thread_local UnknownValueStandIns *innermostStandIns = nullptr;
}

// Instances on a thread form a stack through m_outer, and the destructor puts the outer one back.
// They must therefore be destroyed in reverse order on the thread that made them, as scoped locals
// are.
UnknownValueStandIns::UnknownValueStandIns() : m_outer(innermostStandIns)
{
    innermostStandIns = this;
}

UnknownValueStandIns::~UnknownValueStandIns()
{
    innermostStandIns = m_outer;
}

bool UnknownValueStandIns::standIn()
{
    if (!innermostStandIns)
        return false;
    // The count goes to the innermost instance; those around it do not see it.
    ++innermostStandIns->m_count;
    return true;
}

namespace {
thread_local UnreadKeys *innermostUnreadKeys = nullptr;
}

// One object being read: the distinct keys read from it that hold a value.
struct UnreadKeys::Reading
{
    // Borrowed and compared by address, so the object must stay alive and in place from begin() to
    // end(). A decoder that reads from a copy of it does not match, and its keys are not noted.
    const QJsonObject *object;
    QVarLengthArray<QString, 24> keys;
};

UnreadKeys::UnreadKeys() : m_outer(innermostUnreadKeys)
{
    innermostUnreadKeys = this;
}

UnreadKeys::~UnreadKeys()
{
    innermostUnreadKeys = m_outer;
}

UnreadKeys *UnreadKeys::current()
{
    return innermostUnreadKeys;
}

void UnreadKeys::begin(const QJsonObject &object)
{
    if (UnreadKeys *check = innermostUnreadKeys)
        check->m_readings.push_back(Reading{&object, {}});
}

// Called from the destructor of the scope in readObject(), so the reading is also removed when a
// decoder throws.
void UnreadKeys::end(const QJsonObject &object)
{
    UnreadKeys *check = innermostUnreadKeys;
    if (!check || check->m_readings.empty() || check->m_readings.back().object != &object)
        return;
    // Taken before pop_back(), which destroys the list of keys.
    const qsizetype read = check->m_readings.back().keys.size();
    check->m_readings.pop_back();
    // Every key read holds a value in the object, so the object holds no other such key when the
    // counts agree.
    if (object.size() == read)
        return;
    // Null values are left out because the lookups do not note them. With five keys, four read and
    // the fifth null, both numbers are 4 and the object is not counted.
    qsizetype withValue = 0;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isNull())
            ++withValue;
    }
    // Adds one per object, however many of its keys were left unread. Relaxed order is enough for
    // a plain tally that orders no other data.
    if (withValue > read)
        check->m_count.fetch_add(1, std::memory_order_relaxed);
}

void UnreadKeys::read(const QJsonObject &object, const QString &key)
{
    UnreadKeys *check = innermostUnreadKeys;
    // Only the object whose decoder runs now: a key read from any other object (one this reading
    // does not check) says nothing about it.
    if (!check || check->m_readings.empty() || check->m_readings.back().object != &object)
        return;
    QVarLengthArray<QString, 24> &keys = check->m_readings.back().keys;
    // A key read twice must be noted once: in an object with keys "a" and "b", two entries for "a"
    // would match the size of 2 and hide that "b" was not read.
    for (const QString &seen : keys) {
        if (seen == key)
            return;
    }
    keys.append(key);
}

} // namespace orvu::json
