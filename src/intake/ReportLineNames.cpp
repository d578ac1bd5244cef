#include "ReportLineNames.h"

#include "ReportLineTokens.h"
#include "ReportVocabulary.h"

#include "model/LabNames.h"
#include "model/LabUnits.h"
#include "model/TextRules.h"

#include <QRegularExpression>

namespace orvu::ReportLine {

namespace words = ReportVocabulary;
using words::Role;
using words::UnitKind;

namespace {

// A code printed after a name: "[2951-2]", "(718-7)".
bool isCode(QStringView text)
{
    static const QRegularExpression code(QStringLiteral("\\A[\\[(]?\\d{1,6}-\\d[\\])]?\\z"));
    return code.match(text).hasMatch();
}

bool isNegation(QStringView word)
{
    return word.compare(u"no", Qt::CaseInsensitive) == 0 || word.compare(u"non", Qt::CaseInsensitive) == 0
           || word.compare(u"not", Qt::CaseInsensitive) == 0 || word.compare(u"n\u00e3o", Qt::CaseInsensitive) == 0
           || word.compare(u"nao", Qt::CaseInsensitive) == 0;
}


// A unit printed before the value, as units-first layouts have it: "mmol/L", "(mg/dL)", "%".
std::optional<std::pair<QString, bool>> unitBeforeValue(QStringView text)
{
    QString unit = bare(text);
    if (unit.isEmpty() || !(unit.contains(QLatin1Char('/')) || unit == QLatin1StringView("%")))
        return std::nullopt;
    bool repaired = false;
    if (const auto mended = words::repairedUnit(unit)) {
        unit = *mended;
        repaired = true;
    }
    if (!words::isListedUnit(unit) && !LabUnits::isUnderstood(unit))
        return std::nullopt;
    const UnitKind kind = words::unitKind(unit);
    if (kind != UnitKind::lab && kind != UnitKind::count)
        return std::nullopt;
    return std::make_pair(unit, repaired);
}

bool isYearText(QStringView text)
{
    const QStringView digits = trimmedOf(text, u",.;:");
    return digits.size() == 4 && isAllDigits(digits);
}

// A time after a load: "60 min", "2 h", "120 minutos".
bool isTimeAfterLoad(QStringView word)
{
    static const QStringList words{QStringLiteral("min"), QStringLiteral("mins"), QStringLiteral("minutos"),
                                   QStringLiteral("minutes"), QStringLiteral("minuten"), QStringLiteral("h"),
                                   QStringLiteral("hr"), QStringLiteral("hrs")};
    const QString bareWord = bare(word).toLower();
    return words.contains(bareWord) || words::unitKind(bareWord) == UnitKind::period;
}

// Seconds: "seg", "s", "sec", "segundos".
bool isSeconds(QStringView word)
{
    static const QStringList words{QStringLiteral("s"),    QStringLiteral("seg"),      QStringLiteral("segs"),
                                   QStringLiteral("sec"),  QStringLiteral("secs"),     QStringLiteral("segundos"),
                                   QStringLiteral("seconds"), QStringLiteral("sekunden")};
    return words.contains(bare(word).toLower());
}

// The word before a kind's number: "Type 1", "tipo 2", "Typ 1".
bool isTypeWord(QStringView word)
{
    const QString b = bare(word);
    return b.compare(u"type", Qt::CaseInsensitive) == 0 || b.compare(u"tipo", Qt::CaseInsensitive) == 0
           || b.compare(u"typ", Qt::CaseInsensitive) == 0;
}

// A word that joins two numbers of one name: "1 y 2", "1 and 2", "1 & 2".
bool isConjunction(QStringView word)
{
    static const QStringList words{QStringLiteral("y"),   QStringLiteral("and"), QStringLiteral("&"),
                                   QStringLiteral("+"),   QStringLiteral("und"), QStringLiteral("et"),
                                   QStringLiteral("e")};
    return words.contains(word.toString().toLower());
}

// The sample type a report prints in a column of its own after the name ("Glucose Fasting Serum
// 5.4 mmol/L", "HbA1c Whole Blood EDTA 6.1 %"); `afterBlood`: the word before "Blood", which is
// one only as "Whole".
bool isSampleTypeWord(QStringView word, bool afterBlood)
{
    return afterBlood ? word.compare(u"whole", Qt::CaseInsensitive) == 0 : words::is(word, Role::specimen);
}

bool isTimeOfDay(QStringView word)
{
    static const QStringList words{QStringLiteral("am"), QStringLiteral("pm"), QStringLiteral("a.m"),
                                   QStringLiteral("p.m"), QStringLiteral("uhr"), QStringLiteral("o'clock")};
    return words.contains(trimmedOf(word, u".,;:()[]").toString().toLower());
}

} // namespace

// A flag printed before the value: "H", "L", "A", "(H)", "+", "↑", "High".
bool isFlagBeforeValue(QStringView text)
{
    static const QStringList marks{QStringLiteral("A"), QStringLiteral("(A)"), QStringLiteral("(H)"),
                                   QStringLiteral("(L)"), QStringLiteral("+"), QStringLiteral("-"),
                                   QStringLiteral("H*"), QStringLiteral("L*"), QStringLiteral("(+)")};
    // A lower-case "h" is hours ("Cortisol 8 h"), where a high value's flag is a capital.
    if (trimmedOf(text, u"()[]") == u"h")
        return false;
    return marks.contains(text) || words::is(text, Role::flag) || words::is(bare(text), Role::flag);
}

NameEnd nameEndOf(const QList<const Token *> &tokens, qsizetype knownWords)
{
    NameEnd end;
    end.words = tokens.size();
    const auto joined = [&tokens](qsizetype count) {
        QStringList parts;
        for (qsizetype i = 0; i < count; ++i)
            parts.append(tokens.at(i)->text);
        return parts.join(QLatin1Char(' '));
    };
    // The first `count` words end in a known name that holds numbers of its own: "Antígeno CA 19-9".
    const auto endsKnownName = [&tokens](qsizetype count) {
        QString words;
        for (qsizetype from = count - 1; from >= std::max<qsizetype>(0, count - 3); --from) {
            words = words.isEmpty() ? tokens.at(from)->text : tokens.at(from)->text + QLatin1Char(' ') + words;
            if (LabNames::isKnown(words))
                return true;
        }
        return false;
    };
    while (end.words > std::max<qsizetype>(1, knownWords)) {
        const QString &last = tokens.at(end.words - 1)->text;
        bool lettersBefore = false;
        for (qsizetype i = 0; i + 1 < end.words && !lettersBefore; ++i)
            lettersBefore = hasLetter(tokens.at(i)->text);
        if (!lettersBefore)
            break;
        const quint32 lastRoles = end.flag || !end.unit.isEmpty() ? 0 : words::roles(trimmedOf(last, u":.()[]"));
        if (isCode(last) && !endsKnownName(end.words)) {
            --end.words;
        } else if (lastRoles & Role::result) {
            --end.words; // "Glicose Resultado: 104 mg/dL"
        } else if ((lastRoles & Role::verdict) && !LabNames::isKnown(joined(end.words))) {
            // "Anti-HCV Negativo 0.12 S/CO", "VIH No reactivo 0.10 S/CO": the result's verdict.
            --end.words;
            if (end.words > 1 && isNegation(tokens.at(end.words - 1)->text))
                --end.words;
        } else if (!end.flag && end.unit.isEmpty() // a capital after a known name too: "CA 125 C 296.4"
                   && ((isFlagBeforeValue(last) || (last.size() == 1 && last.front().isUpper() && LabNames::isKnown(joined(end.words - 1))))
                       && (LabNames::key(last).isEmpty() || !LabNames::isKnown(joined(end.words))))) {
            end.flag = true;
            --end.words;
        } else if (const auto written = end.unit.isEmpty() ? words::unitOfNameWord(trimmedOf(last, u":.()[]"))
                                                            : std::nullopt;
                   written && LabNames::isKnown(joined(end.words - 1))) {
            // A vital sign's unit in words after its name: "Temperature Celsius: 36.7", "Pulse bpm 64".
            end.unit = *written;
            end.unitOfName = true;
            --end.words;
        } else if (end.unit.isEmpty()) {
            // The unit before the value, or before the flag column: "Creatinine umol/L L 52".
            // A unit of two words: "mL/min/1.73 m²".
            auto unit = unitBeforeValue(last);
            qsizetype unitWords = 1;
            if (!unit && end.words > 2 && !last.contains(QLatin1Char('/'))
                && tokens.at(end.words - 2)->text.contains(QLatin1Char('/'))) {
                unit = unitBeforeValue(tokens.at(end.words - 2)->text + QLatin1Char(' ') + last);
                unitWords = 2;
            }
            if (!unit)
                break;
            end.unit = unit->first;
            end.unitRepaired = unit->second;
            end.words -= unitWords;
        } else {
            break;
        }
    }
    // A sample type in its own column after a name that reads without it ("Glucose Fasting Serum
    // 5.4", "HbA1c Whole Blood EDTA 6.1"), not one the name writes after a comma or in brackets.
    qsizetype words = end.words;
    bool afterBlood = false;
    while (words > 1 && isSampleTypeWord(tokens.at(words - 1)->text, afterBlood)) {
        afterBlood = tokens.at(words - 1)->text.compare(QLatin1StringView("blood"), Qt::CaseInsensitive) == 0;
        --words;
    }
    if (words < end.words && !afterBlood && !tokens.at(words - 1)->text.endsWith(QLatin1Char(','))
        && LabNames::isKnown(joined(words)))
        end.words = words;
    return end;
}

// What opens a line before its name: a date and its time, as cumulative reports print each
// row's ("14/01/2026 HbA1c 6.1 %"); a time of collection ("07:45 Glucose 6.1 mmol/L"); a row's
// number or a test's code before a known name ("1 Hemoglobin 13.5 g/dL", "0102 Colesterol"), not the number of a name that holds it
// ("25 OH Vitamin D", "17 OH Progesterone").
void dropLineOpening(QList<Token> &tokens)
{
    static const QRegularExpression timeOfDay(QStringLiteral("\\A\\d{1,2}[:h.]\\d{2}\\z"));
    if (!tokens.isEmpty() && tokens.constFirst().kind == Token::Kind::date) {
        tokens.removeFirst();
        if (!tokens.isEmpty() && timeOfDay.match(tokens.constFirst().text).hasMatch())
            tokens.removeFirst();
    }
    if (tokens.size() <= 2 || tokens.at(1).kind != Token::Kind::word || !hasLetter(tokens.at(1).text))
        return;
    const Token &first = tokens.constFirst();
    static const QRegularExpression clockTime(QStringLiteral("\\A\\d{1,2}:\\d{2}(?::\\d{2})?\\z"));
    if (first.kind == Token::Kind::word && first.text.size() <= 8 && !first.text.isEmpty() && isAsciiDigit(first.text.front())
        && clockTime.match(first.text).hasMatch()) {
        tokens.removeFirst();
        return;
    }
    // A row's number, or a test's code that a leading zero writes ("0102"), never a value.
    const bool code = !first.text.isEmpty() && first.text.size() <= 6 && first.text.front() == QLatin1Char('0');
    if (first.kind != Token::Kind::number || !first.comparison.isEmpty() || !isAllDigits(first.text)
        || (first.text.size() > 3 && !code))
        return;
    // The row holds a result's unit or range, as a table's rows do: "12 Glucose 5.4" alone may
    // be a count of anything.
    bool tableRow = false;
    for (qsizetype i = 2; i < tokens.size() && !tableRow; ++i) {
        const Token &token = tokens.at(i);
        tableRow = token.kind == Token::Kind::range || (token.kind == Token::Kind::word && isLabUnit(token.text));
    }
    if (!tableRow)
        return;
    constexpr qsizetype nameWords = 6;
    QString written;
    for (qsizetype i = 1; i < tokens.size() && i <= nameWords && tokens.at(i).kind == Token::Kind::word; ++i) {
        written += (i > 1 ? QStringLiteral(" ") : QString()) + tokens.at(i).text;
        if (LabNames::isKnown(written) && !LabNames::isKnown(first.text + QLatin1Char(' ') + written)) {
            tokens.removeFirst();
            return;
        }
    }
}

bool isMonthName(QStringView word)
{
    static const QRegularExpression month(
        QStringLiteral("\\A(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec|Ene|Abr|Ago|Dic|Set|Out|Dez|Fev|Mai)[a-z]*\\.?,?\\z"),
        QRegularExpression::CaseInsensitiveOption);
    return word.size() >= 3 && QStringView(u"JFMASONDEjfmasonde").contains(word.front())
           && month.match(word.toString()).hasMatch();
}

// Whether the number at `index` is the day of a written date: "24 May 1977", "February 12, 2026".
bool isDayOfDate(const QList<Token> &tokens, qsizetype index)
{
    if (index + 2 < tokens.size() && isMonthName(tokens.at(index + 1).text) && isYearText(tokens.at(index + 2).text))
        return true;
    return index > 0 && index + 1 < tokens.size() && isMonthName(tokens.at(index - 1).text)
           && isYearText(tokens.at(index + 1).text);
}

bool anyNumberAfter(const QList<Token> &tokens, qsizetype index)
{
    for (qsizetype i = index + 1; i < tokens.size(); ++i) {
        if (tokens.at(i).kind == Token::Kind::number || tokens.at(i).kind == Token::Kind::range)
            return true;
    }
    return false;
}

// Whether the number at `index` belongs to the name: the number of a kind ("Type 1 diabetes"),
// an hour ("Cortisol (8 AM)", "Cortisol 4 PM"), an ordinal ("BSG 1. Stunde"), a number before a
// dash and a word ("25 - HYDROXY"), one in a bracket of words ("(8 AM)"), or one that closes a
// bracket opened in the name ("(CKD EPI Equation 2021)").
bool isPartOfName(const QList<Token> &tokens, qsizetype index)
{
    const Token &token = tokens.at(index);
    if (token.kind != Token::Kind::number)
        return false;
    const bool wordFollows = index + 1 < tokens.size() && tokens.at(index + 1).kind == Token::Kind::word
                             && hasLetter(tokens.at(index + 1).text);
    if (index > 0 && isTypeWord(tokens.at(index - 1).text) && token.number.size() <= 2 && isAllDigits(token.number)
        && wordFollows)
        return true;
    // A number of one or two digits, written without a limit.
    const auto smallAt = [&tokens](qsizetype at) {
        return at >= 0 && at < tokens.size() && tokens.at(at).kind == Token::Kind::number
               && tokens.at(at).comparison.isEmpty() && isAllDigits(tokens.at(at).number) && tokens.at(at).number.size() <= 2;
    };
    const bool small = smallAt(index);
    // Numbers joined in a name: "VIH 1 y 2", "HIV 1 and 2", "HSV 1 & 2".
    if (small && smallAt(index + 2) && isConjunction(tokens.at(index + 1).text) && anyNumberAfter(tokens, index + 2))
        return true;
    if (small && smallAt(index - 2) && isConjunction(tokens.at(index - 1).text) && anyNumberAfter(tokens, index))
        return true;
    if (small && wordFollows && anyNumberAfter(tokens, index)) {
        const QString &next = tokens.at(index + 1).text;
        if (isTimeOfDay(next))
            return true; // "8 AM", "4 PM"
        if (bare(next).compare(u"OH", Qt::CaseInsensitive) == 0)
            return true; // "Vit D 25 OH", "17 OH Progesterone": hydroxylated at that carbon
        // A time after a load or a span of risk, before the value: "Glucose 2 h 7.8 mmol/L",
        // "Cardiovascular risk 5 year 8 %".
        if ((next == QLatin1StringView("h") || words::unitKind(bare(next)) == UnitKind::period)
            && !next.endsWith(QLatin1Char(')')))
            return true;
        if (token.text.endsWith(QLatin1Char('.')) && words::unitKind(bare(next)) == UnitKind::none
            && !words::is(bare(next), Role::flag))
            return true; // "1. Stunde"
        // A bracket opened by the number and closed by a word that is no unit or a time: "(8 AM)",
        // "(2 h)", "(1 hr)".
        if (token.opensBracket && !token.closesBracket && next.endsWith(QLatin1Char(')'))
            && (words::unitKind(bare(next)) == UnitKind::none || words::unitKind(bare(next)) == UnitKind::period))
            return true;
    }
    // The time of a load curve before a value with its own unit: "Glucosa 120 min 118 mg/dL".
    if (wordFollows && token.comparison.isEmpty() && isAllDigits(token.number) && token.number.size() <= 3
        && index + 3 < tokens.size() && isTimeAfterLoad(tokens.at(index + 1).text)
        && tokens.at(index + 2).kind == Token::Kind::number && tokens.at(index + 2).comparison.isEmpty()
        && tokens.at(index + 3).kind == Token::Kind::word && isLabUnit(tokens.at(index + 3).text)
        && !isTimeAfterLoad(tokens.at(index + 3).text) && !opensTwoUnitTime(tokens, index))
        return true;
    if (token.closesBracket && !token.opensBracket) {
        qsizetype open = 0;
        for (qsizetype i = 0; i < index; ++i)
            open += tokens.at(i).text.count(QLatin1Char('(')) - tokens.at(i).text.count(QLatin1Char(')'));
        if (open > 0)
            return true;
    }
    if (index + 1 >= tokens.size() || tokens.at(index + 1).text.isEmpty() || !isDash(tokens.at(index + 1).text.front()))
        return false;
    QStringView word = tokens.at(index + 1).text;
    while (!word.isEmpty() && isDash(word.front()))
        word = word.sliced(1);
    if (word.isEmpty()) {
        if (index + 2 >= tokens.size())
            return false;
        word = tokens.at(index + 2).text;
    }
    if (word.isEmpty() || !word.front().isLetter())
        return false;
    return !words::is(bare(word), Role::flag) && bare(word).compare(QLatin1StringView("normal"), Qt::CaseInsensitive) != 0;
}

QString withoutFirstHour(const QString &name)
{
    static const QRegularExpression firstHour(
        QStringLiteral("\\s+\\(?1\\s?(?:\u00b0|\u00ba|\u00aa|a|ra|re|er|\u00e8re|st|\\.)?\\s?(?:hora|heure|hour|hr|h|stunde|ora)\\)?\\z"),
        QRegularExpression::CaseInsensitiveOption);
    if (!name.contains(QLatin1Char('1')))
        return name;
    const auto match = firstHour.match(name);
    return match.hasMatch() ? name.first(match.capturedStart()) : name;
}

bool opensTwoUnitTime(const QList<Token> &tokens, qsizetype index)
{
    if (index + 3 >= tokens.size() || tokens.at(index + 2).kind != Token::Kind::number
        || !tokens.at(index + 2).comparison.isEmpty())
        return false;
    const QString larger = bare(tokens.at(index + 1).text).toLower();
    const QStringView smaller = tokens.at(index + 3).text;
    const bool hours = larger == QLatin1StringView("h") || larger == QLatin1StringView("hr") || larger == QLatin1StringView("hrs")
                       || larger.startsWith(QLatin1StringView("hora")) || larger.startsWith(QLatin1StringView("hour"));
    if (hours)
        return bare(smaller).toLower().startsWith(QLatin1StringView("min"));
    return bare(larger).startsWith(QLatin1StringView("min")) && isSeconds(smaller);
}

bool setAsideLabelledPrevious(QList<Token> &tokens, qsizetype index)
{
    if (index < 2 || tokens.at(index).kind != Token::Kind::number || tokens.at(index - 1).kind != Token::Kind::word
        || !words::is(bare(tokens.at(index - 1).text), Role::previous) || !anyNumberAfter(tokens, index))
        return false;
    tokens[index - 1].kind = Token::Kind::date;
    tokens[index].kind = Token::Kind::date;
    return true;
}

// A laboratory unit or a count of cells, as written after a reference range: "mmol/L", "(g/dL)".
bool isLabUnit(QStringView text)
{
    const QString unit = trimmedOf(text, u",;()[]").toString();
    const UnitKind kind = unit.isEmpty() ? UnitKind::none : words::unitKind(unit);
    return kind == UnitKind::lab || kind == UnitKind::count;
}

bool isLogWord(QStringView word)
{
    return word.compare(u"log", Qt::CaseInsensitive) == 0 || word.compare(u"log10", Qt::CaseInsensitive) == 0
           || word.compare(u"lg", Qt::CaseInsensitive) == 0;
}

// The words that complete a unit after it: the body surface of a clearance ("ml/min/1,73" "m²"),
// the count a differential is per ("/100" "WBC"), the equivalent units of a D-dimer ("mg/L"
// "FEU"), the volume of a power of ten ("x 10^9" "/L"). Gives how many tokens it takes.
qsizetype unitCompletion(const QString &unit, const QList<Token> &tokens, qsizetype next)
{
    if (next >= tokens.size() || tokens.at(next).kind != Token::Kind::word)
        return 0;
    const QString word = bare(tokens.at(next).text);
    static const QRegularExpression bodySurface(QStringLiteral("\\Am(?:2|\u00b2|\\^2)\\z"));
    if ((unit.endsWith(QLatin1StringView("1,73")) || unit.endsWith(QLatin1StringView("1.73")))
        && bodySurface.match(word).hasMatch())
        return 1;
    if (unit == QLatin1StringView("/100") && hasLetter(word) && words::unitKind(word) == UnitKind::none)
        return 1;
    if ((word == QLatin1StringView("FEU") || word == QLatin1StringView("DDU")) && unit.contains(QLatin1Char('/')))
        return 1;
    // A cubic millimetre written apart: "/cu" "mm".
    if (unit.endsWith(QLatin1StringView("/cu"), Qt::CaseInsensitive) && word.compare(u"mm", Qt::CaseInsensitive) == 0)
        return 1;
    // The hour of a sedimentation rate: "mm/1ª" "hora", "mm/1st" "hour".
    static const QRegularExpression ordinal(QStringLiteral("/1(?:\u00aa|\u00ba|\u00b0|a|ra|st|er|\u00e8re|\\.)\\z"));
    if (unit.contains(ordinal) && words::unitKind(word) == UnitKind::period)
        return 1;
    // ... and with a blank for the slash: "mm" "1ra" "hora", "mm" "1°" "hora".
    static const QRegularExpression firstHour(QStringLiteral("\\A1(?:\u00aa|\u00ba|\u00b0|a|ra|st|er|\u00e8re|\\.)\\z"));
    if (unit.compare(u"mm", Qt::CaseInsensitive) == 0 && next + 1 < tokens.size() && firstHour.match(word).hasMatch()
        && words::unitKind(bare(tokens.at(next + 1).text)) == UnitKind::period)
        return 2;
    if (!unit.contains(QLatin1Char('/')) && word.startsWith(QLatin1Char('/')) && (unit.contains(QLatin1Char('^'))
                                                                                 || unit.contains(QLatin1Char('E'))))
        return 1;
    return 0;
}

// A unit as recognition may leave it: a character no unit has, a slash with nothing after it,
// or a volume or mass after the slash that no unit has ("K/GL").
bool looksDamagedUnit(const QString &unit)
{
    if (unit.isEmpty())
        return false;
    for (QChar c : unit) {
        if (c == QLatin1Char('?') || c == QLatin1Char('@') || c == QChar(QChar::ReplacementCharacter))
            return true;
    }
    if (unit.endsWith(QLatin1Char('/')) || words::hasDamagedPower(unit))
        return true;
    const qsizetype slash = unit.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || words::isListedUnit(unit) || LabUnits::isUnderstood(unit))
        return false;
    static const QStringList per{
        QStringLiteral("l"),     QStringLiteral("dl"),  QStringLiteral("ml"),  QStringLiteral("\u00b5l"),
        QStringLiteral("\u03bcl"), QStringLiteral("ul"),  QStringLiteral("mcl"), QStringLiteral("nl"),
        QStringLiteral("pl"),    QStringLiteral("kg"),  QStringLiteral("g"),   QStringLiteral("mg"),
        QStringLiteral("mmol"),  QStringLiteral("mol"), QStringLiteral("min"), QStringLiteral("h"),
        QStringLiteral("hr"),    QStringLiteral("d"),   QStringLiteral("day"), QStringLiteral("24h"),
        QStringLiteral("mm3"),   QStringLiteral("mm\u00b3"), QStringLiteral("mmc"), QStringLiteral("cumm"),
        QStringLiteral("cmm"),   QStringLiteral("hpf"), QStringLiteral("lpf"), QStringLiteral("s"),
        QStringLiteral("sec"),   QStringLiteral("week"), QStringLiteral("wk"), QStringLiteral("creat"),
        QStringLiteral("campo"), QStringLiteral("cpo"), QStringLiteral("field"), QStringLiteral("champ"),
        // Arabic script: decilitre, litre, millilitre.
        QStringLiteral("\u062f\u0644"), QStringLiteral("\u0644"), QStringLiteral("\u0644\u062a\u0631"),
        QStringLiteral("\u0645\u0644"),
        QStringLiteral("co")}; // signal to cut-off: "S/CO"
    QStringView after = QStringView(unit).sliced(slash + 1);
    const qsizetype blank = after.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        after = after.first(blank);
    if (after.isEmpty() || after.front().isDigit())
        return false;
    return !per.contains(after.toString().toLower());
}

QString nameText(const QList<const Token *> &tokens, qsizetype words)
{
    QStringList parts;
    for (qsizetype i = 0; i < words; ++i)
        parts.append(shown(tokens.at(i)->text));
    const QString written = parts.join(QLatin1Char(' '));
    QString name = text::trimmed(trimmedOf(written, u":|-=\u2013\u2014\u00b7\u2022*.").toString());
    // An ion keeps its charge: "Chloride Cl-", "HCO3-".
    static const QRegularExpression charge(QStringLiteral("(?:\\A|[ (])[A-Z][A-Za-z]?\\d?-\\z"));
    if (written.endsWith(QLatin1Char('-')) && written.size() == name.size() + 1 && charge.match(written).hasMatch())
        name = written;
    // An abbreviation keeps the point that closes it: "V.S.G.", "T.G.O.".
    static const QRegularExpression abbreviation(QStringLiteral("\\A(?:[^\\W\\d_]{1,3}\\.)+[^\\W\\d_]{1,3}\\z"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    if (name.contains(QLatin1Char('.')) && written.startsWith(name + QLatin1Char('.')) && abbreviation.match(name).hasMatch())
        name += QLatin1Char('.');
    return name;
}

// A name as recognition may leave it: a character no name has, or a symbol opening it.
bool looksDamagedName(const QString &name)
{
    for (QChar c : name) {
        if (c == QLatin1Char('?') || c == QLatin1Char('@') || c == QChar(QChar::ReplacementCharacter))
            return true;
    }
    return !name.isEmpty() && !name.front().isLetterOrNumber() && !QStringLiteral("([\"'").contains(name.front());
}

} // namespace orvu::ReportLine
