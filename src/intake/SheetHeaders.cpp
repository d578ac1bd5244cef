#include "SheetHeaders.h"

#include "HealthDataSheetImporterPeople.h"
#include "SheetCells.h"
#include "SheetNumbers.h"

#include "model/HealthDateParser.h"
#include "model/TextRules.h"

#include <QSet>

#include <algorithm>

namespace orvu::HealthDataSheetImporter::headers {

namespace {

QSet<QString> headerSet(std::initializer_list<const char *> members)
{
    QSet<QString> set;
    for (const char *member : members)
        set.insert(QString::fromUtf8(member));
    return set;
}

// The header words, in English, then in German, French, Italian, Spanish and Portuguese (as
// normalised: lower case, no accents).
const QSet<QString> &markerHeaders()
{
    static const QSet<QString> set = headerSet({"biomarker", "marker", "test", "test name", "analyte", "lab test",
                                                "component", "measurement", "description",
                                                "analyse", "parameter", "laborwert", "untersuchung", "examen",
                                                "analyte", "parametre", "esame", "analisi", "parametro", "analito",
                                                "prueba", "determinacion", "exame", "analise"});
    return set;
}

const QSet<QString> &valueHeaders()
{
    static const QSet<QString> set =
        headerSet({"value", "result", "result value", "measurement value", "test result", "reading",
                   "wert", "ergebnis", "messwert", "resultat", "valeur", "risultato", "valore", "resultado", "valor"});
    return set;
}

const QSet<QString> &unitHeaders()
{
    static const QSet<QString> set = headerSet({"unit", "units", "uom", "measurement unit", "einheit", "unite",
                                                "unita", "unidad", "unidade", "unidades"});
    return set;
}

const QSet<QString> &dateHeaders()
{
    static const QSet<QString> set = headerSet({"date", "report date", "collection date", "collected", "observed at",
                                                "test date", "sample date", "datum", "fecha"});
    return set;
}

// The headers of a column of reference ranges.
const QSet<QString> &referenceHeaders()
{
    static const QSet<QString> set = headerSet(
        {"reference range", "reference", "reference interval", "reference value", "reference values", "ref range",
         "ref. range", "normal range", "normal values", "range", "referenzbereich", "referenzwerte",
         "normbereich", "normalbereich", "valeurs de reference", "valeur de reference", "intervalle de reference",
         "valori di riferimento", "intervallo di riferimento", "valores de referencia", "valor de referencia",
         "intervalo de referencia", "rango de referencia", "rango normal"});
    return set;
}

// Index of the first cell whose normalised form is in `set`, or -1.
qsizetype firstHeader(const QStringList &normalised, const QSet<QString> &set)
{
    for (qsizetype i = 0; i < normalised.size(); ++i) {
        if (set.contains(normalised.at(i)))
            return i;
    }
    return -1;
}

QStringList normalisedRow(const QStringList &row)
{
    QStringList result;
    result.reserve(row.size());
    for (const QString &cell : row)
        result.append(normalized(cell));
    return result;
}

qsizetype filledCells(const QStringList &row)
{
    return std::count_if(row.cbegin(), row.cend(), [](const QString &cell) { return !text::isBlank(cell); });
}

// The first column of header row `headerRow` (other than the layout's role columns) whose header
// names a date or a time and whose cells below, among the rows given, read as dates: all of them
// that are not empty, or more than half. Dates written with a two-digit year ("13/04/16") count
// too: the column's other dates may show their century (a workbook's date cells among date
// texts), else they stay unread. -1 when there is none.
qsizetype dateColumnByContent(const RowTable &rows, qsizetype headerRow, const Layout &roles)
{
    const QStringList &header = rows.at(headerRow);
    for (qsizetype c = 0; c < header.size(); ++c) {
        if (roles.isRoleColumn(c) || !columns::namesDateOrTime(columns::headerWords(header.at(c))))
            continue;
        qsizetype filled = 0;
        qsizetype dates = 0;
        qsizetype shortYears = 0;
        for (qsizetype r = headerRow + 1; r < rows.size(); ++r) {
            const QStringList &row = rows.at(r);
            const QStringView cell = c < row.size() ? text::trimmedView(row.at(c)) : QStringView();
            if (cell.isEmpty())
                continue;
            ++filled;
            if (readsAsDate(cell))
                ++dates;
            else if (cells::shortYearDate(cell))
                ++shortYears;
        }
        if (dates + shortYears > 0 && (dates + shortYears) * 2 > filled)
            return c;
    }
    return -1;
}

// The first column of a long layout's header row, other than its role columns, whose header
// names a category or a type, or -1.
qsizetype categoryColumn(const QStringList &header, const Layout &roles)
{
    static const QSet<QString> categoryWords = headerSet({"category", "categories", "kategorie", "categorie",
                                                          "categoria", "categorias", "class", "klasse", "classe",
                                                          "clase", "type", "typ", "tipo"});
    for (qsizetype c = 0; c < header.size(); ++c) {
        if (roles.isRoleColumn(c))
            continue;
        const QStringList words = columns::headerWords(header.at(c));
        if (std::any_of(words.cbegin(), words.cend(), [](const QString &word) { return categoryWords.contains(word); }))
            return c;
    }
    return -1;
}

bool findLong(const RowTable &rows, Layout &layout)
{
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList normalised = normalisedRow(rows.at(r));
        qsizetype marker = firstHeader(normalised, markerHeaders());
        const qsizetype value = firstHeader(normalised, valueHeaders());
        // An export's "name" beside a value column names the marker, when nothing else does.
        if (marker < 0 && value >= 0)
            marker = normalised.indexOf(QStringLiteral("name"));
        if (marker >= 0 && value >= 0) {
            layout.kind = Layout::Kind::longLayout;
            layout.headerRow = r;
            layout.marker = marker;
            layout.value = value;
            layout.unit = firstHeader(normalised, unitHeaders());
            layout.reference = firstHeader(normalised, referenceHeaders());
            layout.date = firstHeader(normalised, dateHeaders());
            if (layout.date < 0)
                layout.date = dateColumnByContent(rows, r, layout);
            layout.category = categoryColumn(rows.at(r), layout);
            return true;
        }
    }
    return false;
}

bool findWide(const RowTable &rows, Layout &layout)
{
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (rows.at(r).size() < 2)
            continue;
        const qsizetype date = firstHeader(normalisedRow(rows.at(r)), dateHeaders());
        if (date >= 0) {
            layout.kind = Layout::Kind::wideLayout;
            layout.headerRow = r;
            layout.date = date;
            return true;
        }
    }
    // No header of the list: a column named for a date or a time whose cells read as dates.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (rows.at(r).size() < 2)
            continue;
        const qsizetype date = dateColumnByContent(rows, r, Layout());
        if (date >= 0) {
            layout.kind = Layout::Kind::wideLayout;
            layout.headerRow = r;
            layout.date = date;
            return true;
        }
    }
    return false;
}

// A row of a table's header, three columns or more (not a list of labels and their values), that
// names a person, an identifier or a person's facts.
bool findPeopleHeader(const RowTable &rows, Layout &layout)
{
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        if (filledCells(row) < 3)
            continue;
        for (const QString &cell : row) {
            if (columns::personRole(columns::headerWords(cell)) != columns::PersonRole::none) {
                layout.kind = Layout::Kind::peopleOnly;
                layout.headerRow = r;
                return true;
            }
        }
    }
    return false;
}

// Whether a header row (two cells or more, none a number or a date) stands over a row with a
// number under a header that names a measure (not a person or an identifier).
bool numbersUnderAHeader(const RowTable &rows)
{
    for (qsizetype r = 0; r + 1 < rows.size(); ++r) {
        const QStringList &header = rows.at(r);
        if (filledCells(header) < 2)
            continue;
        const bool labels = std::none_of(header.cbegin(), header.cend(), [](const QString &cell) {
            const QStringView trimmed = text::trimmedView(cell);
            return !trimmed.isEmpty() && (numbers::numberIn(trimmed) || readsAsDate(trimmed));
        });
        if (!labels)
            continue;
        for (qsizetype below = r + 1; below < rows.size(); ++below) {
            const QStringList &row = rows.at(below);
            for (qsizetype c = 0; c < row.size() && c < header.size(); ++c) {
                const QStringList words = columns::headerWords(header.at(c));
                if (words.isEmpty() || columns::personRole(words) != columns::PersonRole::none
                    || columns::isIdentifierHeader(words))
                    continue;
                const QStringView cell = text::trimmedView(row.at(c));
                if (!cell.isEmpty() && numbers::numberIn(cell))
                    return true;
            }
        }
        return false;
    }
    return false;
}

} // namespace

QString normalized(const QString &cell)
{
    QString text = cells::withoutAccents(text::trimmed(cell).toLower());
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    text.replace(QLatin1Char('-'), QLatin1Char(' '));
    return cells::collapseWhitespace(text);
}

bool isSurveyCategory(QStringView cell)
{
    static const QSet<QString> surveyWords =
        headerSet({"survey", "surveys", "questionnaire", "questionnaires", "fragebogen", "umfrage", "befragung",
                   "enquete", "sondage", "questionario", "sondaggio", "cuestionario", "encuesta", "inquerito",
                   "pesquisa"});
    if (cell.isEmpty())
        return false;
    const QStringList words = columns::headerWords(cell);
    return std::any_of(words.cbegin(), words.cend(), [](const QString &word) { return surveyWords.contains(word); });
}

bool readsAsDate(QStringView cell)
{
    return HealthDateParser::parse(cell) || HealthDateParser::isAmbiguousNumericDate(cell)
        || cells::dottedDate(cell);
}

Layout findLayout(const RowTable &rows, bool tryLong)
{
    Layout layout;
    if (tryLong && findLong(rows, layout))
        return layout;
    if (findWide(rows, layout))
        return layout;
    findPeopleHeader(rows, layout);
    layout.numbersWithoutDates = numbersUnderAHeader(rows);
    return layout;
}

} // namespace orvu::HealthDataSheetImporter::headers
