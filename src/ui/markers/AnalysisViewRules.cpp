/*
 * Turns the values of markers, systems and plan actions into display texts, a dot position on the
 * range bar and yes-or-no answers about urgency, listing and saving. The analysisview functions
 * hold the rules on plain C++ types and keep no state. The AnalysisViewRules methods below them
 * unpack what QML passes, with number() reading a QVariant as an optional double, and then call
 * those rules. Missing or unreadable input ends in a fallback: an em dash, an empty text, "Not
 * classified" or -1.
 */
#include "AnalysisViewRules.h"

#include "model/RawEnum.h"
#include "model/TextRules.h"
#include "ui/kit/ViewRules.h"

#include <QLocale>

#include <algorithm>

#include <cmath>

namespace orvu::ui::analysisview {

namespace {
const QString emDash = QStringLiteral("\u2014");
}

std::optional<double> rangePosition(double value, double low, double high)
{
    // Writing the test as !(low < high) refuses equal bounds too, which would otherwise divide by
    // zero.
    if (!std::isfinite(value) || !std::isfinite(low) || !std::isfinite(high) || !(low < high))
        return std::nullopt;
    // Scales the interval to the middle half of the bar. For bounds 4 and 6, the value 5 gives 0.5
    // * 0.5 + 0.25 = 0.5, and 7 gives 1.0, which is cut to 0.98 below.
    double t = (value - low) / (high - low) * 0.5 + 0.25;
    // Bounds so far apart that their difference overflows: the same ratio from halves.
    if (!std::isfinite(high - low) || !std::isfinite(value - low))
        t = (value / 2 - low / 2) / (high / 2 - low / 2) * 0.5 + 0.25;
    // Must precede the limits: NaN fails both comparisons and would be returned as a position. An
    // infinite ratio is caught by the limits themselves.
    if (std::isnan(t))
        return std::nullopt;
    if (t <= 0.02)
        return 0.02;
    if (t > 0.98)
        return 0.98;
    return t;
}

QString boundText(double bound)
{
    if (!std::isfinite(bound))
        return emDash;
    return QLocale::c().toString(bound, 'g', 6);
}

bool listsSystem(const QString &status, bool namesMarkers)
{
    return namesMarkers || status != QLatin1String("no_result");
}

QString statusLabel(const QString &status)
{
    QString label = status;
    label.replace(QLatin1Char('_'), QLatin1Char(' '));
    return label.toUpper();
}

bool statusUrgent(const QString &status)
{
    return status == QLatin1String("prompt_review");
}

QString confidenceText(double confidence)
{
    // Stays 0 for negative input and for NaN, which fails the comparison. The cap at 1.0 comes
    // before the cast, so a huge value cannot overflow the int; 0.875 becomes 87.5 and then 87.
    int percent = 0;
    if (confidence > 0)
        percent = int(std::trunc(std::min(confidence, 1.0) * 100));
    return QString::number(percent) + QLatin1Char('%');
}

bool confidenceUrgent(double confidence)
{
    // Negated so that NaN counts as urgent; exactly 0.8 does not.
    return !(confidence >= 0.8);
}

QString flagLabel(MarkerFlag flag)
{
    switch (flag) {
    case MarkerFlag::inRange: return QStringLiteral("In stated range");
    case MarkerFlag::low: return QStringLiteral("Below stated range");
    case MarkerFlag::high: return QStringLiteral("Above stated range");
    case MarkerFlag::critical: return QStringLiteral("Critical flag in report");
    case MarkerFlag::unknown: return QStringLiteral("Not classified");
    }
    return QStringLiteral("Not classified");
}

QString sourceText(qint64 page)
{
    return page >= 1 ? QStringLiteral("Page ") + QString::number(page) : emDash;
}

QString referenceText(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("Not stated") : text;
}

QString laboratoryFlagText(const QString &text)
{
    return text.isEmpty() ? emDash : text;
}

QString numericFieldText(bool hasNumericValue, double value)
{
    if (!hasNumericValue || !std::isfinite(value))
        return QString();
    const double magnitude = std::fabs(value);
    // Zero is exempt because its magnitude lies below 0.0001 and it would get an exponent; it
    // continues to "0.0" instead.
    if (value != 0 && (magnitude < 0.0001 || magnitude >= 9007199254740992.0))
        return QLocale::c().toString(value, 'e', QLocale::FloatingPointShortest);
    QString text = QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
    // The C locale writes the decimal point as a dot, which this test relies on: "5" gains ".0",
    // while "5.25" stays as it is.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

bool canSaveCorrection(const QString &name, const QString &resultText)
{
    // Trimming first means that a field holding only blanks counts as empty.
    return !text::trimmed(name).isEmpty() && !text::trimmed(resultText).isEmpty();
}

QString priorityBadge(qint64 priority)
{
    return QString::asprintf("%02lld", static_cast<long long>(priority));
}

QString actionCountText(qint64 count)
{
    return rules::countNumber(count) + (count == 1 ? QStringLiteral(" ACTION") : QStringLiteral(" ACTIONS"));
}

QString emptyDomainText(const QString &domain)
{
    return QStringLiteral("No ") + domain.toLower() + QStringLiteral(" actions were included in this report-based plan.");
}

QString planCompletionText(qint64 completedHere, qint64 actions, qint64 completedElsewhere, qint64 otherPlans)
{
    QString elsewhere;
    // A plan count of 0 or less is treated as 1, so the text then reads "another plan".
    if (completedElsewhere > 0)
        elsewhere = std::max<qint64>(otherPlans, 1) == 1 ? QStringLiteral(" in another plan")
                                                         : QStringLiteral(" in other plans");
    // Without actions here `completedHere` is ignored, and the text speaks only of other plans or
    // stays empty.
    if (actions <= 0) {
        if (completedElsewhere <= 0)
            return QString();
        return rules::countText(completedElsewhere, QStringLiteral("action")) + QStringLiteral(" completed") + elsewhere;
    }
    QString text = rules::countNumber(completedHere) + QStringLiteral(" of ")
        + rules::countText(actions, QStringLiteral("action")) + QStringLiteral(" complete in this plan");
    if (completedElsewhere > 0)
        text += QStringLiteral(" \u00b7 ") + rules::countNumber(completedElsewhere) + QStringLiteral(" more completed")
            + elsewhere;
    return text;
}

} // namespace orvu::ui::analysisview

namespace orvu::ui {

namespace {
std::optional<double> number(const QVariant &value)
{
    // Null and undefined are refused before the conversion, so a missing number is not taken for
    // 0.
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const double result = value.toDouble(&ok);
    return ok ? std::optional<double>(result) : std::nullopt;
}
} // namespace

double AnalysisViewRules::rangePosition(const QVariant &value, const QVariant &low, const QVariant &high)
{
    const auto v = number(value), l = number(low), h = number(high);
    // A real position lies within 0.02 to 0.98, so -1 cannot be mistaken for one.
    if (!v || !l || !h)
        return -1;
    return analysisview::rangePosition(*v, *l, *h).value_or(-1);
}

QString AnalysisViewRules::boundText(const QVariant &bound)
{
    const auto value = number(bound);
    return value ? analysisview::boundText(*value) : QStringLiteral("\u2014");
}

QString AnalysisViewRules::flagLabel(const QString &flag)
{
    const std::optional<MarkerFlag> value = fromRawValue<MarkerFlag>(flag);
    return analysisview::flagLabel(value.value_or(MarkerFlag::unknown));
}

QString AnalysisViewRules::numericFieldText(const QVariant &value)
{
    const auto number_ = number(value);
    // The substitute 0 is not printed, because the first argument is false in that case.
    return analysisview::numericFieldText(number_.has_value(), number_.value_or(0));
}

int AnalysisViewRules::providerValue(const QString &raw)
{
    // The enumerator's number is handed on as it is, so the order of both enumerations has to
    // change together.
    const std::optional<AIProvider> provider = fromRawValue<AIProvider>(raw);
    // The view enumeration lists the providers in their declaration order.
    return provider ? int(*provider) : -1;
}

} // namespace orvu::ui
