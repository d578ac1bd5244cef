#include "LabNames.h"

#include "LabUnits.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <bitset>

namespace orvu::LabNames {

namespace {

constexpr qsizetype minimumRepairLength = 4;
constexpr qsizetype minimumEditRepairLength = 8;

// The table as read from the resources, with its lookups.
struct Table
{
    QStringList canonicals;
    QList<std::pair<QString, qsizetype>> names; // each listed name and its canonical
    QHash<QString, qsizetype> byKey;            // name key -> canonical; -1 where two disagree
    QHash<QString, qsizetype> nameByKey;        // name key -> first listed name with it
    QHash<QString, QString> acronyms;           // lower-case word -> its capitals
    QSet<QString> qualifiers;                   // keys of method and specimen words
    QSet<QString> specimens;                    // keys of specimen words
    QSet<QString> bloodPrefixes;                // "S" of "S-Creatinine", in its case
    QSet<QString> urinePrefixes;                // "U" of "U-Creatinine", in its case
    QRegularExpression codeAnnotation;          // a bracketed or trailing code
    QStringList codeSystems;                    // their names, for a quick look first
    std::bitset<128> codeSystemInitials;        // the first letters of those names
    QHash<qsizetype, qsizetype> countOfShare;   // a differential's share ("Neutrophils %") -> its count
    QHash<qsizetype, qsizetype> shareOfCount;   // and back
};

QStringList readRows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList rows;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            rows.append(line);
    }
    return rows;
}

// The confusions of text recognition, folded so that a misread name and the right one meet:
// 1/l/i/I, 0/o, 5/s, 2/z, 9/g, 8/b, c/e, and "rn" for "m".
QString skeleton(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (c == u'r' && i + 1 < key.size() && key.at(i + 1) == u'n') {
            out.append(u'm');
            ++i;
            continue;
        }
        switch (c.unicode()) {
        case u'i': case u'l': case u'1': case u'j': out.append(u'1'); break;
        case u'o': out.append(u'0'); break;
        case u's': out.append(u'5'); break;
        case u'z': out.append(u'2'); break;
        case u'g': out.append(u'9'); break;
        case u'b': out.append(u'8'); break;
        case u'e': out.append(u'c'); break;
        default: out.append(c);
        }
    }
    return out;
}

// The key with every run of one letter written once: "potasium" and "potassium" meet, as a
// doubled letter typed single or a single one typed double does. Names that differ in any other
// letter ("homocystine", "homocysteine"; "nitrite", "nitrate") stay apart: they are other tests.
QString dedoubled(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (const QChar c : key) {
        if (out.isEmpty() || out.back() != c || c.isDigit())
            out.append(c);
    }
    return out;
}

// Words of a listed name with a capital after their first letter ("TSH", "HbA1c", "eGFR").
bool hasInnerCapital(QStringView word)
{
    for (qsizetype i = 1; i < word.size(); ++i) {
        if (word[i].isUpper())
            return true;
    }
    return false;
}

enum class Differential { none, share, count };

// What a display name's last word says of a differential count: " %" its share, " #" its count.
Differential differentialKind(QStringView displayName)
{
    if (displayName.endsWith(u" %"))
        return Differential::share;
    if (displayName.endsWith(u" #"))
        return Differential::count;
    return Differential::none;
}

Table load()
{
    Table table;
    // Lower-case word -> how the table writes it, in display names and in any name; empty when
    // it writes it more than one way.
    QHash<QString, QString> canonicalCasings;
    QHash<QString, QString> casings;
    const auto note = [](QHash<QString, QString> &ways, const QString &word) {
        const QString lower = word.toLower();
        const auto found = ways.constFind(lower);
        if (found == ways.constEnd())
            ways.insert(lower, word);
        else if (!found.value().isEmpty() && found.value() != word)
            ways[lower].clear();
    };
    for (const QString &row : readRows(QStringLiteral(":/orvu/vocabulary/analytes.tsv"))) {
        const QStringList columns = row.split(QLatin1Char('\t'));
        const QString canonical = columns.value(0).trimmed();
        if (canonical.isEmpty())
            continue;
        const qsizetype index = table.canonicals.size();
        table.canonicals.append(canonical);
        QStringList listed{canonical};
        for (qsizetype c = 1; c < columns.size(); ++c) {
            for (const QString &name : columns.at(c).split(QLatin1Char('|'), Qt::SkipEmptyParts))
                listed.append(name.trimmed());
        }
        for (qsizetype l = 0; l < listed.size(); ++l) {
            const QString &name = listed.at(l);
            const QString k = key(name);
            // A differential's two display names share their letters: each is found by its names.
            if (k.isEmpty() || (l == 0 && differentialKind(name) != Differential::none))
                continue;
            const qsizetype nameIndex = table.names.size();
            table.names.append({name, index});
            const auto found = table.byKey.constFind(k);
            if (found == table.byKey.constEnd()) {
                table.byKey.insert(k, index);
                table.nameByKey.insert(k, nameIndex);
            } else if (found.value() != index) {
                table.byKey[k] = -1;
            }
            // A two-letter word counts only where it is the whole name ("CK", not the "CA" of
            // "CA 19-9", which calcium's "Ca" would take).
            const bool oneWord = !name.contains(QLatin1Char(' '));
            qsizetype start = -1;
            for (qsizetype c = 0; c <= name.size(); ++c) {
                const bool inWord = c < name.size() && name.at(c).isLetterOrNumber();
                if (inWord && start < 0)
                    start = c;
                if (inWord || start < 0)
                    continue;
                const QString word = name.mid(start, c - start);
                start = -1;
                if (word.size() < 2 || (!oneWord && word.size() == 2))
                    continue;
                note(casings, word);
                if (l == 0)
                    note(canonicalCasings, word);
            }
        }
    }
    // A differential's share and count, by their display names.
    for (qsizetype i = 0; i < table.canonicals.size(); ++i) {
        const QString &name = table.canonicals.at(i);
        if (differentialKind(name) != Differential::share)
            continue;
        const qsizetype count = table.canonicals.indexOf(name.chopped(1) + QLatin1Char('#'));
        if (count >= 0) {
            table.countOfShare.insert(i, count);
            table.shareOfCount.insert(count, i);
        }
    }
    // A word keeps the capitals of the display names that write it one way, else of the names
    // that write it one way; a word written several ways keeps none.
    for (auto it = casings.constBegin(); it != casings.constEnd(); ++it) {
        const auto shown = canonicalCasings.constFind(it.key());
        const QString &word = shown != canonicalCasings.constEnd() ? shown.value() : it.value();
        if (!word.isEmpty() && hasInnerCapital(word))
            table.acronyms.insert(it.key(), word);
    }
    QStringList codeSystems;
    for (const QString &row : readRows(QStringLiteral(":/orvu/vocabulary/qualifiers.tsv"))) {
        const QStringList columns = row.split(QLatin1Char('\t'));
        const QString word = columns.value(0).trimmed();
        const QString kind = columns.value(1).trimmed();
        if (word.isEmpty())
            continue;
        if (kind == QLatin1StringView("code")) {
            codeSystems.append(QRegularExpression::escape(word));
            table.codeSystems.append(word);
            if (!word.isEmpty() && word.at(0).unicode() < 128)
                table.codeSystemInitials.set(word.at(0).unicode());
            continue;
        }
        if (kind == QLatin1StringView("blood prefix") || kind == QLatin1StringView("urine prefix")) {
            (kind.startsWith(QLatin1Char('b')) ? table.bloodPrefixes : table.urinePrefixes).insert(word);
            continue;
        }
        table.qualifiers.insert(key(word));
        if (kind == QLatin1StringView("specimen"))
            table.specimens.insert(key(word));
    }
    if (!codeSystems.isEmpty()) {
        const QString systems = QStringLiteral("(?:") + codeSystems.join(QLatin1Char('|')) + QLatin1Char(')');
        table.codeAnnotation = QRegularExpression(
            QStringLiteral("\\s*(?:[\\(\\[]\\s*%1\\b[^\\)\\]]*[\\)\\]]|\\b%1\\s*(?:code\\s*)?[:#]?\\s*\\d[\\d-]*\\b)")
                .arg(systems),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    }
    return table;
}

const Table &table()
{
    static const Table loaded = load();
    return loaded;
}

// What repairs a misread name, built on the first repair: only a report's reading needs it.
struct RepairIndex
{
    QHash<QString, qsizetype> bySkeleton;  // skeleton -> listed name; -1 where ambiguous
    QHash<QString, qsizetype> byDedoubled; // key with doubled letters single -> listed name; -1 where ambiguous
};

const RepairIndex &repairIndex()
{
    static const RepairIndex index = [] {
        const Table &t = table();
        RepairIndex built;
        for (qsizetype n = 0; n < t.names.size(); ++n) {
            const QString k = key(t.names.at(n).first);
            const qsizetype canonical = t.names.at(n).second;
            if (k.size() >= minimumRepairLength) {
                const QString s = skeleton(k);
                const auto found = built.bySkeleton.constFind(s);
                if (found == built.bySkeleton.constEnd())
                    built.bySkeleton.insert(s, n);
                else if (found.value() >= 0 && t.names.at(found.value()).second != canonical)
                    built.bySkeleton[s] = -1;
            }
            if (k.size() >= minimumEditRepairLength) {
                const QString d = dedoubled(k);
                const auto found = built.byDedoubled.constFind(d);
                if (found == built.byDedoubled.constEnd())
                    built.byDedoubled.insert(d, n);
                else if (found.value() >= 0 && t.names.at(found.value()).second != canonical)
                    built.byDedoubled[d] = -1;
            }
        }
        return built;
    }();
    return index;
}

qsizetype canonicalIndex(const QString &k)
{
    if (k.isEmpty())
        return -1;
    return table().byKey.value(k, -1);
}

// A name's words, split at blanks and at the punctuation that separates a qualifier
// ("D-DIMER, QUANT", "Glucose - Fasting").
QStringList qualifierWords(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,;:]+|\\s-\\s"));
    return text.split(separators, Qt::SkipEmptyParts);
}

qsizetype lookUp(const QString &name);

// The specimen prefix before a dash that opens `name` ("S-", "fP-", "U-"): its length with the
// dash, and whether it names urine; none when there is none.
std::optional<std::pair<qsizetype, bool>> specimenPrefix(const QString &name)
{
    const Table &t = table();
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash < 1 || dash > 2 || dash + 1 >= name.size() || !name.at(dash + 1).isLetter())
        return std::nullopt;
    const QString prefix = name.first(dash);
    if (t.bloodPrefixes.contains(prefix))
        return std::make_pair(dash + 1, false);
    if (t.urinePrefixes.contains(prefix))
        return std::make_pair(dash + 1, true);
    return std::nullopt;
}

// A name of synonyms apart by semicolons ("Vitamin B12; Cyanocobalamin, Serum"): the analyte they
// all name, or -1.
qsizetype synonymsLookUp(const QString &name)
{
    const Table &t = table();
    qsizetype found = -1;
    for (const QString &part : name.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString k = key(part);
        if (k.isEmpty() || t.qualifiers.contains(k))
            continue;
        const qsizetype index = lookUp(part);
        if (index < 0 || (found >= 0 && index != found))
            return -1;
        found = index;
    }
    return found;
}

// The analyte of `name` without its qualifiers, or -1.
qsizetype lookUp(const QString &name)
{
    const Table &t = table();
    if (const qsizetype direct = canonicalIndex(key(name)); direct >= 0)
        return direct;
    // A specimen prefix: blood is looked up without it, urine as the urine test only.
    if (const auto prefix = specimenPrefix(name)) {
        const QString rest = name.sliced(prefix->first);
        if (!prefix->second)
            return lookUp(rest);
        if (const qsizetype urine = canonicalIndex(key(QStringLiteral("Urine ") + rest)); urine >= 0)
            return urine;
        const qsizetype blood = lookUp(rest);
        return blood < 0 ? -1 : canonicalIndex(key(QStringLiteral("Urine ") + t.canonicals.at(blood)));
    }
    if (name.contains(QLatin1Char(';')))
        return synonymsLookUp(name);
    QString rest = withoutCodeAnnotations(name);
    if (const qsizetype plain = canonicalIndex(key(rest)); plain >= 0)
        return plain;
    // Brackets that hold a method, a specimen or another name of the analyte ("(CLIA)",
    // "(TSH)") are left out; others ("(OH)", "(direct)") stay part of the name.

    static const QRegularExpression bracket(QStringLiteral("\\s*(?:\\(([^()]*)\\)|\\[([^\\[\\]]*)\\])"));
    QString reduced;
    qsizetype from = 0;
    qsizetype bracketed = -1; // the analyte a bracket names, -2 when two brackets name one
    for (auto matches = bracket.globalMatch(rest); matches.hasNext();) {
        const auto match = matches.next();
        const QString inside = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
        const QString k = key(inside);
        const qsizetype named = canonicalIndex(k);
        // Only a bracket that closes a description of words: "CONTENUTO MEDIO DI HB (MCH)".
        if (named >= 0 && match.capturedEnd(0) == rest.size()) {
            const QStringView before = QStringView(rest).first(match.capturedStart(0));
            const bool words = std::none_of(before.begin(), before.end(), [](QChar c) { return c.isDigit(); });
            bracketed = !words ? -2 : bracketed == -1 || bracketed == named ? named : -2;
        }
        const bool drop = t.qualifiers.contains(k) || named >= 0;
        reduced += QStringView(rest).sliced(from, match.capturedStart(0) - from);
        if (!drop)
            reduced += match.captured(0);
        from = match.capturedEnd(0);
    }
    reduced += QStringView(rest).sliced(from);
    rest = reduced;
    if (const qsizetype found = canonicalIndex(key(rest)); found >= 0)
        return found;
    // Method words after the name, specimen words before it.
    QStringList words = qualifierWords(rest);
    while (words.size() > 1) {
        if (t.qualifiers.contains(key(words.constLast()))) {
            words.removeLast();
        } else if (words.size() > 2 && t.qualifiers.contains(key(words.at(words.size() - 2) + words.constLast()))) {
            words.removeLast();
            words.removeLast();
        } else if (t.specimens.contains(key(words.constFirst()))) {
            words.removeFirst();
        } else if (words.size() > 2 && t.specimens.contains(key(words.at(0) + words.at(1)))) {
            words.removeFirst();
            words.removeFirst();
        } else {
            break;
        }
        if (const qsizetype found = canonicalIndex(key(words.join(QLatin1Char(' ')))); found >= 0)
            return found;
    }
    // A description the table does not know, with the acronym of an analyte in brackets:
    // "CONTENUTO MEDIO DI HB (MCH)" is the MCH.
    return bracketed >= 0 ? bracketed : -1;
}

// The words that mark a differential's count or share, before or after its name (compared
// lower-cased, without a closing point or brackets): "#", "abs.", "absolute", "%".
Differential markerWord(QStringView word)
{
    static const QSet<QString> counts{
        QStringLiteral("#"),         QStringLiteral("abs"),       QStringLiteral("absolute"),
        QStringLiteral("absolut"),   QStringLiteral("absolu"),    QStringLiteral("absolue"),
        QStringLiteral("absolues"),  QStringLiteral("absolus"),   QStringLiteral("assoluti"),
        QStringLiteral("assoluto"),  QStringLiteral("assoluta"),  QStringLiteral("absoluto"),
        QStringLiteral("absolutos"), QStringLiteral("absoluta"),  QStringLiteral("absolutas"),
        QStringLiteral("absolutwert"), QStringLiteral("count"),   QStringLiteral("cnt")};
    static const QSet<QString> shares{QStringLiteral("%"), QStringLiteral("pct"), QStringLiteral("percent"),
                                      QStringLiteral("percentage"), QStringLiteral("relative"),
                                      QStringLiteral("relativ"), QStringLiteral("rel")};
    QString bare = word.toString().toLower();
    while (!bare.isEmpty() && QStringLiteral(".:()[],").contains(bare.back()))
        bare.chop(1);
    while (!bare.isEmpty() && QStringLiteral("()[],").contains(bare.front()))
        bare.remove(0, 1);
    if (counts.contains(bare))
        return Differential::count;
    if (shares.contains(bare))
        return Differential::share;
    return Differential::none;
}

// `name` without a word that marks a differential's count or share, and what it marks: "NEUTROFILI
// #", "Neutrophils abs.", "% Lymphocytes", "NEUT#", "LYMPH%". None marks a name of one word.
std::pair<QString, Differential> withoutDifferentialMarker(const QString &name)
{
    const QString trimmed = name.trimmed();
    // Glued to the name, as analysers print them.
    if (trimmed.size() > 2 && (trimmed.back() == QLatin1Char('#') || trimmed.back() == QLatin1Char('%'))
        && trimmed.at(trimmed.size() - 2).isLetter())
        return {trimmed.chopped(1), trimmed.back() == QLatin1Char('#') ? Differential::count : Differential::share};
    const qsizetype last = trimmed.lastIndexOf(QLatin1Char(' '));
    if (last > 0) {
        if (const Differential marked = markerWord(QStringView(trimmed).sliced(last + 1)); marked != Differential::none)
            return {trimmed.first(last).trimmed(), marked};
        const qsizetype first = trimmed.indexOf(QLatin1Char(' '));
        if (const Differential marked = markerWord(QStringView(trimmed).first(first)); marked != Differential::none)
            return {trimmed.sliced(first + 1).trimmed(), marked};
    }
    return {trimmed, Differential::none};
}

// The analyte of a name, a differential's count or share told by its marker; and whether a
// marker told it.
std::pair<qsizetype, bool> lookUpMarked(const QString &name)
{
    const qsizetype direct = lookUp(name);
    const auto [rest, marked] = withoutDifferentialMarker(name);
    if (marked == Differential::none || rest.isEmpty())
        return {direct, false};
    const Table &t = table();
    qsizetype found = lookUp(rest);
    if (found < 0)
        return {direct, false};
    if (marked == Differential::count)
        found = t.countOfShare.value(found, found);
    else
        found = t.shareOfCount.value(found, found);
    // A marker names a differential's part; another analyte keeps the name it has as written.
    if (!t.countOfShare.contains(found) && !t.shareOfCount.contains(found))
        return {direct >= 0 ? direct : found, false};
    return {found, true};
}

} // namespace

QString key(QStringView name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            if (u >= u'A' && u <= u'Z')
                out.append(QChar(u + 32));
            else if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
                out.append(c);
            continue;
        }
        if (u == 0x00DF) { // sharp s
            out.append(QStringLiteral("ss"));
            continue;
        }
        if (u == 0x00B5) { // micro sign, as the Greek letter it stands for
            out.append(QChar(0x03BC));
            continue;
        }
        if (!c.isLetterOrNumber() && c.category() != QChar::Mark_NonSpacing)
            continue;
        const QString decomposed = c.decompositionTag() == QChar::NoDecomposition ? QString(c) : c.decomposition();
        for (const QChar d : decomposed) {
            if (d.isLetterOrNumber())
                out.append(d.toLower());
        }
    }
    return out;
}

std::optional<QString> canonicalName(QStringView name)
{
    const qsizetype index = lookUpMarked(name.toString()).first;
    if (index < 0)
        return std::nullopt;
    return table().canonicals.at(index);
}

std::optional<QString> canonicalName(QStringView name, QStringView unit)
{
    const auto [found, marked] = lookUpMarked(name.toString());
    if (found < 0)
        return std::nullopt;
    const Table &t = table();
    qsizetype index = found;
    // A differential's name without a marker: its unit tells its count from its share.
    if (!marked && !unit.isEmpty() && (t.countOfShare.contains(found) || t.shareOfCount.contains(found))) {
        const QString series = LabUnits::seriesKey(unit);
        if (series == u"%")
            index = t.shareOfCount.value(found, found);
        else if (const auto perVolume = LabUnits::ratio(unit); perVolume && perVolume->quantity == u"count")
            index = t.countOfShare.value(found, found);
    }
    return t.canonicals.at(index);
}

bool isDifferential(QStringView displayName)
{
    const Table &t = table();
    const qsizetype index = t.canonicals.indexOf(displayName.toString());
    return index >= 0 && (t.countOfShare.contains(index) || t.shareOfCount.contains(index));
}

std::optional<QString> differentialCount(QStringView displayName)
{
    const Table &t = table();
    const qsizetype index = t.canonicals.indexOf(displayName.toString());
    if (const auto count = t.countOfShare.constFind(index); index >= 0 && count != t.countOfShare.constEnd())
        return t.canonicals.at(count.value());
    return std::nullopt;
}

bool isKnown(QStringView name)
{
    return lookUpMarked(name.toString()).first >= 0;
}

// Whether `repaired` keeps every word of `name` that is itself a known name ("RBC" in "Total RBC
// Count"): a repair mends misread letters, never one analyte's name into another's.
bool keepsKnownWords(QStringView name, const QString &repaired)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const Table &t = table();
    QSet<QString> kept;
    for (const QString &word : repaired.split(separators, Qt::SkipEmptyParts))
        kept.insert(key(word));
    for (const QString &word : name.toString().split(separators, Qt::SkipEmptyParts)) {
        const QString k = key(word);
        if (k.size() >= 2 && t.byKey.contains(k) && !kept.contains(k))
            return false;
    }
    return true;
}

std::optional<QString> repairedName(QStringView name)
{
    const Table &t = table();
    const QString k = key(name);
    if (k.size() < minimumRepairLength || t.byKey.contains(k))
        return std::nullopt;
    const RepairIndex &index = repairIndex();
    if (const qsizetype found = index.bySkeleton.value(skeleton(k), -1); found >= 0)
        return keepsKnownWords(name, t.names.at(found).first) ? std::optional<QString>(t.names.at(found).first) : std::nullopt;
    if (k.size() < minimumEditRepairLength)
        return std::nullopt;
    const qsizetype match = index.byDedoubled.value(dedoubled(k), -1);
    if (match < 0 || !keepsKnownWords(name, t.names.at(match).first))
        return std::nullopt;
    return t.names.at(match).first;
}

QString withoutCodeAnnotations(const QString &name)
{
    const Table &t = table();
    const QRegularExpression &pattern = t.codeAnnotation;
    if (!pattern.isValid() || pattern.pattern().isEmpty())
        return name;
    // A quick look for a code system's name first (ASCII, ignoring case), as most names have none.
    // One pass over the name: a name is compared only where its first letter stands.
    bool mentioned = false;
    for (qsizetype at = 0; !mentioned && at < name.size(); ++at) {
        const char16_t first = name.at(at).unicode() | 0x20;
        if (first >= 128 || !t.codeSystemInitials.test(first))
            continue;
        for (const QString &system : t.codeSystems) {
            if (system.at(0).unicode() != first || at + system.size() > name.size())
                continue;
            qsizetype i = 1;
            while (i < system.size() && (name.at(at + i).unicode() | 0x20) == system.at(i).unicode())
                ++i;
            if (i == system.size()) {
                mentioned = true;
                break;
            }
        }
    }
    if (!mentioned)
        return name;
    QString out = name;
    out.replace(pattern, QString());
    return out.trimmed();
}

qsizetype knownNameLength(const QStringList &words, qsizetype maximumWords)
{
    for (qsizetype n = std::min(words.size(), maximumWords); n > 0; --n) {
        // A word of no letters or digits ("<", "-") adds nothing to a name.
        if (key(words.at(n - 1)).isEmpty())
            continue;
        if (lookUp(words.first(n).join(QLatin1Char(' '))) >= 0)
            return n;
    }
    return 0;
}

std::optional<QString> acronym(QStringView word)
{
    const auto &acronyms = table().acronyms;
    const auto found = acronyms.constFind(word.toString().toLower());
    if (found == acronyms.constEnd())
        return std::nullopt;
    return found.value();
}

void preload()
{
    table();
}

QStringList canonicalNames()
{
    return table().canonicals;
}

QList<std::pair<QString, QString>> listedNames()
{
    const Table &t = table();
    QList<std::pair<QString, QString>> out;
    out.reserve(t.names.size());
    for (const auto &[name, canonical] : t.names)
        out.append({name, t.canonicals.at(canonical)});
    return out;
}

} // namespace orvu::LabNames
