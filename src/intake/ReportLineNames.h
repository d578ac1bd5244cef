#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The end of a result's name on a report line and the signs that recognition damaged a name or a
// unit. Used by the line reader (ReportLine.h). Pure and thread-safe.
namespace orvu::ReportLine {

struct Token;

// How a name ends before its value: the words that are the name, and the flag and unit printed
// between it and the value (a code is left out). The first `knownWords` spell a known name that
// holds numbers of its own ("CA 19-9") and stay whole.
struct NameEnd
{
    qsizetype words = 0;
    bool flag = false;
    QString unit;
    bool unitRepaired = false;
    bool unitOfName = false; // the unit is a word of the name ("Temperature Celsius")
};

NameEnd nameEndOf(const QList<const Token *> &tokens, qsizetype knownWords);

// A month's name, maybe shortened: "Feb", "February,".
bool isMonthName(QStringView word);
// Whether the number at `index` is the day of a written date: "24 May 1977", "February 12, 2026".
bool isDayOfDate(const QList<Token> &tokens, qsizetype index);
// Whether a number or a range stands after `index`.
bool anyNumberAfter(const QList<Token> &tokens, qsizetype index);
// Whether the number at `index` belongs to the name ("Type 1 diabetes", "Cortisol (8 AM)",
// "25 - HYDROXY", "Vit D 25 OH"), not the value.
bool isPartOfName(const QList<Token> &tokens, qsizetype index);

// Removes what opens a line before its name: a date and its time, a time of collection, a row's
// number before a known name.
void dropLineOpening(QList<Token> &tokens);

// The name the first `words` of `tokens` spell, as shown: without the punctuation around it,
// an abbreviation's closing point kept.
QString nameText(const QList<const Token *> &tokens, qsizetype words);

// `name` without the first hour that closes a sedimentation rate's name: "Eritrosedimentación
// 1° hora", "VS 1ère heure", "ESR 1st hour", "BSG 1. Stunde"; else `name` as it is.
QString withoutFirstHour(const QString &name);

// Whether the number at `index` opens a time written in two units: "2 min 30 seg", "1 h 15 min".
bool opensTwoUnitTime(const QList<Token> &tokens, qsizetype index);

// Whether the number at `index` is a previous result, its label between the name and it and the
// value after it ("Anterior: 102 Actual: 98", "Previous 5.9 Current 6.1"); if so, the label and
// the number are made dates, left out of the name as a date is.
bool setAsideLabelledPrevious(QList<Token> &tokens, qsizetype index);

// A flag printed before the value: "H", "L", "A", "(H)", "+", "↑", "High".
bool isFlagBeforeValue(QStringView text);

// A laboratory unit or a count of cells, as written after a reference range: "mmol/L", "(g/dL)".
bool isLabUnit(QStringView text);

// A logarithm's word before a unit: "log", "log10", "lg".
bool isLogWord(QStringView word);

// How many of the words from `next` on complete `unit`: the body surface of a clearance
// ("ml/min/1,73" "m²"), the count a differential is per ("/100" "WBC"), the equivalent units of
// a D-dimer ("mg/L" "FEU"), the volume of a power of ten ("x 10^9" "/L"), the hour of a
// sedimentation rate ("mm/1ª" "hora", "mm" "1ra" "hora").
qsizetype unitCompletion(const QString &unit, const QList<Token> &tokens, qsizetype next);

// A unit as recognition may leave it: a character no unit has, a slash with nothing after it,
// or a volume or mass after the slash that no unit has ("K/GL").
bool looksDamagedUnit(const QString &unit);

// A name as recognition may leave it: a character no name has, or a symbol opening it.
bool looksDamagedName(const QString &name);

} // namespace orvu::ReportLine
