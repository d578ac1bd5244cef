#pragma once

#include "DecimalText.h"
#include "ReportVocabulary.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>

// The one reader of result numbers in outside text, for report lines and sheet cells alike. A
// number's separators are read by the rules of DecimalText.h; where they allow two readings a
// thousandfold apart ("1,020", "250.000", "1 250" with its groups apart by plain blanks), the
// number's surroundings decide, in this order: a count of cells per volume is whole; a style its
// surroundings leave no doubt about (a sheet that writes decimal commas and groups nothing); the
// reference range or limits beside it, which one reading fits (a flagged value lies outside them);
// the plausible span of its analyte or unit (vocabulary/spans.tsv). When nothing decides, the
// reading its surroundings suggest is taken, and marked for review unless they show only that use
// of its separator. A number never changes scale by a guess.
//
// Whatever decided it, a value is shown unmarked only where a patient's value can lie: inside its
// analyte's (or else its unit's) plausible span, and not more than tenfold outside its own
// reference range. Pure and thread-safe.
namespace orvu::NumberReader {

// A result's number as its text writes it.
struct Written
{
    // Sign, digits and the points or commas between them, digit groups already joined: "-2.1",
    // "1,025", "250000" (from "250 000" or "250'000"), "1.2E+05".
    QString number;
    // Digit groups were apart by blanks only, joined on the layout's word: the number before the
    // first blank alone ("1" of "1 250") is the other reading.
    QString firstGroup;
    // A power of ten written after the number: "2.3 x 10^4" is 2.3 with 4.
    int exponent = 0;
};

// How a number's surroundings write a separator that reads two ways: a single comma or point
// before exactly three digits ("1,025", "250.000").
struct Style
{
    bool commaGroups = true;   // such a comma groups thousands (else it is a decimal comma)
    bool pointGroups = false;  // such a point groups thousands (else it is a decimal point)
    // The surroundings show that separator's use without a doubt (a decimal comma where commas
    // do not group, a certain group where they do), so the style decides alone.
    bool commaSettled = false;
    bool pointSettled = false;
    // When nothing decides, the reading is marked: the surroundings show the separator's other use
    // too, or do not tell (a report line).
    bool commaDoubted = true;
    bool pointDoubted = true;

    // The style that reads the other numbers of the surroundings: decimal commas where points group.
    decimal::NumberStyle numberStyle() const
    {
        return pointGroups ? decimal::NumberStyle::commaDecimals : decimal::NumberStyle::pointDecimals;
    }
};

// The style of one report line from the texts of its reference range and limits and its other
// numbers (previous results, ranges): it suggests a reading, never settles one.
Style lineStyle(const QStringList &references, const QStringList &otherNumbers);

// What stands around a number.
struct Context
{
    Style style;
    bool wholeCount = false;  // the unit counts cells per volume
    QStringList references;   // the reference range and limits, groups joined ("150000 - 450000", "<200")
    QString unit;
    QString analyte;          // the display name of a known analyte, else empty
    bool flagged = false;     // a flag marks the value as outside its reference
    // The references are the number's own: no other result stands beside it (a count beside its
    // share, a previous result) whose range they may be.
    bool ownReferences = true;
};

struct Reading
{
    double value = 0;
    bool needsReview = false; // nothing decided between two readings
};

// The number read in its context, or none when its separators read no way.
std::optional<Reading> read(const Written &written, const Context &context);

// Whether a value read in its context lies where a patient's value can: inside the plausible span
// of its analyte or else its unit (by magnitude), and, when it is above zero and its references
// are its own, within ten times one of its reference ranges (a range of two bounds, read in
// `style`; a lower bound of zero bounds nothing). Limits alone, and ranges written with signed
// numbers, bound nothing here.
bool isPlausible(double value, const Context &context,
                 decimal::NumberStyle style = decimal::NumberStyle::pointDecimals);

// A reference range of two bounds as that rule reads it, or none for a limit, a range written
// with signed numbers or one that reads no way in `style`.
struct Range
{
    double low = 0;
    double high = 0;
};
std::optional<Range> rangeOf(QStringView reference, decimal::NumberStyle style = decimal::NumberStyle::pointDecimals);

// The same rule, the span and the ranges already looked up (`ranges` are the number's own).
bool isPlausible(double value, const std::optional<ReportVocabulary::Span> &span, std::span<const Range> ranges);

// The numbers of one document (a sheet's values), fed one text at a time, and the style they
// vote for.
//
// A comma that only a decimal comma explains counts for decimal commas; a comma before exactly
// three digits, a lakh group or a second comma in one number counts for grouping. One or two
// decimal commas do not outweigh grouping: the document writes decimal commas when it has some
// and no grouping, or at least three and more than it groups. A number's own commas do not vote
// on its reading. A comma is settled by numbers only one of its uses explains: certain groups
// ("1,234,567", "1,234.5") and no decimal comma, or decimal commas and no certain group; commas
// that read both ways suggest grouping without settling it, and leave no doubt where no decimal
// comma stands beside them. A point is a decimal point, settled unless the document writes
// decimal commas or groups with points.
class DocumentNumbers
{
public:
    // Every number of `text` counts (a number is a run of digits, points and commas).
    void add(QStringView text);

    // The document's style from every number added.
    decimal::NumberStyle style() const;

    // The style the document's other numbers give `number` (its own commas do not vote).
    Style styleFor(QStringView number) const;

    // `text` (a number, maybe after a comparison mark such as "<" or "≤ ") read in this document,
    // with `context` (its style is the document's). None when the number reads no way.
    std::optional<Reading> read(QStringView text, Context context = {}) const;

private:
    struct Votes
    {
        qint64 decimalCommas = 0;
        qint64 groupingCommas = 0; // ambiguous and certain
        qint64 certainGroupingCommas = 0;
        qint64 groupingPoints = 0;
    };
    static void count(QStringView text, Votes &votes);
    static decimal::NumberStyle styleOf(const Votes &votes);

    Votes m_votes;
};

} // namespace orvu::NumberReader
