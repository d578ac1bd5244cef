#pragma once

// The labelled corpus of report lines (tests/fixtures/intake/lines): one file per report layout,
// in a development part and a held-out part. Each row is one line of the report and the result
// it holds, or none:
//
//   R <tab> line <tab> name <tab> value <tab> unit      a result (the unit may be empty)
//   N <tab> line                                        a line that gives no value
//   # ...                                               a comment
//
// A result row may go on with three more fields, each of which may be empty:
//   marks     the reasons the value must be marked for ("number", "unit", joined by commas), or
//             "-" when it must not be marked; empty asks nothing of its marks
//   series    the marker name History shows the value under
//   unit      a spelling of the value's unit: its series key must be this one's
// A result's value may be "?": the line's number cannot be read right, so a value it gives must
// carry the marks, and giving none is right too.
//
// A file's lines, in order, form one report: the parser reads them together, as it reads a
// document, and each candidate is matched back to the line it came from. Shared by the parser
// suite and bench_line_parser, which prints the scores.

#include "insights/HistoryBuilders.h"
#include "intake/OCRScanParser.h"
#include "intake/ReportVocabulary.h"
#include "model/LabNames.h"
#include "model/LabUnits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>

namespace orvu::linecorpus {

struct Row
{
    bool result = false;
    QString line;
    QString name;
    double value = 0;
    QString unit;
    bool anyValue = false;   // the value is "?": no reading of the number is right
    QStringList marks;       // reasons the value must be marked for
    bool unmarked = false;   // the value must not be marked
    QString series;          // the marker name History shows, or empty
    QString seriesUnit;      // a spelling of the unit's series, or empty
    int fileLine = 0; // 1-based line of the file, for messages
};

struct Document
{
    QString split;  // "dev" or "heldout"
    QString layout; // the file's base name
    QString path;
    QList<Row> rows;

    QString text() const
    {
        QStringList lines;
        for (const Row &row : rows)
            lines.append(row.line);
        return lines.join(QLatin1Char('\n'));
    }
};

// One labelled row from its tab-separated fields; `fileLine` is its 1-based line in the file.
inline Row rowOf(const QStringList &fields, int fileLine)
{
    Row row;
    row.fileLine = fileLine;
    row.line = fields.value(1);
    row.result = fields.value(0) == QLatin1StringView("R");
    if (row.result) {
        row.name = fields.value(2);
        row.anyValue = fields.value(3) == QLatin1StringView("?");
        row.value = row.anyValue ? 0 : fields.value(3).toDouble();
        row.unit = fields.value(4);
        const QString marks = fields.value(5);
        row.unmarked = marks == QLatin1StringView("-");
        if (!row.unmarked && !marks.isEmpty())
            row.marks = marks.split(QLatin1Char(','));
        row.series = fields.value(6);
        row.seriesUnit = fields.value(7);
    }
    return row;
}

// Calls visit(split, file, rows) for each label file matching `pattern` under root/dev and
// root/heldout, in name order, with its labelled rows.
template<typename Visit>
void forEachLabelFile(const QString &root, const QString &pattern, Visit visit)
{
    for (const QString &split : {QStringLiteral("dev"), QStringLiteral("heldout")}) {
        QDir dir(root + QLatin1Char('/') + split);
        for (const QFileInfo &info : dir.entryInfoList({pattern}, QDir::Files, QDir::Name)) {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QList<Row> rows;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                if (!lines.at(i).isEmpty() && !lines.at(i).startsWith(QLatin1Char('#')))
                    rows.append(rowOf(lines.at(i).split(QLatin1Char('\t')), i + 1));
            }
            visit(split, info, std::move(rows));
        }
    }
}

inline QList<Document> load(const QString &root)
{
    QList<Document> documents;
    forEachLabelFile(root, QStringLiteral("*.tsv"), [&](const QString &split, const QFileInfo &info, QList<Row> &&rows) {
        documents.append(Document{split, info.completeBaseName(), info.filePath(), std::move(rows)});
    });
    return documents;
}

// A line as the parser keeps it in a candidate's rawLine: tabs and runs of white space as one
// blank, trimmed.
inline QString cleaned(const QString &line)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QString text = line;
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(whitespace, QStringLiteral(" "));
    return text.trimmed();
}

// The candidate each row of `document` gave, read as one report.
inline QList<std::optional<OCRMarkerCandidate>> read(const Document &document)
{
    ExtractedPDFText extracted;
    extracted.text = document.text();
    const QList<OCRMarkerCandidate> candidates = OCRScanParser::extractMarkers(extracted);
    QList<std::optional<OCRMarkerCandidate>> given;
    qsizetype next = 0;
    for (const Row &row : document.rows) {
        if (next < candidates.size() && candidates.at(next).rawLine == cleaned(row.line).left(180))
            given.append(candidates.at(next++));
        else
            given.append(std::nullopt);
    }
    return given;
}

inline bool sameValue(double actual, double expected)
{
    return std::abs(actual - expected) <= 1e-9 * std::max(1.0, std::abs(expected));
}

// The marker name History shows a candidate under; `capitalsAreAcronyms`: its record writes other
// names in lower case.
inline QString seriesName(const OCRMarkerCandidate &candidate, bool capitalsAreAcronyms = false)
{
    return HealthHistoryBuilder::normalizedName(candidate.name, candidate.unit, capitalsAreAcronyms);
}

// Whether a candidate carries every mark its row asks for ("number" when a "?" row names none),
// and none when the row asks for none.
inline bool marksHeld(const Row &row, const OCRMarkerCandidate &given)
{
    if (row.unmarked)
        return !given.needsReview;
    QStringList wanted = row.marks;
    if (wanted.isEmpty() && row.anyValue)
        wanted.append(QStringLiteral("number"));
    const QStringList reasons = given.reviewReason.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &reason : std::as_const(wanted)) {
        if (!given.needsReview || !reasons.contains(reason))
            return false;
    }
    return true;
}

// Whether a candidate stands under the series its row names: History's marker name, and a unit
// whose series key is the named spelling's.
inline bool seriesHeld(const Row &row, const OCRMarkerCandidate &given, bool capitalsAreAcronyms = false)
{
    if (!row.series.isEmpty() && seriesName(given, capitalsAreAcronyms) != row.series)
        return false;
    return row.seriesUnit.isEmpty() || LabUnits::seriesKey(given.unit) == LabUnits::seriesKey(row.seriesUnit);
}

// A value shown unmarked that its analyte (or else its unit) never takes.
inline bool isImpossible(const OCRMarkerCandidate &given)
{
    if (given.needsReview)
        return false;
    const auto span = ReportVocabulary::plausibleSpan(given.unit, LabNames::canonicalName(given.name).value_or(QString()));
    const double magnitude = std::abs(given.numericValue);
    return span && !span->holds(magnitude);
}

// How a set of lines fared.
struct Score
{
    int lines = 0;
    int results = 0;    // lines that hold a result
    int recalled = 0;   // ... and gave its value
    int wrong = 0;      // ... and gave another value
    int wrongUnmarked = 0; // ... without a mark, or a "?" line's value without its marks
    int missed = 0;     // ... and gave none
    int nonResults = 0; // lines that hold none
    int falseValues = 0; // ... but gave a value
    int rightNames = 0; // recalled with the expected name
    int rightUnits = 0; // recalled with the expected unit
    int marked = 0;     // candidates marked for review
    int doubtful = 0;   // "?" lines: no reading of their number is right
    int marksWanted = 0; // lines whose marks the label names ("?" lines included)
    int marksHeld = 0;   // ... given with those marks, or (a "?" line) giving nothing
    int seriesWanted = 0; // results recalled whose series the label names
    int seriesHeld = 0;   // ... shown under it
    int impossible = 0;   // values given unmarked that their analyte or unit never takes

    void add(const Row &row, const std::optional<OCRMarkerCandidate> &given, bool capitalsAreAcronyms = false)
    {
        ++lines;
        if (given && given->needsReview)
            ++marked;
        if (given && linecorpus::isImpossible(*given))
            ++impossible;
        if (!row.result) {
            ++nonResults;
            falseValues += given ? 1 : 0;
            return;
        }
        if (row.anyValue) {
            ++doubtful;
            ++marksWanted;
            const bool held = !given || linecorpus::marksHeld(row, *given);
            marksHeld += held ? 1 : 0;
            wrongUnmarked += held ? 0 : 1;
            return;
        }
        ++results;
        if (!given) {
            ++missed;
            marksWanted += !row.marks.isEmpty() || row.unmarked ? 1 : 0;
        } else if (!sameValue(given->numericValue, row.value)) {
            ++wrong;
            wrongUnmarked += given->needsReview ? 0 : 1;
            marksWanted += !row.marks.isEmpty() || row.unmarked ? 1 : 0;
        } else {
            ++recalled;
            rightNames += given->name == row.name ? 1 : 0;
            rightUnits += given->unit == row.unit ? 1 : 0;
            if (!row.marks.isEmpty() || row.unmarked) {
                ++marksWanted;
                marksHeld += linecorpus::marksHeld(row, *given) ? 1 : 0;
            }
            if (!row.series.isEmpty() || !row.seriesUnit.isEmpty()) {
                ++seriesWanted;
                seriesHeld += linecorpus::seriesHeld(row, *given, capitalsAreAcronyms) ? 1 : 0;
            }
        }
    }
    void add(const Score &other)
    {
        lines += other.lines;
        results += other.results;
        recalled += other.recalled;
        wrong += other.wrong;
        wrongUnmarked += other.wrongUnmarked;
        missed += other.missed;
        nonResults += other.nonResults;
        falseValues += other.falseValues;
        rightNames += other.rightNames;
        rightUnits += other.rightUnits;
        marked += other.marked;
        doubtful += other.doubtful;
        marksWanted += other.marksWanted;
        marksHeld += other.marksHeld;
        seriesWanted += other.seriesWanted;
        seriesHeld += other.seriesHeld;
        impossible += other.impossible;
    }
    double recall() const { return results ? double(recalled) / results : 1.0; }
    // Of the values given, the share that are a line's right result.
    double precision() const
    {
        const int given = recalled + wrong + falseValues;
        return given ? double(recalled) / given : 1.0;
    }
    double falseValueRate() const { return nonResults ? double(falseValues) / nonResults : 0.0; }
};

} // namespace orvu::linecorpus
