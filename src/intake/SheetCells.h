#pragma once

#include "intake/HealthDataSheetImporter.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The cells of a sheet's rows, as the data-sheet importer's rooms share them. Internal to the
// importer.
namespace orvu::HealthDataSheetImporter::cells {

// A row's cells: the strings of a row table, or views into a text being read (valid while the
// row is being scanned).
class RowRef
{
public:
    RowRef(const QStringList &row) : m_strings(row.constData()), m_size(row.size()) {}
    RowRef(const QList<QStringView> &row) : m_views(row.constData()), m_size(row.size()) {}

    qsizetype size() const { return m_size; }
    QStringView at(qsizetype column) const
    {
        return m_strings ? QStringView(m_strings[column]) : m_views[column];
    }
    // The cell trimmed.
    QStringView trimmed(qsizetype column) const;
    // A cell's trimmed text (`trimmed`, a part of the cell) as a string: a row of strings gives
    // its own string where nothing was cut.
    QString string(qsizetype column, QStringView trimmed) const;
    // Whether any cell of the row may have been cut at the cell limit.
    bool holdsCutCell() const;

private:
    const QString *m_strings = nullptr;
    const QStringView *m_views = nullptr;
    qsizetype m_size = 0;
};

// Texts that repeat down a column (a marker's name, a unit), each made once and shared by the
// values that hold it. Keeps at most 256 texts; past that, new ones are made each time.
class SharedTexts
{
public:
    QString text(QStringView view);

private:
    QHash<size_t, QString> m_texts; // by the hash of their text
};

// `text` with every run of white space made one blank.
QString collapseWhitespace(QString text);

// A cell that says yes or no: true, false, yes, no, in any letter case.
bool isYesOrNo(QStringView text);

// Whether a cell may have been cut at the cell limit.
bool mayBeCut(QStringView cell);

// A result cell without a no-unit word after its number: "5.1 NULL" gives "5.1".
QStringView withoutNoUnitWord(QStringView result);

// `text` without its accents: every letter decomposed and its combining marks dropped ("usuário"
// gives "usuario", "Résultat" "Resultat"); plain ASCII is given back as it is.
QString withoutAccents(const QString &text);

// A text as values are compared: case, accents and white space folded away ("Ann Lee",
// "ann  lee" and "ANN LEE" are one; "José" is "jose").
QString folded(QStringView text);
// qHash(folded(text)), without building the folded text where it is plain ASCII.
size_t foldedHash(QStringView text);

// A numeric date written with points ("12.04.2016", "1.2.2024 07:30"): day first, as the
// places that write dates so read them (reports are read so too), at the time written after it.
std::optional<QDateTime> dottedDate(QStringView cell);

// A numeric date written with a two-digit year ("13/04/16", "4-13-16", "12.04.16 07:30"): its
// two numbers and the year's two digits, in the order written. Which number is the day, and
// which century, only the rest of its column can tell.
struct ShortYearDate
{
    int first = 0;
    int second = 0;
    int year = 0; // 0 to 99
};
std::optional<ShortYearDate> shortYearDate(QStringView cell);

// Whether a marker's name is a question ("How often do you exercise?"): its answer is no
// measurement.
bool isQuestion(QStringView name);

} // namespace orvu::HealthDataSheetImporter::cells
