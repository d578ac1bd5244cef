#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

// What report lines are made of, beyond the analytes' names (model/LabNames.h): units and their
// kinds, the usual misreadings of units and names, the words that tell a result from the rest of
// a report, and the words that name a report's date. The knowledge is data (the .tsv tables in
// vocabulary/), compiled into the program and read once on first use. Pure and thread-safe.
namespace orvu::ReportVocabulary {

// What a unit after a number says (see vocabulary/units.tsv).
enum class UnitKind {
    none,     // not a unit
    lab,      // a laboratory result's unit: a concentration, count, ratio, activity, percentage
    count,    // cells counted per volume: a lab unit whose values are whole numbers
    dose,     // an amount a medicine is given in ("mg", "IU", "tablet")
    measure,  // a body or volume measure, or an amount over time ("kg", "mL", "mg/day")
    period,   // a span of time ("weeks", "hours")
    schedule, // how often over a time ("times/week", "minutes/week", "units/week")
};

// The kind of `unit` (a token after a number, brackets and closing punctuation already trimmed):
// from the table, else from its form (a "/" with what stands on each side, a "%", a power of ten).
UnitKind unitKind(QStringView unit);

// Whether `unit` is in the table as written (ignoring case), "%" included: a unit that may be
// glued to its number ("140mmol/L", "5mg").
bool isListedUnit(QStringView unit);

// The unit a word stands for when it closes a known analyte's name ("celsius" gives "°C",
// "percent" "%", "bpm" "bpm"), or none (see vocabulary/units.tsv).
std::optional<QString> unitOfNameWord(QStringView word);

// Whether `unit` is no unit of the table and holds a power of ten whose exponent recognition
// turned into a stray character: "x10%/uL", "x10*/uL", "x10/L", "10^/L".
bool hasDamagedPower(QStringView unit);

// What a misread unit stands for ("mg/db" gives "mg/dL", "K/BL" gives "K/µL", "ug/dLb" gives
// "ug/dL", "ng/rnL" gives "ng/mL"), or none when it is read right or not a known misreading.
std::optional<QString> repairedUnit(QStringView unit);

// The values an analyte or a unit plausibly takes (see vocabulary/spans.tsv).
struct Span
{
    double low = 0;
    double high = 0;
    bool ofAnalyte = false; // the analyte's own span, not only its unit's

    bool holds(double value) const { return value >= low && value <= high; }
};

// The span of an analyte (its display name) in `unit`, else of the unit; none when the table has
// neither.
std::optional<Span> plausibleSpan(QStringView unit, QStringView analyte);

// What a misread name stands for, from the table of misreadings ("Hbal1C" gives "HbA1c").
std::optional<QString> repairedName(QStringView name);

// The roles a word plays on a report line (see vocabulary/line-words.tsv); a set of bits.
enum Role : quint32 {
    flag = 1u << 0,
    stop = 1u << 1,
    label = 1u << 2,
    address = 1u << 3,
    instrument = 1u << 4,
    edition = 1u << 5,
    medication = 1u << 6,
    category = 1u << 7,
    population = 1u << 8,
    guideline = 1u << 9,
    function = 1u << 10,
    verb = 1u << 11,
    frequency = 1u << 12,
    threshold = 1u << 13,
    joiner = 1u << 14,
    limit = 1u << 15,
    bullet = 1u << 16,
    addressEnd = 1u << 17, // a street word that ends a compound ("Hauptstraße")
    result = 1u << 18,     // a column's label before the value ("Resultado:")
    verdict = 1u << 19,    // a qualitative result before its number ("Negativo 0.12 S/CO")
    previous = 1u << 20,   // a previous result's label after the value ("Resultado anterior: 102")
    specimen = 1u << 21,   // a sample type in a column of its own after the name ("Serum")
};

// The roles of one word (compared lower-cased, ligatures undone).
quint32 roles(QStringView word);
inline bool is(QStringView word, Role role) { return (roles(word) & role) != 0; }

// Whether the words from `at` start a phrase of `role` ("at night", "or above", "up to"); gives
// the phrase's word count, or 0. Single words of the role count too.
qsizetype phraseAt(const QStringList &words, qsizetype at, Role role);

// Whether `word` ends with a street word of a compound ("Hauptstraße", "Bahnhofstr").
bool endsWithStreetWord(QStringView word);

// A phrase that names a date on a report line (see vocabulary/date-words.tsv).
struct DateWord
{
    enum class Kind { report, label, birth, month };
    QString phrase; // lower-case
    Kind kind = Kind::report;
    bool needsColon = false; // a label that counts only when a colon follows it
    bool dayFirst = false;   // the language writes the day first
    int month = 0;           // for a month's name
};
const QList<DateWord> &dateWords();

} // namespace orvu::ReportVocabulary
