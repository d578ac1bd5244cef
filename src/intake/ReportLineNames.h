#pragma once

#include <QList>
#include <QString>

// The end of a result's name on a report line and the signs that recognition damaged a name or a
// unit. Used by the line reader (ReportLine.h). Pure and thread-safe.
namespace orvu::ReportLine {

struct Token;

// How a name ends before its value: the words that are the name, and the flag and unit printed
// between it and the value (a code is left out). The first `knownWords` spell a known name that
// holds numbers of its own ("CA 19-9") and stay whole.
struct NameEnd
{
    qsizetype words = 0;
    bool flag = false;
    QString unit;
    bool unitRepaired = false;
};

NameEnd nameEndOf(const QList<const Token *> &tokens, qsizetype knownWords);

// A unit as recognition may leave it: a character no unit has, a slash with nothing after it,
// or a volume or mass after the slash that no unit has ("K/GL").
bool looksDamagedUnit(const QString &unit);

// A name as recognition may leave it: a character no name has, or a symbol opening it.
bool looksDamagedName(const QString &name);

} // namespace orvu::ReportLine
