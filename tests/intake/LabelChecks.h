#pragma once

// What a labelled row of the corpora (LineCorpus.h, SheetCorpus.h) asks of the value it gave,
// checked with QtTest: the parser suite and the importer suite check their development parts so.

#include "LineCorpus.h"

#include <QTest>

namespace orvu::linecorpus {

// `actual` gives what `expected` labels: no value for a line or cell without one; for a "?"
// label none, or one with its marks; else the value, name and unit, the marks, series and unit
// series the label names, and a value its analyte or unit can take when shown unmarked.
// `capitalsAreAcronyms`: the record writes other names in lower case.
inline void verifyLabel(const Row &expected, const std::optional<OCRMarkerCandidate> &actual,
                        bool capitalsAreAcronyms = false)
{
    if (!expected.result) {
        QVERIFY2(!actual, actual ? qPrintable(QStringLiteral("%1 %2").arg(actual->name).arg(actual->numericValue)) : "");
        return;
    }
    if (expected.anyValue) {
        // No reading of the number is right: a value given carries its marks.
        QVERIFY2(!actual || marksHeld(expected, *actual),
                 qPrintable(QStringLiteral("%1 shown marked \"%2\"").arg(actual->numericValue).arg(actual->reviewReason)));
        return;
    }
    QVERIFY2(actual, "no value");
    QCOMPARE(actual->numericValue, expected.value);
    QCOMPARE(actual->name, expected.name);
    QCOMPARE(actual->unit, expected.unit);
    if (!expected.marks.isEmpty() || expected.unmarked)
        QVERIFY2(marksHeld(expected, *actual), qPrintable(QStringLiteral("marked \"%1\"").arg(actual->reviewReason)));
    if (!expected.series.isEmpty())
        QCOMPARE(seriesName(*actual, capitalsAreAcronyms), expected.series);
    if (!expected.seriesUnit.isEmpty())
        QCOMPARE(LabUnits::seriesKey(actual->unit), LabUnits::seriesKey(expected.seriesUnit));
    // A value shown plainly is one its analyte or unit can take.
    QVERIFY2(!isImpossible(*actual), qPrintable(QString::number(actual->numericValue)));
}

} // namespace orvu::linecorpus
