#pragma once

// The sample libraries that orvu_seed_vault writes, for looking at the screens and checking them
// end to end. Every original is a small real file from tests/fixtures sealed in the vault, so
// previews, extraction and deletion work on them as on imported files.
//
//   sample        the small library of the coordinator tests (Ada; two PDF reports, the older
//                 analysed with two suggested actions, the first completed, and a measurement);
//                 the default
//   empty         a profile named Ana and nothing else
//   records       Ana: panel.pdf ready to analyse (the newest), then a report of every other kind
//                 and status (an image left under analysis, which opening settles back to ready,
//                 whose local extraction failed, an analysed
//                 Markdown report with a local extraction, a text report whose analysis failed,
//                 a reviewed PDF with a local scan), an unreviewed CSV and a reviewed JSON data
//                 sheet, and measurements
//   analysis      Ana: the newest report analysed by OpenAI and by Claude, Claude selected and
//                 not reviewed, its extraction confidence 0.876; an older reviewed report
//   local-only    Ana: two reports extracted on this computer only (dated numeric candidates), no
//                 AI analysis
//   emergency     Ana: one report whose OpenAI analysis is at the emergency level
//   longitudinal  Ana: three dated, reviewed reports with the same markers (the newest, by
//                 Claude, with a local scan), reviewed data sheets, a year of measurements
//                 (weight and blood pressure) and completed plan actions; then, older, two
//                 records with local scans (one dated, one without a date) analysed by Ollama and
//                 reviewed, whose LDL comes in two units, and an unreviewed CSV data sheet
//   marked        Ana: a thyroid and iron panel a year apart extracted on this computer, the
//                 newer's ferritin marked for review; a blood count without a report date,
//                 extracted; a reviewed wearable activity export that gives no units
//   marks         Ana: lipid panels of 2024, 2025 and 2026 and a 2025 recheck extracted on this
//                 computer; the 2025 triglycerides, the recheck's (in mmol/L, another unit) and
//                 the 2024 platelets (written K/µL) marked for review
//   lib200        the benchmarks' large library: 200 reports, each analysed by two providers
//   lib1000       the same with 1000 reports
//   sheet20k      Ana: one reviewed CSV data sheet of 20,000 rows, a few without unit or date
//   exports       Ana: three unreviewed data sheets as people save them: observations with text
//                 answers left out, a workbook whose second sheet repeats its first, decimal
//                 commas with two numbers that read two ways

#include "model/OrvuState.h"

#include <QString>
#include <QStringList>

namespace orvu::test::samples {

// Every sample's name, the default first.
QStringList names();

// Writes the named sample as the library of a new vault in `dataFolder`, its originals sealed
// beside it, under the vault key of the keyring in use (KeychainStore's backend). Throws
// std::invalid_argument for an unknown name, and whatever the vault or intake throws.
void seed(const QString &name, const QString &dataFolder);

// The named sample's library, its originals sealed in the vault of `dataFolder` but the library
// not saved (seed() saves it). For a coordinator that a test loads itself. Throws as seed() does.
OrvuState make(const QString &name, const QString &dataFolder);

} // namespace orvu::test::samples
