#pragma once

// The labelled corpus of report lines (tests/fixtures/intake/lines): one file per report layout,
// in a development part and a held-out part. Each row is one line of the report and the result
// it holds, or none:
//
//   R <tab> line <tab> name <tab> value <tab> unit      a result (the unit may be empty)
//   N <tab> line                                        a line that gives no value
//   # ...                                               a comment
//
// A file's lines, in order, form one report: the parser reads them together, as it reads a
// document, and each candidate is matched back to the line it came from. Shared by the parser
// suite and bench_line_parser, which prints the scores.

#include "intake/OCRScanParser.h"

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

inline QList<Document> load(const QString &root)
{
    QList<Document> documents;
    for (const QString &split : {QStringLiteral("dev"), QStringLiteral("heldout")}) {
        QDir dir(root + QLatin1Char('/') + split);
        for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name)) {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            Document document;
            document.split = split;
            document.layout = info.completeBaseName();
            document.path = info.filePath();
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                const QString &text = lines.at(i);
                if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
                    continue;
                const QStringList fields = text.split(QLatin1Char('\t'));
                Row row;
                row.fileLine = i + 1;
                row.line = fields.value(1);
                row.result = fields.value(0) == QLatin1StringView("R");
                if (row.result) {
                    row.name = fields.value(2);
                    row.value = fields.value(3).toDouble();
                    row.unit = fields.value(4);
                }
                document.rows.append(row);
            }
            documents.append(document);
        }
    }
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

// How a set of lines fared.
struct Score
{
    int lines = 0;
    int results = 0;    // lines that hold a result
    int recalled = 0;   // ... and gave its value
    int wrong = 0;      // ... and gave another value
    int missed = 0;     // ... and gave none
    int nonResults = 0; // lines that hold none
    int falseValues = 0; // ... but gave a value
    int rightNames = 0; // recalled with the expected name
    int rightUnits = 0; // recalled with the expected unit
    int marked = 0;     // candidates marked for review

    void add(const Row &row, const std::optional<OCRMarkerCandidate> &given)
    {
        ++lines;
        if (given && given->needsReview)
            ++marked;
        if (!row.result) {
            ++nonResults;
            falseValues += given ? 1 : 0;
            return;
        }
        ++results;
        if (!given) {
            ++missed;
        } else if (!sameValue(given->numericValue, row.value)) {
            ++wrong;
        } else {
            ++recalled;
            rightNames += given->name == row.name ? 1 : 0;
            rightUnits += given->unit == row.unit ? 1 : 0;
        }
    }
    void add(const Score &other)
    {
        lines += other.lines;
        results += other.results;
        recalled += other.recalled;
        wrong += other.wrong;
        missed += other.missed;
        nonResults += other.nonResults;
        falseValues += other.falseValues;
        rightNames += other.rightNames;
        rightUnits += other.rightUnits;
        marked += other.marked;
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
