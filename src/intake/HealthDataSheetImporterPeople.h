#pragma once

#include "intake/HealthDataSheetImporter.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// What the data-sheet importer reads from a column's header and what it learns, row by row,
// about whose values a file holds. Internal to the importer.
namespace orvu::HealthDataSheetImporter::columns {

// The words of a header: split at blanks and punctuation and where a lower-case letter or a
// digit meets an upper-case one ("userID" gives user and id, "ActivityDate" activity and date,
// "Patient #" patient and #), lower-cased.
QStringList headerWords(QStringView header);

// What a column's header says about the person the rows belong to.
enum class PersonRole {
    none,
    // It names a person: patient, participant, person, member, client, user, mrn and their id,
    // number, "#" and name forms ("Client ID", "Patient #", "userID", "patient_name").
    named,
    // "Subject" or "Name": a person, unless its values only group the markers (a panel's or a
    // test's name).
    namedUnlessGrouping,
    // A bare identifier ("id", "key"): a person when the rows show it (see PeopleEvidence).
    identifier,
    // A fact about a person that one person cannot have twice: birth date, sex, gender.
    attribute,
    // A header that names nothing of the kind, over labels or codes: a person's when its values
    // split the rows into repeated blocks, the same measures on the same dates with other numbers
    // (see PeopleEvidence). Never given by personRole().
    byRows,
};

PersonRole personRole(const QStringList &words);

// Whether a header names an identifier rather than a measurement: "id", "#", a last word "id"
// or "#" ("Log ID", "record_id", "LogId", "Sample #").
bool isIdentifierHeader(const QStringList &words);

// Whether a header names a date or a time ("ActivityDate", "SleepDay", "time", "Timestamp",
// "ActivityHour", "Date of collection"), other than a birth or death date.
bool namesDateOrTime(const QStringList &words);

// The evidence a file gives about whose values it holds, gathered over every row of every
// sheet. Columns of the same role under the same header in different sheets are one column.
class PeopleEvidence
{
public:
    // One value of a row: a marker (as a hash of its name), the text of the row's date cell and
    // the number.
    struct Observation
    {
        size_t marker;
        size_t date;
        double value;
    };

    // The column a sheet's header names, for the role its header gives it (not none), in the
    // named sheet.
    int column(const QString &header, PersonRole role, const QString &sheet = {});

    // A row's cell in a column; `observations` are the row's values. Values are compared folded
    // (case, accents and white space: "Ann Lee" and "ann lee" are one person).
    void note(int column, QStringView value, const QList<Observation> &observations);
    // A row's cell in a column, for a row whose values were not read (past the row cap): only
    // counted, and only where the column holds people already.
    void noteUnread(int column, QStringView value);

    // Whether the rows show the column holds people, so far.
    bool holdsPeople(int column) const;

    // The refusal the evidence calls for: the first column of several people, with their number,
    // and with the sheets that column was seen in when `nameSheets`.
    std::optional<HealthDataSheetImportError> refusal(bool nameSheets = false) const;

private:
    struct Column
    {
        QString header; // as first written
        QString key;    // role and normalised header
        QStringList sheets; // the sheets it is seen in, in order
        PersonRole role;
        QSet<size_t> values; // hashes of the values seen
        QString lastValue;   // named: the last value noted
        // namedUnlessGrouping: the first value each marker was seen under (a hash), and whether a
        // marker was seen under two.
        QHash<size_t, size_t> markerOwners;
        bool markerShared = false;
        // identifier: per marker and date, the first value's identifier and number; whether the
        // same marker on the same date had different numbers under different identifiers.
        struct Reading
        {
            size_t identifier;
            double value;
        };
        QHash<size_t, Reading> readings;
        bool conflict = false;
        // attribute: the first value (a hash), and whether another one was seen.
        std::optional<size_t> firstAttribute;
        bool attributeVaries = false;
        // byRows: per value, its measures on dates, how many of them another value had first,
        // and how many of those with another number; whether some value's block repeats another's.
        struct Block
        {
            qint64 measures = 0;
            qint64 repeated = 0;
            qint64 differing = 0;
        };
        QHash<size_t, Block> blocks;
        bool repeatsBlocks = false;
        // byRows: the rows noted and the runs of one value they form (people's rows come in
        // blocks; a label that alternates row by row, such as a meal, does not).
        qint64 rowsNoted = 0;
        qint64 runs = 0;
        size_t lastHash = 0;
    };

    bool holdsPeople(const Column &column) const;
    static void noteBlock(Column &column, size_t hash, const QList<Observation> &observations);

    QList<Column> m_columns;
    QHash<QString, int> m_byKey;
    bool m_attributeVaries = false;
};

} // namespace orvu::HealthDataSheetImporter::columns
