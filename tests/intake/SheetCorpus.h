#pragma once

// The labelled corpus of data sheets (tests/fixtures/sheets/labelled): sheets as health exports
// and laboratory portals write them, in a development part and a held-out part, each beside a
// label file of the same name ending in ".labels.tsv" that says what each labelled cell gives:
//
//   R <tab> cell <tab> name <tab> value <tab> unit [<tab> marks <tab> series <tab> unit]
//   N <tab> cell                                        a cell that gives no value
//   # ...                                               a comment
//
// The cell is the value's cell in spreadsheet form ("C4"), after the worksheet's name and "!" for a
// workbook ("Labs!C4"). The fields after the unit read as in the corpus of report lines
// (LineCorpus.h): a value may be "?", the marks are "number" (a sheet's value is marked for one
// reason) or "-", the series is History's marker name. Cells the labels do not name are not
// scored. Shared by the importer suite and bench_sheet_import, which prints the scores.

#include "LineCorpus.h"

#include "intake/HealthDataSheetImporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace orvu::sheetcorpus {

struct Sheet
{
    QString split;    // "dev" or "heldout"
    QString fileName; // the sheet's file name, as imported
    QString path;
    QList<linecorpus::Row> rows; // each row's line is its cell
};

inline QList<Sheet> load(const QString &root)
{
    QList<Sheet> sheets;
    const QString suffix = QStringLiteral(".labels.tsv");
    linecorpus::forEachLabelFile(root, QLatin1Char('*') + suffix,
                                 [&](const QString &split, const QFileInfo &info, QList<linecorpus::Row> &&rows) {
                                     const QString fileName = info.fileName().chopped(suffix.size());
                                     sheets.append(Sheet{split, fileName, info.dir().filePath(fileName), std::move(rows)});
                                 });
    return sheets;
}

// A sheet's value as the scores of report lines take a candidate: a marked value's reason is
// "number", the only one a sheet's value is marked for.
inline OCRMarkerCandidate asCandidate(const SheetBiomarker &value)
{
    OCRMarkerCandidate candidate;
    candidate.name = value.name;
    candidate.resultText = value.resultText;
    candidate.numericValue = value.numericValue;
    candidate.unit = value.unit;
    candidate.needsReview = value.needsReview;
    candidate.reviewReason = value.needsReview ? QStringLiteral("number") : QString();
    return candidate;
}

// The cell a value came from, as the labels write it.
inline QString cellOf(const SheetBiomarker &value, bool workbook)
{
    const QString cell = SheetBiomarker::columnName(value.sourceColumn.value_or(0)) + QString::number(value.sourceRow);
    return workbook ? value.sourceSheet + QLatin1Char('!') + cell : cell;
}

// The value each labelled cell of `sheet` gave, importing the file as the coordinator does; an
// import that fails gives none anywhere, and its sentence in `error`. `capitalsAreAcronyms`: the
// file writes some names in lower case, so that History keeps the capitals of a name in capitals.
inline QList<std::optional<OCRMarkerCandidate>> read(const Sheet &sheet, QString *error = nullptr,
                                                     bool *capitalsAreAcronyms = nullptr)
{
    QList<std::optional<OCRMarkerCandidate>> given(sheet.rows.size());
    QFile file(sheet.path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return given;
    }
    QHash<QString, OCRMarkerCandidate> byCell;
    if (capitalsAreAcronyms)
        *capitalsAreAcronyms = false;
    try {
        const ParsedHealthDataSheet parsed = HealthDataSheetImporter::parse(file.readAll(), sheet.fileName);
        const bool workbook = parsed.kind == DataSheetKind::xlsx;
        for (const SheetBiomarker &value : parsed.biomarkers) {
            byCell.insert(cellOf(value, workbook), asCandidate(value));
            if (capitalsAreAcronyms && value.name != value.name.toUpper())
                *capitalsAreAcronyms = true;
        }
    } catch (const HealthDataSheetImportError &refusal) {
        if (error)
            *error = refusal.message();
        return given;
    }
    for (qsizetype i = 0; i < sheet.rows.size(); ++i) {
        if (const auto found = byCell.constFind(sheet.rows.at(i).line); found != byCell.constEnd())
            given[i] = found.value();
    }
    return given;
}

} // namespace orvu::sheetcorpus
