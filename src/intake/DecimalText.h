#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Locale-independent reading of decimal numbers in outside text (report lines, sheet cells).
namespace orvu::decimal {

// Reads the whole of `text` as a decimal floating-point number: an optional sign, ASCII digits
// with an optional fraction ("5", "5.", ".5", "5.25"), and an optional exponent ("1e-3").
// Nothing else is accepted: no white space, group separators, other digits, hexadecimal forms,
// "inf" or "nan". A value too large for a double gives an infinity of its sign; one too small
// gives zero. Never depends on the process locale.
std::optional<double> read(QStringView text);

// One rule for the commas of a number, in outside text and in what the user types. A comma
// followed by exactly three digits groups thousands ("1,250", "4,500,000", "1,234.5"): it is
// dropped. A single comma followed by one or two digits, in a number with no other separator, is
// a decimal comma ("16,8", "327,01", "72,5"): it becomes a point. Any other comma ("1.234,5",
// "1,2345", "0,125", "1,25,0", a leading or trailing ",") makes the text unreadable, so a comma
// never turns a value into one ten or a thousand times too large. A grouped number opens with one
// to three digits, the first not a zero. Every number of `text` is checked (a number is a run of
// digits, points and commas); gives the text with its numbers so written, or nothing.
std::optional<QString> withDecimalPoints(QStringView text);

// How one document writes its numbers. `pointDecimals` is the rule above. In a `commaDecimals`
// document a single comma between digits is the decimal mark whatever number of digits follows
// ("1,025" is 1.025, "0,125" is 0.125), points group thousands where they stand before groups of
// exactly three digits after a first group of one to three digits not opening with zero
// ("250.000" is 250000, "1.234,5" is 1234.5), and any other point is a decimal point ("5.25",
// "0.125").
enum class NumberStyle { pointDecimals, commaDecimals };

// `withDecimalPoints` in the given style.
std::optional<QString> withDecimalPoints(QStringView text, NumberStyle style);

// Decides a document's number style from its values, fed one by one: `commaDecimals` when some
// value writes a decimal with a comma ("16,8", "4,50", "1.234,5") and none groups thousands with
// a comma ("1,234.5", "4,500,000"); else `pointDecimals`. A value that fits both ("1,025",
// "250.000") says nothing.
class NumberStyleVote
{
public:
    // Every number of `text` counts (a number is a run of digits, points and commas).
    void add(QStringView text);
    NumberStyle style() const
    {
        return m_decimalComma && !m_groupingComma ? NumberStyle::commaDecimals : NumberStyle::pointDecimals;
    }

private:
    bool m_decimalComma = false;
    bool m_groupingComma = false;
};

// Reads a document's values (each with `resultText` and `numericValue`) again when they vote for
// decimal commas: `reread(resultText)` gives a value's number in that style, and a value it gives
// none for is left out. A document that does not vote so is left as it is.
template <typename Value, typename Reread>
void readInDocumentStyle(QList<Value> &values, Reread reread)
{
    NumberStyleVote vote;
    for (const Value &value : std::as_const(values))
        vote.add(value.resultText);
    if (vote.style() != NumberStyle::commaDecimals)
        return;
    QList<Value> read;
    read.reserve(values.size());
    for (Value &value : values) {
        const std::optional<double> number = reread(value.resultText);
        if (!number)
            continue;
        value.numericValue = *number;
        read.append(std::move(value));
    }
    values = std::move(read);
}

// A typed number as a whole: `withDecimalPoints`, then `read`. A value that does not fit a
// double (an infinity) is unreadable too, so the result is always finite.
std::optional<double> readTyped(QStringView text);

} // namespace orvu::decimal
