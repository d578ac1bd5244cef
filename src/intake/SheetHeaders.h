#pragma once

#include "intake/HealthDataSheetImporter.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// A sheet's header row and the layout it gives. Internal to the data-sheet importer.
namespace orvu::HealthDataSheetImporter::headers {

// A header cell as it is compared with the header words: trimmed, lower-cased, "_" and "-" made
// blanks, runs of white space made one blank.
QString normalized(const QString &cell);

// Whether a category cell files its row with survey or questionnaire answers ("survey",
// "Questionnaire", "Fragebogen", "encuesta").
bool isSurveyCategory(QStringView cell);

// Whether a cell reads as a date, or as a numeric date whose day and month could be swapped.
bool readsAsDate(QStringView cell);

// The layout a sheet's header search rows give.
struct Layout
{
    enum class Kind {
        none,
        // No layout, but a header row names people or their facts, whose rows are read for that.
        peopleOnly,
        // One value a row: a marker column and a value column, with optional unit and date.
        longLayout,
        // One date a row: every other column with numbers is a marker.
        wideLayout,
    };
    Kind kind = Kind::none;
    qsizetype headerRow = -1;
    qsizetype marker = -1;
    qsizetype value = -1;
    qsizetype unit = -1;
    qsizetype date = -1;
    // Long layout: a column naming each row's category ("CATEGORY", "Kategorie", "Type"), whose
    // survey rows are answers, not measurements; -1 when there is none.
    qsizetype category = -1;
    qsizetype reference = -1; // long layout: the reference range of each row's value
    // Without a layout: whether a header row stands over numbers, so that only a date column is
    // missing (a table of results without dates), rather than no table at all.
    bool numbersWithoutDates = false;

    bool isRoleColumn(qsizetype c) const { return c == marker || c == value || c == unit || c == date; }
};

// The layout of a sheet from its first rows (at most the 20 header search rows). The long
// layout, when `tryLong`: the first row with a marker header and a value header ("name" names the
// marker beside a value header when nothing else does); its reference column is the first header
// naming a reference range ("Reference Range", "Normal range", "Referenzbereich"); its date column
// is the first date header,
// else the first column named for a date or a time whose cells read as dates. Else the wide
// layout: the first row of at least two cells with a date header, else with a column named for a
// date or a time whose cells read as dates. Else peopleOnly, when a row of three cells or more
// names a person, an identifier or a person's facts.
Layout findLayout(const RowTable &rows, bool tryLong);

} // namespace orvu::HealthDataSheetImporter::headers
