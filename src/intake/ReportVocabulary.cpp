/*
 * Answers questions about single words, units and names of a report by looking them up in
 * tab-separated resource tables. The first lookup that calls tables() runs load(), which parses
 * the five files into one Tables value; after that the value is only read, so threads share it
 * without a lock. A lookup finds a row only if it builds its key as load() did: lower-cased for
 * units, folded for line words, stripped to letters and digits for misread names,
 * LabUnits::seriesKey for spans. A unit the table lacks is judged by its form or passed through a
 * chain of repairs. Each thread keeps its own fold buffer and span cache.
 */
#include "ReportVocabulary.h"

#include "model/LabUnits.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QRegularExpression>

namespace orvu::ReportVocabulary {

namespace {

// A file that can't be opened gives no rows, so its lookups simply find nothing. Each row returned
// has a non-empty first column, which is why load() may use row.at(0) unchecked; later columns can
// be absent and are read with row.value(n), which gives an empty string, or after a check of the
// size.
QList<QStringList> readRows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> rows;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList columns = line.split(QLatin1Char('\t'));
        // Trimming also drops the carriage return that a file with CRLF line ends leaves on its
        // last column.
        for (QString &column : columns)
            column = column.trimmed();
        if (!columns.constFirst().isEmpty())
            rows.append(columns);
    }
    return rows;
}

// Ligatures undone ("ﬃ" in PDF text layers), lower-cased.
QString folded(QStringView word)
{
    QString text = word.toString();
    for (QChar c : word) {
        // U+FB00 to U+FB06 are the Latin ligatures. Normalization then covers the whole word, so a
        // word with a ligature also has its other compatibility characters replaced ("³" becomes
        // "3"), while a word without one is only lower-cased.
        if (c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06) {
            text = text.normalized(QString::NormalizationForm_KC);
            break;
        }
    }
    return text.toLower();
}

// `word` folded into a buffer of this thread that lookups reuse: most words of a report are
// plain ASCII, and a lookup then allocates nothing.
const QString &foldedForLookup(QStringView word)
{
    // The returned reference is good only until the next call on the same thread, which overwrites
    // the buffer. Use it at once, or make no second call while holding it, and never pass a view
    // of the buffer back in.
    thread_local QString buffer;
    bool ascii = true;
    for (QChar c : word) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        buffer = folded(word);
        return buffer;
    }
    buffer.resize(word.size());
    QChar *out = buffer.data();
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        // ASCII capitals lie 32 below their small letters: "A" is 65 and "a" is 97.
        out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
    return buffer;
}

// An unknown or absent kind gives none, yet load() still lists the unit. isListedUnit then says
// yes, and unitKind answers none without trying the form.
UnitKind kindNamed(const QString &name)
{
    static const QHash<QString, UnitKind> kinds{
        {QStringLiteral("lab"), UnitKind::lab},         {QStringLiteral("count"), UnitKind::count},
        {QStringLiteral("dose"), UnitKind::dose},       {QStringLiteral("measure"), UnitKind::measure},
        {QStringLiteral("period"), UnitKind::period},   {QStringLiteral("schedule"), UnitKind::schedule}};
    return kinds.value(name, UnitKind::none);
}

// An unknown role name gives 0, a set with no bits, so its row loads but matches no role.
quint32 roleNamed(const QString &name)
{
    static const QHash<QString, quint32> roles{
        {QStringLiteral("flag"), flag},           {QStringLiteral("stop"), stop},
        {QStringLiteral("label"), label},         {QStringLiteral("address"), address},
        {QStringLiteral("instrument"), instrument}, {QStringLiteral("edition"), edition},
        {QStringLiteral("medication"), medication}, {QStringLiteral("category"), category},
        {QStringLiteral("population"), population}, {QStringLiteral("guideline"), guideline},
        {QStringLiteral("function"), function},   {QStringLiteral("verb"), verb},
        {QStringLiteral("frequency"), frequency}, {QStringLiteral("threshold"), threshold},
        {QStringLiteral("joiner"), joiner},       {QStringLiteral("limit"), limit},
        {QStringLiteral("bullet"), bullet},       {QStringLiteral("addressend"), addressEnd},
        {QStringLiteral("result"), result},       {QStringLiteral("verdict"), verdict},
        {QStringLiteral("previous"), previous},   {QStringLiteral("specimen"), specimen}};
    return roles.value(name, 0);
}

// Filled by load() and read through a const reference from then on. Changing a member after
// loading would need a lock.
struct Tables
{
    QHash<QString, UnitKind> units; // lower-case
    QHash<QString, QString> nameWordUnits; // lower-case word -> the unit it stands for after a name
    QHash<QString, QString> unitMisreadings;      // as read
    QHash<QString, QString> unitMisreadingsFolded; // lower-cased as read
    QHash<QString, QString> nameMisreadings;      // lower-case, letters and digits only
    QHash<QString, quint32> roles;                // single words
    // Each phrase keeps its first word at index 0 although it is also the key, so its size is the
    // phrase's full word count.
    QHash<QString, QList<std::pair<QStringList, quint32>>> phrases; // first word -> phrases
    QStringList streetEndings;
    QList<DateWord> dateWords;
    QHash<QString, Span> unitSpans;    // by LabUnits::seriesKey
    QHash<QString, Span> analyteSpans; // by display name, then "|" and the unit's series key
    QSet<QString> analytesBySpanUnit;  // display names with spans in named units
};

// Makes spellings that differ in case, spaces or punctuation meet: "Hb-A1c" and "hb a1c" both give
// "hba1c". Both the table's misreadings and the names looked up go through here.
QString nameKey(QStringView name)
{
    QString key;
    for (QChar c : name) {
        if (c.isLetterOrNumber())
            key.append(c.toLower());
    }
    return key;
}

// Runs while the static in tables() is being initialized, so nothing called from here may call
// tables() itself, as isPeriodWord and kindByForm do: entering that initialization again is
// undefined behaviour.
Tables load()
{
    Tables t;
    for (const QStringList &row : readRows(QStringLiteral(":/orvu/intake/units.tsv"))) {
        // A later row for the same unit replaces an earlier one. Lower-casing doesn't join the
        // micro sign (U+00B5) and the Greek mu (U+03BC), so a unit written with either needs a row
        // for each.
        t.units.insert(row.at(0).toLower(), kindNamed(row.value(1)));
        if (!row.value(2).isEmpty())
            t.nameWordUnits.insert(row.at(0).toLower(), row.at(2));
    }
    for (const QStringList &row : readRows(QStringLiteral(":/orvu/intake/misreadings.tsv"))) {
        if (row.size() < 3)
            continue;
        if (row.at(0) == QLatin1StringView("unit")) {
            // Kept twice because case can matter: two misreadings that differ only in case stay
            // apart here, while in the lower-cased table the later row wins.
            t.unitMisreadings.insert(row.at(1), row.at(2));
            t.unitMisreadingsFolded.insert(row.at(1).toLower(), row.at(2));
        } else if (row.at(0) == QLatin1StringView("name")) {
            t.nameMisreadings.insert(nameKey(row.at(1)), row.at(2));
        }
    }
    for (const QStringList &row : readRows(QStringLiteral(":/orvu/intake/line-words.tsv"))) {
        const QString word = folded(row.at(0));
        const quint32 role = roleNamed(row.value(1));
        // Street endings are compared with the end of a word rather than looked up whole, so they
        // go to a list of their own and roles() doesn't report addressEnd; endsWithStreetWord
        // does.
        if (role == addressEnd) {
            t.streetEndings.append(word);
            continue;
        }
        if (word.contains(QLatin1Char(' '))) {
            const QStringList words = word.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            t.phrases[words.constFirst()].append({words, role});
        } else {
            // Bits add up, so a word listed in several rows has the roles of all of them.
            t.roles[word] |= role;
        }
    }
    for (const QStringList &row : readRows(QStringLiteral(":/orvu/intake/spans.tsv"))) {
        bool lowOk = false;
        bool highOk = false;
        // Columns are the row's type, the unit or analyte, low, high and, for an analyte, an
        // optional unit. A bound that isn't a number drops the row, so a heading or an empty bound
        // never becomes a span starting at 0.
        Span span{row.value(2).toDouble(&lowOk), row.value(3).toDouble(&highOk), false};
        if (!lowOk || !highOk)
            continue;
        if (row.at(0) == QLatin1StringView("unit")) {
            t.unitSpans.insert(LabUnits::seriesKey(row.value(1)), span);
        } else if (row.at(0) == QLatin1StringView("analyte")) {
            span.ofAnalyte = true;
            const QString unit = row.value(4);
            if (unit.isEmpty()) {
                t.analyteSpans.insert(row.value(1), span);
            } else {
                // An analyte's name goes in with its case as written, and plausibleSpan looks it
                // up the same way. The set beside it spares names without such rows the building
                // of this longer key.
                t.analyteSpans.insert(row.value(1) + QLatin1Char('|') + LabUnits::seriesKey(unit), span);
                t.analytesBySpanUnit.insert(row.value(1));
            }
        }
    }
    for (const QStringList &row : readRows(QStringLiteral(":/orvu/intake/date-words.tsv"))) {
        DateWord word;
        word.phrase = row.at(0).toLower();
        const QString kind = row.value(1);
        if (kind == QLatin1StringView("report")) {
            word.kind = DateWord::Kind::report;
        } else if (kind.startsWith(QLatin1StringView("label"))) {
            // Both "label" and "label:" come here; the closing colon is what sets needsColon.
            word.kind = DateWord::Kind::label;
            word.needsColon = kind.endsWith(QLatin1Char(':'));
        } else if (kind == QLatin1StringView("birth")) {
            word.kind = DateWord::Kind::birth;
        } else if (kind == QLatin1StringView("month")) {
            word.kind = DateWord::Kind::month;
            word.month = row.value(2).toInt();
        } else {
            continue;
        }
        // The third column serves two purposes: the month's number in a month row, the "dayFirst"
        // mark in others. A month row with a number there therefore has dayFirst false.
        word.dayFirst = row.value(2) == QLatin1StringView("dayFirst");
        t.dateWords.append(word);
    }
    return t;
}

// The language makes the initialization of a local static happen once, with other threads waiting
// for it, so the first calls may come from several threads together.
const Tables &tables()
{
    static const Tables loaded = load();
    return loaded;
}

// Expects lower-cased text: "X10" would not match. A "^" anywhere is enough, so a unit such as
// "m^2" needs a row in the table to get a kind other than lab.
bool isPowerOfTen(const QString &lower)
{
    return lower.startsWith(QLatin1StringView("x10")) || lower.startsWith(QStringLiteral("\u00d710"))
           || lower.startsWith(QLatin1StringView("10^")) || lower.startsWith(QLatin1StringView("10*"))
           || lower.startsWith(QLatin1StringView("10e")) || lower.startsWith(QLatin1StringView("x 10"))
           || lower.contains(QLatin1Char('^')) || lower.startsWith(QStringLiteral("10\u00b3"))
           || lower.startsWith(QStringLiteral("10\u2076")) || lower.startsWith(QStringLiteral("10\u2079"));
}

// Words that count what is done over a time ("3 times/week", "14 units/week").
bool isCountOfDoing(const QString &word)
{
    static const QStringList words{QStringLiteral("times"), QStringLiteral("time"), QStringLiteral("sessions"),
                                   QStringLiteral("drinks"), QStringLiteral("cigarettes"), QStringLiteral("steps"),
                                   QStringLiteral("servings"), QStringLiteral("meals"), QStringLiteral("units"),
                                   QStringLiteral("packs"), QStringLiteral("glasses"), QStringLiteral("cups"),
                                   QStringLiteral("mins"), QStringLiteral("min"), QStringLiteral("x")};
    return words.contains(word);
}

bool isPeriodWord(const QString &word)
{
    static const QStringList extra{QStringLiteral("d"), QStringLiteral("wk"), QStringLiteral("night"),
                                   QStringLiteral("24h"), QStringLiteral("24 h"), QStringLiteral("24hr"),
                                   QStringLiteral("24hrs"), QStringLiteral("day"), QStringLiteral("week")};
    return extra.contains(word) || tables().units.value(word) == UnitKind::period;
}

bool isVolume(const QString &word)
{
    static const QStringList volumes{QStringLiteral("\u00b5l"), QStringLiteral("ul"), QStringLiteral("\u03bcl"),
                                     QStringLiteral("mcl"), QStringLiteral("mm3"), QStringLiteral("mm\u00b3"), QStringLiteral("mmc"),
                                     QStringLiteral("cumm"), QStringLiteral("cmm"), QStringLiteral("cu.mm"),
                                     QStringLiteral("c.mm"), QStringLiteral("cu mm")};
    return volumes.contains(word);
}

// What a count of cells counts, before its volume: nothing ("/µL"), or cells in a language.
bool isCellWord(const QString &word)
{
    static const QStringList cells{QString(), QStringLiteral("cells"), QStringLiteral("cell"),
                                   QStringLiteral("c\u00e9l"), QStringLiteral("cel"), QStringLiteral("c\u00e9lulas"),
                                   QStringLiteral("celulas"), QStringLiteral("c\u00e9l."), QStringLiteral("cel."),
                                   QStringLiteral("cellules"), QStringLiteral("zellen")};
    return cells.contains(word);
}

// Judges a unit the table lacks by elimination, so the order of the tests decides. "x10^3/µl" is
// lab because powers are tested before the slash, "cells/µl" is count, and anything else with a
// letter and a slash ends as lab. Text with neither a letter nor "%" is none.
UnitKind kindByForm(const QString &lower)
{
    bool letter = false;
    for (QChar c : lower) {
        if (c.isLetter() || c == QLatin1Char('%'))
            letter = true;
    }
    if (!letter)
        return UnitKind::none;
    if (lower.contains(QLatin1Char('%')) || isPowerOfTen(lower))
        return UnitKind::lab;
    const qsizetype slash = lower.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return UnitKind::none;
    // Splits at the first slash only: "mg/kg/day" gives "mg" over "kg/day", not a daily amount.
    const QString over = lower.left(slash);
    const QString per = lower.mid(slash + 1);
    const UnitKind overKind = tables().units.value(over, UnitKind::none);
    // Tested before the dose rule so that "units/week" is a schedule even if the table has "units"
    // as a dose.
    if (isPeriodWord(per) && (isCountOfDoing(over) || overKind == UnitKind::period))
        return UnitKind::schedule;
    if (isPeriodWord(per) && overKind == UnitKind::dose)
        return UnitKind::measure; // a daily amount: a dose, or a 24-hour urine result
    if (overKind == UnitKind::period)
        return UnitKind::schedule; // "Y/M", "years/month"
    if (isCellWord(over) && isVolume(per))
        return UnitKind::count;
    // Cells in a millilitre of urine: "3.000 /mL".
    if (over.isEmpty() && per == QLatin1StringView("ml"))
        return UnitKind::count;
    return UnitKind::lab;
}

} // namespace

// The table has the last word when it lists the unit; the form is tried only on a miss.
UnitKind unitKind(QStringView unit)
{
    if (unit.isEmpty())
        return UnitKind::none;
    const Tables &t = tables();
    const auto found = t.units.constFind(foldedForLookup(unit));
    if (found != t.units.constEnd())
        return found.value();
    return kindByForm(unit.toString().toLower());
}

bool isListedUnit(QStringView unit)
{
    return !unit.isEmpty() && tables().units.contains(foldedForLookup(unit));
}

std::optional<QString> unitOfNameWord(QStringView word)
{
    if (word.isEmpty())
        return std::nullopt;
    const Tables &t = tables();
    const auto found = t.nameWordUnits.constFind(word.toString().toLower());
    if (found == t.nameWordUnits.constEnd())
        return std::nullopt;
    return found.value();
}

bool hasDamagedPower(QStringView unit)
{
    if (!unit.contains(u"10"))
        return false;
    // "10" opening the unit or after a multiplication sign, then a "%", "*" or "^" with no digit
    // after it, or a slash straight after "x10".
    static const QRegularExpression damaged(
        QStringLiteral("(?:\\A|[xX\u00d7 ])10(?:[%*^](?![0-9\u00b9\u00b2\u00b3\u2070-\u2079])|(?<=[xX\u00d7]10)/)"));
    return damaged.match(unit).hasMatch() && !isListedUnit(unit) && !LabUnits::isUnderstood(unit);
}

// Runs from the surest evidence to the weakest and stops at the first hit. Exact misreadings come
// before the check for a correct unit, so a row can mend a spelling whose lower-cased form is
// itself listed. The guesses after the tables, except the flat power of ten, count only if their
// result is a listed unit.
std::optional<QString> repairedUnit(QStringView unit)
{
    const Tables &t = tables();
    const QString text = unit.toString();
    if (const auto exact = t.unitMisreadings.constFind(text); exact != t.unitMisreadings.constEnd())
        return exact.value();
    const QString lower = text.toLower();
    if (t.units.contains(lower))
        return std::nullopt; // a unit as it should be
    if (const auto found = t.unitMisreadingsFolded.constFind(lower); found != t.unitMisreadingsFolded.constEnd())
        return found.value();
    // "rn" read for "m", and one stray letter after a known unit.
    if (lower.contains(QLatin1StringView("rn"))) {
        QString repaired = text;
        repaired.replace(QLatin1StringView("rn"), QLatin1StringView("m"));
        if (t.units.value(repaired.toLower(), UnitKind::none) == UnitKind::lab)
            return repaired;
    }
    // A "1" read for an "l" beside letters ("mmo1/L", "mEq/1"), a backslash for the slash ("mmol\\L").
    if (text.size() <= 12 && (lower.contains(QLatin1Char('1')) || lower.contains(QLatin1Char('\\')))) {
        QString mended = lower;
        // Works in place from left to right, so a backslash already mended counts as a slash for
        // the "1" after it: "mEq\1" becomes "meq/l". A "1" that opens the unit or touches a digit
        // stays, which leaves "10" whole.
        for (qsizetype i = 0; i < mended.size(); ++i) {
            if (mended.at(i) == QLatin1Char('\\')) {
                mended[i] = QLatin1Char('/');
            } else if (mended.at(i) == QLatin1Char('1') && i > 0 && (mended.at(i - 1).isLetter() || mended.at(i - 1) == QLatin1Char('/'))
                       && (i + 1 == mended.size() || mended.at(i + 1).isLetter() || mended.at(i + 1) == QLatin1Char('/'))) {
                mended[i] = QLatin1Char('l');
            }
        }
        if (mended != lower && t.units.contains(mended)) {
            QString repaired = text;
            // Copies only the mended characters into the original, so "mmo1/L" gives "mmol/L" with
            // its capital kept. This needs `lower` and `text` to agree position by position.
            for (qsizetype i = 0; i < repaired.size(); ++i) {
                if (mended.at(i) != lower.at(i))
                    repaired[i] = mended.at(i);
            }
            return repaired;
        }
    }
    // A power of ten that lost its superscript: "x103/µL" was "x10³/µL".
    static const QRegularExpression flatPower(
        QStringLiteral("\\A([x\u00d7]?)10(3|6|9|12)(/(?:[\u00b5\u03bcu]l|mcl|l|mm3|mm\u00b3|cumm))\\z"));
    // Ten characters is the longest text the pattern can match ("x1012/cumm"). For "x103/µL" the
    // captures are "x", "3" and "/µl"; the positions are applied to `text`, giving "x10^3/µL" with
    // the case as read.
    if (lower.size() <= 10 && lower.contains(QLatin1StringView("10"))) {
        if (const auto match = flatPower.match(lower); match.hasMatch())
            return text.first(match.capturedLength(1)) + QStringLiteral("10^") + match.captured(2)
                   + text.sliced(match.capturedStart(3));
    }
    // At least four characters, so that what remains can still be a unit as short as "g/L". The
    // rest must be listed as lab; a dose or a cell count isn't accepted.
    if (text.size() > 3 && text.back().isLetter() && text.contains(QLatin1Char('/'))) {
        const QString shorter = text.chopped(1);
        if (t.units.value(shorter.toLower(), UnitKind::none) == UnitKind::lab)
            return shorter;
    }
    return std::nullopt;
}

// Looks for the analyte's own span first, then the unit's. The result is cached under the texts as
// given, and a pair without a span is remembered as well, so it isn't searched again.
std::optional<Span> plausibleSpan(QStringView unit, QStringView analyte)
{
    const Tables &t = tables();
    if (analyte.isEmpty() && unit.isEmpty())
        return std::nullopt;
    // The few dozen units and analytes of a report come back on every line: each pair's span is
    // looked up once per thread.
    thread_local QHash<QString, std::optional<Span>> known;
    QString key;
    key.reserve(analyte.size() + unit.size() + 1);
    key.append(analyte);
    key.append(QLatin1Char('|'));
    key.append(unit);
    if (const auto found = known.constFind(key); found != known.constEnd())
        return found.value();
    std::optional<Span> span;
    const QString unitKey = unit.isEmpty() ? QString() : LabUnits::seriesKey(unit);
    if (!analyte.isEmpty()) {
        const QString name = analyte.toString();
        // A span stored without a unit wins whatever the unit is, and the analyte's rows for named
        // units are then not consulted. An analyte with rows only for other units falls through to
        // the span of the unit itself.
        if (const auto found = t.analyteSpans.constFind(name); found != t.analyteSpans.constEnd())
            span = found.value();
        else if (!unitKey.isEmpty() && t.analytesBySpanUnit.contains(name)) {
            if (const auto inUnit = t.analyteSpans.constFind(name + QLatin1Char('|') + unitKey);
                inUnit != t.analyteSpans.constEnd())
                span = inUnit.value();
        }
    }
    if (!span && !unitKey.isEmpty()) {
        if (const auto found = t.unitSpans.constFind(unitKey); found != t.unitSpans.constEnd())
            span = found.value();
    }
    constexpr qsizetype mostPairs = 4096;
    // Keeps the cache of a long-running thread from growing without end. Emptying it costs only
    // repeated lookups, since spans are returned by value.
    if (known.size() >= mostPairs)
        known.clear();
    known.insert(key, span);
    return span;
}

// The whole name must match a listed misreading after nameKey; a correct name normally finds no
// row and gives none.
std::optional<QString> repairedName(QStringView name)
{
    const auto &misreadings = tables().nameMisreadings;
    const auto found = misreadings.constFind(nameKey(name));
    if (found == misreadings.constEnd())
        return std::nullopt;
    return found.value();
}

// Looks up the word exactly as passed, punctuation included, and knows single words only; a word
// that merely begins a phrase gets no role from it.
quint32 roles(QStringView word)
{
    if (word.isEmpty())
        return 0;
    return tables().roles.value(foldedForLookup(word), 0);
}

qsizetype phraseAt(const QStringList &words, qsizetype at, Role role)
{
    if (at < 0 || at >= words.size())
        return 0;
    const Tables &t = tables();
    // A reference into the thread's fold buffer, which must stay intact until the phrase lookup
    // below. The loop therefore compares with folded(), which returns a new string, and not with
    // foldedForLookup().
    const QString &first = foldedForLookup(words.at(at));
    qsizetype longest = (t.roles.value(first, 0) & role) ? 1 : 0;
    const auto found = t.phrases.constFind(first);
    if (found == t.phrases.constEnd())
        return longest;
    for (const auto &[phrase, roles] : found.value()) {
        // Skips phrases that would run past the last word and those no longer than the best so
        // far. With "or above" listed for the role, the words "or", "above" give 2 even when "or"
        // alone had given 1.
        if (!(roles & role) || at + phrase.size() > words.size() || phrase.size() <= longest)
            continue;
        bool same = true;
        // Starts at 1 because the hash key has already matched the first word.
        for (qsizetype i = 1; i < phrase.size() && same; ++i)
            same = folded(words.at(at + i)) == phrase.at(i);
        if (same)
            longest = phrase.size();
    }
    return longest;
}

bool endsWithStreetWord(QStringView word)
{
    const QString lower = folded(word);
    for (const QString &ending : tables().streetEndings) {
        // The word must be longer than the ending: "hauptstraße" passes for "straße", while
        // "straße" alone is no compound.
        if (lower.size() > ending.size() && lower.endsWith(ending))
            return true;
    }
    return false;
}

// The list keeps the order of the table's rows, and the reference stays valid for as long as the
// static tables live.
const QList<DateWord> &dateWords()
{
    return tables().dateWords;
}

} // namespace orvu::ReportVocabulary
