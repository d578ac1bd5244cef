#pragma once

#include "ReportLineTokens.h"
#include "ReportVocabulary.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a report line says around its value, once the value's token is chosen: its unit, flag,
// references and other numbers, and whether the line is a sentence rather than a result row.
// Pure and thread-safe.
namespace orvu::ReportLine {

// What a line says around its value.
struct Evidence
{
    QString unit;
    ReportVocabulary::UnitKind unitKind = ReportVocabulary::UnitKind::none;
    bool unitRepaired = false;
    bool flag = false;
    QStringList references;
    QStringList otherNumbers;
    bool threshold = false;
    bool frequency = false;
};

// A reference range or limit as the number reader takes it: digit groups joined.
QString referenceText(const Token &token);

// The evidence of the line's tokens around the value at `value`.
Evidence evidenceAfter(const QList<Token> &tokens, qsizetype value);

// A line of prose: enough words (fewer with a verb among them), or a name ending in a function word.
bool isProse(const QStringList &nameWords, const QList<Token> &tokens, const Evidence &e);

} // namespace orvu::ReportLine
