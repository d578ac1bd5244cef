#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The names of laboratory analytes and body measurements that reports print, in English, German,
// French, Italian, Spanish and Portuguese, with their usual abbreviations, each tied to one
// display name that keeps its acronym's capitals ("TSH", "HbA1c", "eGFR"). The table is data
// (vocabulary/analytes.tsv, with the method and specimen words of vocabulary/qualifiers.tsv),
// compiled into the program and read once on first use. Pure and thread-safe.
namespace orvu::LabNames {

// How names are compared: letters and digits only, lower-cased, without accents ("25-OH
// Vitamin D", "25 (OH) vitamin d" and "25OHVitaminD" have one key; "Hämoglobin" is
// "hamoglobin").
QString key(QStringView name);

// The display name of the analyte `name` denotes, or none. The name is looked up as written,
// then as the synonyms it lists apart by semicolons ("Vitamin B12; Cyanocobalamin, Serum"), then
// without a blood specimen's prefix ("S-Creatinine"; a urine prefix, "U-Creatinine", names the
// urine test or nothing), code annotations, method and specimen words ("HbA1c (HPLC)", "Serum sodium",
// "Thyroid Stimulating Hormone (TSH) (CLIA)", "D-DIMER, QUANT"). Names that differ in what was
// measured ("Bilirubin, direct") keep their own entry.
//
// A description the table does not know with an analyte's acronym in brackets is that analyte
// ("CONTENUTO MEDIO DI HB (MCH)" is "MCH"). A differential count is two analytes, its count per
// volume and its share ("Neutrophils #", "Neutrophils %"): "#", "abs." or "absolute" before or
// after the name marks the count, "%" the share ("NEUTROFILI #", "Eosinophils abs.", "LYMPH%"); a
// name without a marker is the share.
std::optional<QString> canonicalName(QStringView name);

// As canonicalName, a differential named without a marker told by its unit: a count per volume
// ("x10^9/L", "/µL") names its count, a percent its share.
std::optional<QString> canonicalName(QStringView name, QStringView unit);

// Whether a display name is a differential's count or share, whose unit may tell which a name
// means.
bool isDifferential(QStringView displayName);

// The count of a differential's share ("Neutrophils #" for "Neutrophils %"), or none.
std::optional<QString> differentialCount(QStringView displayName);

// Whether `name` is a known analyte in the sense of canonicalName.
bool isKnown(QStringView name);

// The listed name that a misread one stands for, when exactly one analyte fits: the same letters
// after the usual recognition confusions ("Hbaic" and "HbAlc" for "HbA1c", "Creatlnine",
// "Sodiurn"), or, for names of eight letters or more, a doubled letter written single or a
// single one doubled ("Potasium"). Any other letter added, dropped or changed may name another
// test ("Homocystine", "Nitrite"), so it is no misreading. None for a name that is known as
// written, shorter than four letters, or near no or several analytes.
std::optional<QString> repairedName(QStringView name);

// `name` without code annotations: a bracketed "(LOINC: 718-7)" or "[CPT 85025]", or a trailing
// "LOINC 2571-8". White space is tidied where one was cut out.
QString withoutCodeAnnotations(const QString &name);

// The number of leading words of `words` that spell a known analyte, the longest such run, or 0.
// Lets a name hold numbers of its own ("CA 19-9", "CYFRA 21-1", "25 (OH) Vitamin D"). At most
// `maximumWords` are tried.
qsizetype knownNameLength(const QStringList &words, qsizetype maximumWords = 6);

// The capitals a word has in an acronym of the table ("hba1c" gives "HbA1c", "EGFR" gives
// "eGFR", "tsh" gives "TSH"), or none for a word that is no such acronym.
std::optional<QString> acronym(QStringView word);

// Reads the table now, so that a first lookup on another thread does not wait for it.
void preload();

// Every display name of the table, in table order (for tests and tools).
QStringList canonicalNames();

// Every name of the table with the display name it stands for (for tests and tools).
QList<std::pair<QString, QString>> listedNames();

} // namespace orvu::LabNames
