#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// What the unit of a laboratory value means, however a report spells it. Pure and thread-safe.
namespace orvu::LabUnits {

// A unit understood as a scale of one quantity per volume: a mass, an amount of substance, an
// activity or a count over a volume ("mg/dL", "µmol/L", "mIU/L", "10^9/L", "/mm³", "G/L").
struct Ratio
{
    QString quantity; // "g", "mol", "eq", "u", "iu", "kat", "count", "copies"
    int exponent = 0; // the power of ten of one unit per litre: "mg/dL" is g at -2, "/µL" count at 6
};

// `unit` read as a quantity per volume, or none for other units ("%", "fL", "mL/min/1.73m²") and
// for text that is no unit. Case matters only where it must: "G/L" and "T/L" count cells (giga and
// tera per litre), "g/L" is grams.
std::optional<Ratio> ratio(QStringView unit);

// The key under which the spellings of one unit meet: "ug/dL", "mcg/dL" and "µg/dL"; "uL", "µL",
// "μL" and "mcL"; "m2" and "m²"; a power of ten however written, "10^6/µL", "×10⁶/µL", "10*6/uL",
// "x10E6/uL", "10e6/uL", "million/uL" and "T/L"; "10^3/µL" and "10^9/L"; "ng/mL" and "µg/L",
// which are the same unit. Other units compare by their text without case, blanks or
// compatibility forms, a decimal comma read as a point ("ml/min/1,73 m²" = "mL/min/1.73m2").
// An empty unit has an empty key.
QString seriesKey(QStringView unit);

// Whether `unit` is a laboratory unit this reading understands: a ratio above, or one of the
// units without a volume that reports print ("%", "fL", "pg", "mmol/mol", "mL/min/1.73m²",
// "mm/h", "sec", "ratio", "index").
bool isUnderstood(QStringView unit);

} // namespace orvu::LabUnits
