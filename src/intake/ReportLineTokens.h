#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The words of one report line as the line reader sees them (ReportLine.h): numbers with what is
// glued to them split off, ranges, dates, table cells. Pure and thread-safe.
namespace orvu::ReportLine {

// Marks put between the digit groups of one number: a group mark the line printed (a no-break,
// narrow no-break or thin space, an apostrophe or a right single quote), or a blank that the
// line's layout says groups thousands; and a blank that may group them, where only the value's
// own reading can tell (NumberReader.h).
inline constexpr char16_t groupMark = u'\u202f';
inline constexpr char16_t possibleGroupMark = u'\ue000';

bool isAsciiDigit(QChar c);
bool isDash(QChar c);
bool hasLetter(QStringView text);
bool isAllDigits(QStringView text);
// `text` without the characters of `set` at either end.
QStringView trimmedOf(QStringView text, QStringView set);
// A word as the vocabulary compares it: without brackets and closing punctuation.
QString bare(QStringView token);
// The digits of Arabic script: Arabic-Indic and Eastern Arabic-Indic.
bool isArabicDigit(QChar c);
// The Arabic percent sign, decimal separator and thousands separator, and the Arabic comma.
bool isArabicNumberMark(QChar c);
// A mark that sets the direction of text and shows nothing: left-to-right and right-to-left
// marks, embeddings, overrides and isolates, the Arabic letter mark, a zero-width space.
bool isDirectionMark(QChar c);
// `text` with the Arabic decimal separator as a point, the Arabic thousands separator as a group
// mark, the Arabic comma between digits as a comma, the Arabic percent sign as "%", and where
// `digits` says, the digits of Arabic script as ASCII digits.
QString withLatinDigits(const QString &text, bool digits);
// Whether a line that holds digits of Arabic script writes its numbers in ASCII digits: a word of
// ASCII digits without letters, nor a slash or a caret of a unit's power of ten ("x10^9/L"), nor
// ASCII digits inside a word ("ب12").
bool writesAsciiNumbers(QStringView line);
// A token's text as the line shows it: group marks as blanks.
QString shown(QStringView text);

struct Token
{
    enum class Kind { word, number, range, date, separator };
    Kind kind = Kind::word;
    QString text;       // as written on the line (merged tokens joined with a blank)
    QString number;     // number: sign and digits with their points and commas, groups joined
    QString plain;      // number or range: the text with its digit groups joined
    QString written;    // number: sign, digits and marks as written ("250 000", "1:160", "2.3 x 10^4")
    QString comparison; // number: the comparison written before it ("<", "> OR =", "até")
    QString firstGroup; // number: its groups were joined on a guess; the digits before the first
    int exponent = 0;   // number: the power of ten written after it ("2.3 x 10^4")
    bool flagged = false;     // number: a flag glued to it ("160H", "2000*")
    bool endsValue = false;   // number: a comma or point closes it ("92,", "12.")
    bool titre = false;       // number: a dilution written "1:160"; the number is 160
    bool opensBracket = false;
    bool closesBracket = false;
    int cell = 0;
};

// A reference rather than a value: a range, or a number written with its limit ("< 5.7").
bool isReference(const Token &token);

// The line's tokens: pipe-table cells apart, list numbers, bullets and dot leaders left out.
struct Line
{
    QList<Token> tokens;
    bool pipeTable = false;
    bool listNumbered = false;
    bool bulleted = false;
};

// `text` is a cleaned line in which a printed group mark between digits is kept as groupMark.
Line tokenize(const QString &text);

} // namespace orvu::ReportLine
