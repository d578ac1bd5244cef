/*
 * Reads an XLSX package and turns its stored cell values into the text a spreadsheet would show.
 * WorkbookReader starts at the package relationships, finds the workbook part, and follows that
 * part's own relationships to the shared texts, styles and worksheets. Each part is fetched
 * through readPart, which charges its size to one budget for the whole reader. Worksheet rows are
 * handed to a visitor one at a time, and the caller joins cells with texts and formats through
 * cellText and shownText. The date system is picked up while worksheets() parses the workbook
 * part, so that call has to come before the date system is asked for. Damage found here and limits
 * passed are thrown as ReadError.
 */
#include "XlsxWorkbookReader.h"

#include "XlsxXmlScanner.h"

#include <QDate>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvu::xlsx {

namespace {

// One entry of a .rels part. Attributes that are absent become empty strings, and the target stays
// as written: it means something only together with the path of the part that owns the
// relationships (see resolveTarget).
struct Relationship
{
    QString id;
    QString type;
    QString target;
    bool external = false;
};

// Being noreturn, it may end a switch case or a branch without a break or return after it; several
// callers below rely on that.
[[noreturn]] void fail(ReadError::Kind kind = ReadError::Kind::malformed)
{
    throw ReadError(kind);
}

// Keeps the trailing slash, so that a relative name can be appended directly; a path without a
// folder gives an empty string, which works the same way.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// The relationships of a part lie in a _rels folder beside it: xl/workbook.xml gives
// xl/_rels/workbook.xml.rels. Without a slash the position is -1, so mid(0) takes the whole name.
QString relationshipsPathOf(const QString &partPath)
{
    const qsizetype slash = partPath.lastIndexOf(QLatin1Char('/'));
    return folderOf(partPath) + QStringLiteral("_rels/") + partPath.mid(slash + 1) + QStringLiteral(".rels");
}

// Compares only the last segment of the type, because the transitional and strict forms of the
// format use different prefixes for the same kind. The slash in front makes the segment match as a
// whole.
bool typeIs(const Relationship &relationship, QLatin1StringView kind)
{
    return relationship.type.endsWith(QLatin1Char('/') + QString(kind));
}

// Reads a part to its end (so that it is checked whole), calling `element` for each start tag.
template<typename Element>
void scanPart(const QByteArray &data, Element element)
{
    XmlScanner xml(data);
    while (xml.next() != XmlScanner::Token::endOfDocument) {
        if (xml.token() == XmlScanner::Token::startElement)
            element(xml);
    }
}

QList<Relationship> parseRelationships(const QByteArray &data)
{
    QList<Relationship> result;
    scanPart(data, [&](XmlScanner &xml) {
        if (xml.name() != "Relationship")
            return;
        Relationship relationship;
        relationship.id = xml.attribute("Id").value_or(QString());
        relationship.type = xml.attribute("Type").value_or(QString());
        relationship.target = xml.attribute("Target").value_or(QString());
        // An external target lies outside the package and has no part to read. The flag is only
        // recorded here; the callers decide whether to pass over such an entry or to fail.
        relationship.external =
            xml.attribute("TargetMode").value_or(QString()).compare(QLatin1StringView("External"), Qt::CaseInsensitive) == 0;
        result.append(relationship);
    });
    return result;
}

// Reads the text of an <si> or <is> element whose start tag was just read: plain <t> text, or
// the <t> of each rich-text run; phonetic runs are skipped.
QString readStringItem(XmlScanner &xml)
{
    QString text;
    // The depth with the item's own element open. An end tag that leaves the scanner below it
    // closes the item; the end of a nested run does not. Run elements are not skipped but entered,
    // so two runs holding "Vita" and "min" give "Vitamin".
    const int depth = xml.depth();
    for (;;) {
        switch (xml.next()) {
        case XmlScanner::Token::startElement:
            if (xml.nameIs("t"))
                text += xml.readPlainText();
            else if (xml.nameIs("rPh") || xml.nameIs("phoneticPr"))
                xml.skipElement();
            // A phonetic run has a <t> of its own, which would be added to the visible text if the
            // run were entered like a rich-text run.
            break;
        case XmlScanner::Token::endElement:
            if (xml.depth() < depth)
                return text;
            break;
        case XmlScanner::Token::text:
            break;
        case XmlScanner::Token::endOfDocument:
            fail();
        }
    }
}

// The letters of a cell reference: everything before its first digit.
QByteArrayView referenceLetters(QByteArrayView reference)
{
    qsizetype end = 0;
    while (end < reference.size() && !(reference[end] >= '0' && reference[end] <= '9'))
        ++end;
    return reference.first(end);
}

// Reads letters as a bijective base-26 number, `upper` giving each unit's upper-case code.
template<typename Letters, typename Upper>
std::optional<qint64> base26(const Letters &letters, Upper upper)
{
    // With A as 1 and Z as 26, "AB" gives 1 * 26 + 2 = 28. No letters at all give 0, which is no
    // column: readCell leaves out a cell with such a reference.
    qint64 value = 0;
    for (auto unit : letters) {
        const char32_t code = upper(unit);
        // Digits, "$" and other codes below 64 make the whole text unreadable instead of being
        // passed over.
        if (code < 64)
            return std::nullopt;
        const qint64 digit = qint64(code) - 64;
        // Tested before multiplying, since signed overflow would be undefined; a very long run of
        // letters gives none.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 26)
            return std::nullopt;
        value = value * 26 + digit;
    }
    return value;
}

// The row number in the reference is ignored: "BC23" is column 2 * 26 + 3 = 55, and the row is the
// one whose element holds the cell.
std::optional<qint64> columnOfReference(QByteArrayView reference)
{
    const QByteArrayView letters = referenceLetters(reference);
    // Letters are ASCII in any reference a program writes; other text takes the general way.
    for (char c : letters) {
        // One byte of a longer UTF-8 sequence is not a character, so the text is decoded first and
        // upper-cased by Unicode rules in columnNumber.
        if (uchar(c) >= 0x80)
            return columnNumber(QString::fromUtf8(letters));
    }
    return base26(letters, [](char c) { return char32_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
}

// The t attribute of a cell as text; the usual types share one copy each (compared as bytes:
// this runs for most cells).
QString cellType(QByteArrayView raw)
{
    static const QString s = QStringLiteral("s"), n = QStringLiteral("n"), b = QStringLiteral("b"),
                         e = QStringLiteral("e"), d = QStringLiteral("d"), str = QStringLiteral("str"),
                         inlineStr = QStringLiteral("inlineStr");
    if (raw.size() == 1) {
        switch (raw[0]) {
        case 's': return s;
        case 'n': return n;
        case 'b': return b;
        case 'e': return e;
        case 'd': return d;
        default: break;
        }
    } else if (XmlScanner::sameBytes(raw, "str")) {
        return str;
    } else if (XmlScanner::sameBytes(raw, "inlineStr")) {
        return inlineStr;
    }
    // An unlisted type keeps its own text, so callers that compare types simply find no match.
    return QString::fromUtf8(raw);
}

// A cell's style number: a few ASCII digits; anything else is the default style.
qint64 styleNumber(QByteArrayView raw)
{
    // Nine digits at most keep the sum far from overflow, so the loop needs no check of its own.
    if (raw.isEmpty() || raw.size() > 9)
        return 0;
    qint64 number = 0;
    for (char c : raw) {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The most cell styles (and listed number formats) read; a style beyond them shows numbers in
// the general format.
constexpr qsizetype maximumCellStyles = 100'000;

// `value` with `digits` fraction digits, rounded as a spreadsheet rounds what it shows: the
// shortest decimal text of the number, half away from zero (5.895 shows as 5.90 though its
// double lies just below). A negative number that rounds to zero shows no sign.
QString roundedText(double value, int digits)
{
    // Works on the magnitude and on decimal digits, not on the double, so that the digit deciding
    // the rounding is the one a reader would see. The sign is put back at the end.
    QString text = QLocale::c().toString(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0) {
        point = text.size();
        text.append(QLatin1Char('.'));
    }
    // The length of the text once cut: whole part, point and the wanted digits. For 5.895 with two
    // digits it is 4, so the character at index 4, the last 5, decides and "5.89" is rounded up.
    const qsizetype end = point + 1 + digits;
    if (text.size() > end) {
        const bool up = text.at(end) >= QLatin1Char('5');
        text.truncate(end);
        // Carries leftwards through nines and over the point: 5.89 becomes 5.90. When the first
        // digit is a nine too, a new 1 goes in front, so 9.99 with one digit passes through "0.0"
        // to "10.0".
        for (qsizetype i = end - 1; up && i >= 0; --i) {
            if (text.at(i) == QLatin1Char('.'))
                continue;
            if (text.at(i) != QLatin1Char('9')) {
                text[i] = QChar(text.at(i).unicode() + 1);
                break;
            }
            text[i] = QLatin1Char('0');
            if (i == 0)
                text.prepend(QLatin1Char('1'));
        }
    } else {
        // Nothing to round: the text is filled up with zeros, so 7 with two digits becomes "7.00".
        text.append(QString(end - text.size(), QLatin1Char('0')));
    }
    if (digits == 0)
        text.chop(1); // the point
    const bool zero = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'0' || c == u'.'; });
    if (value < 0 && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

// The general format's text: at most 6 significant digits, whole numbers and the whole part of
// any number in full, no trailing zeros.
QString generalText(double value)
{
    if (!std::isfinite(value))
        return QLocale::c().toString(value);
    const double magnitude = std::fabs(value);
    // Printing through an integer keeps each digit of a whole number, beyond the six significant
    // ones, and turns negative zero into "0". Below 1e15 the conversion is exact. Zero has to
    // leave here, as its logarithm is taken further down.
    if (std::trunc(value) == value && magnitude < 1e15)
        return QString::number(qint64(value));
    if (magnitude >= 1e15)
        return QLocale::c().toString(value, 'g', 6);
    // The digits before the point, zero or negative for small numbers, set how many fraction
    // digits make up six significant ones. 123.4567 has 3 and shows as 123.457; 0.00012345678 has
    // -3, gets 9 fraction digits and shows as 0.000123457. With seven whole digits no fraction is
    // left, but the whole part stays.
    const int wholeDigits = int(std::floor(std::log10(magnitude))) + 1;
    const int fractionDigits = std::max(0, 6 - wholeDigits);
    // Numbers below about 1e-15 would need a long row of zeros after the point, so they are
    // written with an exponent.
    if (fractionDigits > 20)
        return QLocale::c().toString(value, 'g', 6);
    QString text = roundedText(value, fractionDigits);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1StringView("-0"))
        text = QStringLiteral("0");
    return text;
}

// A time of day or a duration of `seconds`: 7:05:00, 31:30:00.
QString durationText(qint64 seconds)
{
    // Hours are neither padded nor wrapped at 24, which lets durations run past a day. A caller
    // that wants a clock time in fixed width pads the result itself, as shownText does.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Reads the cell whose start tag was just read. `previousColumn` is the column of the cell
// before it in the row (0 before the first; none when that cell's reference was unreadable).
// Returns false when the cell lies outside columns 1 to maxColumns; its content is then skipped.
bool readCell(XmlScanner &xml, std::optional<qint64> &previousColumn, qint64 maxColumns, Row &row, Cell &cell)
{
    // Names with their sizes given: a literal's size would be looked for at every cell.
    static constexpr QByteArrayView referenceName("r", 1), typeName("t", 1), styleName("s", 1);
    // A cell without a reference follows the one before it. After an unreadable reference the
    // position is unknown, so cells without a reference are left out until one in the row has a
    // readable reference again.
    std::optional<qint64> column;
    const auto reference = xml.rawAttribute(referenceName);
    if (reference && !reference->isEmpty())
        column = columnOfReference(*reference);
    else if (previousColumn && *previousColumn < std::numeric_limits<qint64>::max())
        column = *previousColumn + 1;
    previousColumn = column;
    // The width counts cells beyond the limit too, capped at the limit: a cell in column 300 with
    // a limit of 200 makes the row 200 wide. Each kept cell thus lies within the width, and
    // rowTexts can index lists of that size by column.
    if (column && *column >= 1)
        row.width = std::max(row.width, std::min(*column, maxColumns));
    if (!column || *column < 1 || *column > maxColumns) {
        xml.skipElement();
        return false;
    }
    cell.column = *column;
    if (const auto type = xml.rawAttribute(typeName))
        cell.type = cellType(*type);
    if (const auto style = xml.rawAttribute(styleName))
        cell.style = styleNumber(*style);
    // Each child element is consumed up to its end tag by the call that handles it, so an end tag
    // met in this loop can only be the cell's own. A new branch has to keep to that, or the cell
    // would end too early.
    for (;;) {
        switch (xml.next()) {
        case XmlScanner::Token::endElement:
            return true; // </c>
        case XmlScanner::Token::startElement:
            if (xml.nameIs("v"))
                cell.value = xml.readPlainText();
            else if (xml.nameIs("is"))
                cell.inlineString = readStringItem(xml);
            else
                xml.skipElement();
            break;
        case XmlScanner::Token::text:
            break;
        case XmlScanner::Token::endOfDocument:
            fail();
        }
    }
}

} // namespace

// Fixed texts, so nothing is allocated in a noexcept function. The importer chooses its own error
// by the kind and not by these words.
const char *ReadError::what() const noexcept
{
    switch (m_kind) {
    case Kind::malformed:
        return "The workbook is not a readable XLSX package.";
    case Kind::tooLarge:
        return "The workbook unpacks to more data than allowed.";
    case Kind::tooManyRows:
        return "A worksheet has more rows than allowed.";
    case Kind::tooManySheets:
        return "The workbook lists more worksheets than allowed.";
    }
    return "";
}

// The format for a number the workbook does not define itself. Numbers not listed here fall back
// to the general format.
NumberFormat NumberFormat::builtIn(qint64 id)
{
    const auto fixed = [](int digits) { return NumberFormat{Kind::fixed, digits}; };
    switch (id) {
    case 1: case 3: case 5: case 6: case 37: case 38: case 41: case 42: case 59: case 61:
        return fixed(0);
    case 2: case 4: case 7: case 8: case 39: case 40: case 43: case 44: case 60: case 62:
        return fixed(2);
    case 9: case 67:
        // The value is shown as stored and not multiplied by a hundred, so the two places hidden
        // in the percentage become fraction digits: 0.256 shows as 0.26, where a spreadsheet shows
        // 26%.
        return fixed(2); // 0%: two more digits of the stored value
    case 10: case 68:
        return fixed(4); // 0.00%
    case 14: case 15: case 16: case 17:
        return NumberFormat{Kind::date, 0};
    case 18: case 19: case 20: case 21: case 45: case 46: case 47:
        return NumberFormat{Kind::time, 0};
    case 22:
        return NumberFormat{Kind::dateTime, 0};
    default:
        break;
    }
    // Dates of East Asian and Thai locales.
    if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58) || (id >= 71 && id <= 76))
        return NumberFormat{Kind::date, 0};
    if (id >= 79 && id <= 81)
        return NumberFormat{Kind::time, 0};
    return NumberFormat{};
}

// Reduces a format code to the kinds shownText knows. The tests go from specific to loose, and
// their order matters: date letters are looked for before the slash of a fraction, or d/m/yy would
// be taken for one.
NumberFormat NumberFormat::ofCode(QStringView code)
{
    // The first section (for positive numbers), without literal text, padding, colours and
    // conditions; an elapsed-time field such as [h] is noted.
    QString bare;
    bool elapsed = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char(';'))
            break;
        // Quoted text has to go before letters are looked for: in 0.0" mg/dL" the m and d would
        // otherwise make a measurement's format a date. An unclosed quote takes the rest of the
        // code.
        if (c == QLatin1Char('"')) {
            const qsizetype close = code.indexOf(QLatin1Char('"'), i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i; // the next character is literal, or padding
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i + 1);
            const QStringView inside = code.sliced(i + 1, (close < 0 ? code.size() : close) - i - 1);
            // Up to three characters starting with h, m or s are an elapsed field, like [h] or
            // [mm]. Colours, conditions and locale marks in brackets are dropped without effect.
            if (!inside.isEmpty() && inside.size() <= 3 && (inside.front().toLower() == QLatin1Char('h')
                                                            || inside.front().toLower() == QLatin1Char('m')
                                                            || inside.front().toLower() == QLatin1Char('s')))
                elapsed = true;
            i = close < 0 ? code.size() : close;
        } else {
            bare.append(c.toLower());
        }
    }
    if (bare.contains(QLatin1StringView("general")))
        return NumberFormat{};
    const bool year = bare.contains(QLatin1Char('y'));
    const bool day = bare.contains(QLatin1Char('d'));
    const bool month = bare.contains(QLatin1Char('m'));
    const bool clock = bare.contains(QLatin1Char('h')) || bare.contains(QLatin1Char('s'))
                       || bare.contains(QLatin1StringView("am/pm")) || bare.contains(QLatin1StringView("a/p"));
    // The letter m means months or minutes. It counts as a month only when no clock letter or
    // elapsed field is there: mm:ss is a time, mmm a date, and d/m/yy h:mm is both because of its
    // d and y.
    const bool hasDate = year || day || (month && !clock && !elapsed);
    const bool hasTime = clock || elapsed;
    if (hasDate && hasTime)
        return NumberFormat{Kind::dateTime, 0};
    if (hasDate)
        return NumberFormat{Kind::date, 0};
    if (hasTime)
        return NumberFormat{Kind::time, 0};
    // Scientific and fraction formats show numbers their own way: general here.
    if (bare.contains(QLatin1StringView("e+")) || bare.contains(QLatin1StringView("e-"))
        || bare.contains(QLatin1Char('/')))
        return NumberFormat{};
    const auto isPlaceholder = [](QChar c) {
        return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?');
    };
    // The last digit place tells scaling commas from grouping ones: in #,##0 the comma stands
    // before it and changes nothing, in 0.00, it stands after it and divides by a thousand.
    qsizetype lastPlaceholder = -1;
    for (qsizetype i = 0; i < bare.size(); ++i) {
        if (isPlaceholder(bare[i]))
            lastPlaceholder = i;
    }
    if (lastPlaceholder < 0)
        return NumberFormat{}; // text (@) or no digits at all
    int digits = 0;
    const qsizetype point = bare.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        // Commas between fraction places are passed over without being counted; the first other
        // character ends the fraction.
        for (qsizetype i = point + 1; i < bare.size() && (isPlaceholder(bare[i]) || bare[i] == QLatin1Char(',')); ++i) {
            if (isPlaceholder(bare[i]))
                ++digits;
        }
    }
    // Each comma after the last digit shows thousands (never fewer than the whole number is
    // shown here); each percent sign hundredths.
    for (qsizetype i = lastPlaceholder + 1; i < bare.size() && bare[i] == QLatin1Char(','); ++i)
        digits -= 3;
    // The value itself is never scaled, so percent signs add places: 0.00% has 2 + 2 = 4, the same
    // as its built-in form. Thousands take places away, and the clamp below brings a negative
    // count back to 0.
    digits += 2 * int(bare.count(QLatin1Char('%')));
    return NumberFormat{Kind::fixed, std::clamp(digits, 0, 30)};
}

// Turns a stored number into its shown text. A value its format cannot sensibly show falls back to
// the general format, so the number is still there to be read.
QString shownText(double value, const NumberFormat &format, bool date1904)
{
    using Kind = NumberFormat::Kind;
    if (!std::isfinite(value))
        return generalText(value);
    switch (format.kind) {
    case Kind::general:
        return generalText(value);
    case Kind::fixed:
        // From 1e15 up the general format writes an exponent, so 1e15 shows as 1e+15 under a fixed
        // format as well.
        return std::fabs(value) < 1e15 ? roundedText(value, format.fractionDigits) : generalText(value);
    case Kind::time:
        // Negative seconds would put minus signs inside the minutes and seconds, as the remainder
        // keeps the sign in C++.
        if (value < 0 || value > 1e7)
            return generalText(value);
        return durationText(std::llround(value * 86400.0));
    case Kind::date:
    case Kind::dateTime:
        break;
    }
    // A coarse bound that keeps the day arithmetic small; the year check further down makes the
    // exact cut. In the 1900 system the last day of year 9999 is 2958465.
    if (value < 0 || value >= 3'000'000)
        return generalText(value);
    // The whole part is the day and the fraction the time: 45000.5 is 2023-03-15 at 12:00:00 in
    // the 1900 system.
    qint64 days = qint64(std::floor(value));
    qint64 seconds = std::llround((value - double(days)) * 86400.0);
    // Rounding to whole seconds can fill the day: 45000.9999999 gives 86400 seconds. Carrying them
    // over shows the next midnight instead of an hour 24.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    if (days < 1) // before the first day: a time of day at most
        return format.kind == Kind::dateTime ? durationText(seconds) : generalText(value);
    QDate date;
    // Adding moves on from a base date. In the 1900 system the base shifts by one day around the
    // leap day that never was: 59 gives 1900-02-28 and 61 gives 1900-03-01.
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days < 60)
        date = QDate(1899, 12, 31).addDays(days);
    else if (days > 60) // day 60 is 29 February 1900, which the 1900 system counts but never was
        date = QDate(1899, 12, 30).addDays(days);
    // Day 60 of the 1900 system matches no branch above and leaves the date invalid, so it shows
    // as the plain number 60.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return generalText(value);
    // The year-first form is relied on elsewhere: rowTexts marks a date cell by a leading digit,
    // at least ten characters and a hyphen at index 4.
    QString text = date.toString(Qt::ISODate);
    if (format.kind == Kind::dateTime)
        text += QLatin1Char(' ') + durationText(seconds).rightJustified(8, QLatin1Char('0'));
    return text;
}

std::optional<qint64> columnNumber(QStringView letters)
{
    return base26(letters, [](QChar c) { return char32_t(c.toUpper().unicode()); });
}

// Makes a relationship target a path from the package root, without a leading slash, as parts are
// looked up. From xl/workbook.xml, worksheets/sheet1.xml becomes xl/worksheets/sheet1.xml, while
// /xl/styles.xml ignores the source folder.
std::optional<QString> resolveTarget(const QString &sourcePath, const QString &target)
{
    QString path = target;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString combined = path.startsWith(QLatin1Char('/')) ? path : folderOf(sourcePath) + path;
    QStringList parts;
    for (const QString &part : combined.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1StringView("."))
            continue;
        if (part == QLatin1StringView("..")) {
            // A target that climbs above the package root names no part, so there is no result
            // instead of a path cut off at the root.
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char('/'));
}

WorkbookReader::WorkbookReader(const QByteArray &data, quint64 entryLimit, quint64 inflateBudget)
    : m_entryLimit(entryLimit), m_inflateBudget(inflateBudget)
{
    m_archive.emplace(data);
    if (!m_archive->isOpen())
        fail();
}

// Reads from parts already unpacked. The archive stays unset, which is how readPart tells the two
// sources apart; both are held to the same limits.
WorkbookReader::WorkbookReader(QHash<QString, QByteArray> parts, quint64 entryLimit, quint64 inflateBudget)
    : m_parts(std::move(parts)), m_entryLimit(entryLimit), m_inflateBudget(inflateBudget)
{
}

QByteArray WorkbookReader::readPart(const QString &path, bool required)
{
    // What is left of the budget, written so that the unsigned subtraction cannot wrap. A part may
    // use up to the smaller of this and the entry limit.
    const quint64 remaining = m_inflateBudget > m_inflated ? m_inflateBudget - m_inflated : 0;
    const quint64 limit = std::min(m_entryLimit, remaining);
    if (!m_archive) {
        const auto found = m_parts.constFind(path);
        if (found == m_parts.constEnd()) {
            // An optional part that is missing gives an empty array, so callers treat missing and
            // empty alike. A required one makes the workbook malformed.
            if (required)
                fail();
            return QByteArray();
        }
        if (quint64(found->size()) > limit)
            fail(ReadError::Kind::tooLarge);
        m_inflated += quint64(found->size());
        return *found;
    }
    const qint64 index = m_archive->indexOf(path);
    if (index < 0) {
        if (required)
            fail();
        return QByteArray();
    }
    QByteArray data;
    switch (m_archive->read(index, limit, data)) {
    case MemoryZipArchive::ReadStatus::ok:
        break;
    case MemoryZipArchive::ReadStatus::tooLarge:
        fail(ReadError::Kind::tooLarge);
    case MemoryZipArchive::ReadStatus::failed:
    case MemoryZipArchive::ReadStatus::longerThanDeclared:
        fail();
    }
    // Charged for each read and not for each part: the workbook's relationships, which several
    // methods fetch anew, count each time.
    m_inflated += quint64(data.size());
    return data;
}

// The first internal officeDocument relationship names the workbook part, which need not lie at
// the usual place. That place is used only when no such relationship is found. The answer is kept,
// so the package relationships are read and charged once.
QString WorkbookReader::workbookPath()
{
    if (m_workbookPath)
        return *m_workbookPath;
    QString path = QStringLiteral("xl/workbook.xml");
    const QByteArray packageRelationships = readPart(QStringLiteral("_rels/.rels"), false);
    if (!packageRelationships.isEmpty()) {
        for (const Relationship &relationship : parseRelationships(packageRelationships)) {
            if (!relationship.external && typeIs(relationship, QLatin1StringView("officeDocument"))) {
                const auto resolved = resolveTarget(QString(), relationship.target);
                if (!resolved)
                    fail();
                path = *resolved;
                break;
            }
        }
    }
    m_workbookPath = path;
    return path;
}

// None means that the workbook names no table of shared texts. A table that is named but missing
// from the package is an error, as the part is then required.
std::optional<QStringList> WorkbookReader::sharedStrings()
{
    const QString workbook = workbookPath();
    const QByteArray relationshipsData = readPart(relationshipsPathOf(workbook), false);
    if (relationshipsData.isEmpty())
        return std::nullopt;
    std::optional<QString> path;
    for (const Relationship &relationship : parseRelationships(relationshipsData)) {
        if (!relationship.external && typeIs(relationship, QLatin1StringView("sharedStrings"))) {
            path = resolveTarget(workbook, relationship.target);
            if (!path)
                fail();
            break;
        }
    }
    if (!path)
        return std::nullopt;

    QStringList strings;
    // An item's place in this list is the index cells refer to, so an item without text is
    // appended as well; leaving it out would shift the texts of all later ones.
    scanPart(readPart(*path, true), [&](XmlScanner &xml) {
        if (xml.nameIs("si"))
            strings.append(readStringItem(xml));
    });
    return strings;
}

// Lists the worksheets in the order the workbook gives them and notes its date system on the way.
// Here the relationships are required, since no sheet can be found without them.
QList<WorksheetEntry> WorkbookReader::worksheets(qsizetype maxSheets)
{
    const QString workbook = workbookPath();
    const QByteArray workbookData = readPart(workbook, true);
    // By id; when ids repeat, the first relationship counts.
    QHash<QString, Relationship> relationships;
    for (Relationship &relationship : parseRelationships(readPart(relationshipsPathOf(workbook), true))) {
        if (!relationships.contains(relationship.id))
            relationships.insert(relationship.id, std::move(relationship));
    }

    QList<WorksheetEntry> result;
    XmlScanner xml(workbookData);
    if (xml.next() != XmlScanner::Token::startElement || xml.name() != "workbook")
        fail();
    while (xml.next() != XmlScanner::Token::endOfDocument) {
        if (xml.isStart("workbookPr")) {
            const QString date1904 = xml.attribute("date1904").value_or(QString()).trimmed();
            m_date1904 = date1904 == QLatin1StringView("1") || date1904 == QLatin1StringView("true");
            continue;
        }
        if (!xml.isStart("sheet"))
            continue;
        // A sheet entry holds only a relationship id; the path of its part comes from the
        // relationship. An id that leads nowhere or outside the package fails the whole workbook
        // rather than dropping a sheet unnoticed.
        const auto found = relationships.constFind(xml.prefixedAttribute("id").value_or(QString()));
        if (found == relationships.constEnd() || found->external)
            fail();
        if (!typeIs(*found, QLatin1StringView("worksheet")))
            continue; // a chart or dialog sheet
        // Tested after other kinds of sheet were passed over, so only worksheets count towards the
        // limit.
        if (result.size() >= maxSheets)
            fail(ReadError::Kind::tooManySheets);
        const auto path = resolveTarget(workbook, found->target);
        if (!path)
            fail();
        result.append(WorksheetEntry{xml.attribute("name"), *path});
    }
    return result;
}

// The result is indexed by a cell's style number. It is empty when the workbook has no styles, and
// the caller then shows numbers in the general format.
QList<NumberFormat> WorkbookReader::cellNumberFormats()
{
    const QString workbook = workbookPath();
    const QByteArray relationshipsData = readPart(relationshipsPathOf(workbook), false);
    if (relationshipsData.isEmpty())
        return {};
    std::optional<QString> path;
    for (const Relationship &relationship : parseRelationships(relationshipsData)) {
        if (!relationship.external && typeIs(relationship, QLatin1StringView("styles"))) {
            path = resolveTarget(workbook, relationship.target);
            if (!path)
                fail();
            break;
        }
    }
    if (!path)
        return {};

    // Format codes by number, and each cell style's format number.
    QHash<qint64, NumberFormat> listed;
    QList<qint64> styleFormats;
    // A missing, unreadable or negative number becomes 0, which builtIn maps to the general
    // format.
    const auto number = [](const std::optional<QString> &text) {
        bool ok = false;
        const qint64 value = text ? text->trimmed().toLongLong(&ok) : 0;
        return ok && value >= 0 ? value : qint64(0);
    };
    XmlScanner xml(readPart(*path, true));
    while (xml.next() != XmlScanner::Token::endOfDocument) {
        if (xml.isStart("numFmt")) {
            if (listed.size() >= maximumCellStyles)
                continue;
            if (const auto code = xml.attribute("formatCode"))
                listed.insert(number(xml.attribute("numFmtId")), NumberFormat::ofCode(*code));
        } else if (xml.isStart("cellXfs")) {
            // The same xf elements also occur in other lists of the styles part. Only direct
            // children of cellXfs are what a cell's style number counts, hence the depth checks.
            const int depth = xml.depth();
            for (;;) {
                const auto token = xml.next();
                if (token == XmlScanner::Token::endOfDocument)
                    fail();
                if (token == XmlScanner::Token::endElement && xml.depth() < depth)
                    break;
                if (token == XmlScanner::Token::startElement && xml.depth() == depth + 1 && xml.nameIs("xf")
                    && styleFormats.size() < maximumCellStyles)
                    styleFormats.append(number(xml.attribute("numFmtId")));
            }
        }
    }
    // Numbers are matched to formats only after the whole part was read, so the order of its lists
    // does not matter. A format the workbook lists goes before the built-in one with the same
    // number.
    QList<NumberFormat> formats;
    formats.reserve(styleFormats.size());
    for (const qint64 id : std::as_const(styleFormats)) {
        const auto found = listed.constFind(id);
        formats.append(found != listed.constEnd() ? *found : NumberFormat::builtIn(id));
    }
    return formats;
}

// For each row wantsCells is asked once, just before the visit, so a visitor may rely on the
// answer given for that row. Rows come in document order and their own numbers are not read: a
// blank row the file leaves out is neither visited nor counted.
void WorkbookReader::readWorksheet(const QString &path, qsizetype maxRows, qint64 maxColumns,
                                   const std::function<bool()> &wantsCells, const std::function<void(const Row &)> &visit)
{
    XmlScanner xml(readPart(path, true));
    if (xml.next() != XmlScanner::Token::startElement || xml.name() != "worksheet")
        fail();
    qsizetype rows = 0;
    // One row object serves the whole sheet, and its list is cleared for each new row. A visitor
    // that wants to keep cells has to copy them during the call.
    Row row;
    while (xml.next() != XmlScanner::Token::endOfDocument) {
        if (!xml.isStart("sheetData"))
            continue;
        // Rows of the sheet data, each with its cells.
        for (;;) {
            const auto token = xml.next();
            if (token == XmlScanner::Token::endElement)
                break; // </sheetData>
            if (token != XmlScanner::Token::startElement)
                continue;
            if (!xml.nameIs("row")) {
                xml.skipElement();
                continue;
            }
            // Counted before asking whether the cells are wanted, so rows that are only skipped
            // use up the limit too.
            if (++rows > maxRows)
                fail(ReadError::Kind::tooManyRows);
            row.cells.clear();
            row.width = 0;
            if (!wantsCells()) {
                xml.skipElement();
                // An unwanted row is still visited, with no cells and a width of 0, so that the
                // caller can count it.
                visit(row);
                continue;
            }
            // Starting at 0 puts a first cell without a reference in column 1.
            std::optional<qint64> previousColumn = 0;
            for (;;) {
                const auto inRow = xml.next();
                if (inRow == XmlScanner::Token::endElement)
                    break; // </row>
                if (inRow != XmlScanner::Token::startElement)
                    continue;
                if (!xml.nameIs("c")) {
                    xml.skipElement();
                    continue;
                }
                Cell cell;
                if (readCell(xml, previousColumn, maxColumns, row, cell))
                    row.cells.append(std::move(cell));
            }
            visit(row);
        }
    }
}

// A shared cell's value is an index and is replaced by the text it points to; none when the value
// is missing or the index is outside the table. For other types the value comes back as stored,
// and it is none for a cell that has only an inline string.
std::optional<QString> WorkbookReader::cellText(const Cell &cell, const QStringList &sharedStrings)
{
    if (cell.type.size() == 1 && cell.type.front() == QLatin1Char('s')) {
        if (!cell.value)
            return std::nullopt;
        const QStringView text = QStringView(*cell.value).trimmed();
        // The usual index: a few ASCII digits, read in place.
        qsizetype index = 0;
        // Nine digits fit the index without overflow. Longer or signed text goes through the
        // checked conversion below, which replaces whatever this loop had gathered.
        bool plain = !text.isEmpty() && text.size() <= 9;
        for (qsizetype i = 0; plain && i < text.size(); ++i) {
            const char16_t unit = text[i].unicode();
            plain = unit >= u'0' && unit <= u'9';
            index = index * 10 + (unit - u'0');
        }
        if (!plain) {
            bool ok = false;
            // The range is tested on the 64-bit number, before it is narrowed to an index.
            const qlonglong parsed = text.toLongLong(&ok);
            if (!ok || parsed < 0 || parsed >= sharedStrings.size())
                return std::nullopt;
            index = qsizetype(parsed);
        }
        if (index >= sharedStrings.size())
            return std::nullopt;
        return sharedStrings.at(index);
    }
    return cell.value;
}

} // namespace orvu::xlsx
