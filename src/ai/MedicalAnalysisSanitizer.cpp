/*
 * Builds a bounded copy of an analysis, leaving the input untouched. sanitize passes the record
 * lists through cleanFirst, which runs a cleaner for each item and drops those that come back
 * empty, while plain text lists go through bounded. The cleaners share clean for text and
 * unitInterval for confidences. Actions need a fixed order of steps: priorities are clamped, then
 * sorted, then the list is cut to three.
 */
#include "MedicalAnalysisSanitizer.h"

#include "model/TextRules.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvu::MedicalAnalysisSanitizer {

namespace {

// Trimming comes first so that leading blanks do not use up the cap: with length 3, "  abcd" gives
// "abc". A cut that falls just after a space leaves that space at the end.
QString clean(const QString &value, qsizetype length)
{
    return text::prefix(text::trimmed(value), length);
}

// The first `count` items, each trimmed and capped; items left empty are dropped, and items
// beyond the first `count` never move up to replace them.
QStringList bounded(const QStringList &items, qsizetype count, qsizetype length)
{
    QStringList result;
    const qsizetype end = std::min(count, items.size());
    for (qsizetype i = 0; i < end; ++i) {
        QString item = clean(items.at(i), length);
        if (!item.isEmpty())
            result.append(std::move(item));
    }
    return result;
}

double unitInterval(double value)
{
    // The finite test must come first: NaN fails both comparisons and would be returned as it is,
    // and positive infinity would count as full confidence. So 1.7 gives 1, but infinity gives 0.
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return value > 1 ? 1 : value;
}

std::optional<LabMarker> cleanMarker(const LabMarker &in, qint64 pageCount)
{
    // Starting from a copy carries over the fields that are not rewritten below; the system and
    // action cleaners start from a blank record and keep only what they assign.
    LabMarker m = in;
    m.name = clean(in.name, 120);
    m.resultText = clean(in.resultText, 120);
    if (m.name.isEmpty() || m.resultText.isEmpty())
        return std::nullopt;

    // Value and flag are cleared together, so a false flag always goes with 0 and no stale number
    // stays behind it.
    if (!(in.hasNumericValue && std::isfinite(in.numericValue))) {
        m.numericValue = 0;
        m.hasNumericValue = false;
    }
    // The bounds stand or fall as a pair. An interval of 5 to 5, or 10 to 4, is cleared, while the
    // printed reference text is still kept below.
    if (!(in.hasReferenceBounds && std::isfinite(in.referenceLow) && std::isfinite(in.referenceHigh)
          && in.referenceLow < in.referenceHigh)) {
        m.referenceLow = 0;
        m.referenceHigh = 0;
        m.hasReferenceBounds = false;
    }
    // A page count of 0 or less is treated as one page, so page 1 stays valid. With 5 pages,
    // source page 7 becomes 0, meaning no known page.
    const qint64 lastPage = std::max<qint64>(pageCount, 1);
    if (in.sourcePage < 1 || in.sourcePage > lastPage)
        m.sourcePage = 0;

    m.unit = clean(in.unit, 64);
    m.referenceText = clean(in.referenceText, 180);
    m.laboratoryFlag = clean(in.laboratoryFlag, 80);
    m.explanation = clean(in.explanation, 1200);
    m.confidence = unitInterval(in.confidence);
    return m;
}

std::optional<SystemInsight> cleanSystem(const SystemInsight &in)
{
    SystemInsight s;
    s.name = clean(in.name, 100);
    if (s.name.isEmpty())
        return std::nullopt;
    s.status = clean(in.status, 40);
    s.summary = clean(in.summary, 1200);
    s.markerNames = bounded(in.markerNames, 60, 120);
    return s;
}

std::optional<HealthAction> cleanAction(const HealthAction &in)
{
    HealthAction a;
    a.action = clean(in.action, 600);
    if (a.action.isEmpty())
        return std::nullopt;
    // An out-of-range priority is moved to the nearest end instead of dropping the action: 0
    // becomes 1 and 9 becomes 3.
    a.priority = std::clamp<qint64>(in.priority, 1, 3);
    a.category = clean(in.category, 80);
    a.why = clean(in.why, 1000);
    a.safetyNote = clean(in.safetyNote, 1000);
    return a;
}

// The cap counts input items, not survivors: with a cap of 32 and two rejected among the first 32,
// the result has 30 even if more follow.
template<typename T, typename Clean>
QList<T> cleanFirst(const QList<T> &items, qsizetype count, Clean cleanOne)
{
    QList<T> result;
    const qsizetype end = std::min(count, items.size());
    for (qsizetype i = 0; i < end; ++i) {
        if (auto item = cleanOne(items.at(i)))
            result.append(std::move(*item));
    }
    return result;
}

} // namespace

// A field of MedicalAnalysis that is not assigned here keeps its default in the result, so a new
// field must be added here to survive.
MedicalAnalysis sanitize(const MedicalAnalysis &analysis, qint64 pageCount)
{
    MedicalAnalysis out;
    out.generatedAt = analysis.generatedAt;
    out.urgencyLevel = analysis.urgencyLevel;

    out.markers = cleanFirst(analysis.markers, 500,
                             [pageCount](const LabMarker &m) { return cleanMarker(m, pageCount); });
    out.systems = cleanFirst(analysis.systems, 32, cleanSystem);
    // Up to 100 actions are examined before the cut to three, so an urgent one late in the list
    // can still be chosen.
    out.actions = cleanFirst(analysis.actions, 100, cleanAction);
    // Clamping can create ties, which the stable sort leaves in input order. Priorities 7, 1, 3, 2
    // become 3, 1, 3, 2 and sort to 1, 2, 3, 3; the cut then keeps the action that came with 7, as
    // it stood before the one with 3.
    std::stable_sort(out.actions.begin(), out.actions.end(),
                     [](const HealthAction &l, const HealthAction &r) { return l.priority < r.priority; });
    // The size test is needed because resize would also lengthen a shorter list with blank
    // actions.
    if (out.actions.size() > 3)
        out.actions.resize(3);

    out.provider = clean(analysis.provider, 100);
    out.model = clean(analysis.model, 160);
    out.reportDate = clean(analysis.reportDate, 80);
    out.laboratory = clean(analysis.laboratory, 200);
    out.patientName = clean(analysis.patientName, 200);
    out.documentType = clean(analysis.documentType, 120);
    out.urgencyReason = clean(analysis.urgencyReason, 1200);
    out.extractionConfidence = unitInterval(analysis.extractionConfidence);

    out.pageQualityNotes = bounded(analysis.pageQualityNotes, 40, 600);
    out.simpleSummary = bounded(analysis.simpleSummary, 20, 1000);
    out.whatRemainsUnknown = bounded(analysis.whatRemainsUnknown, 30, 1000);
    out.doctorQuestions = bounded(analysis.doctorQuestions, 30, 700);
    out.limitations = bounded(analysis.limitations, 40, 1000);
    return out;
}

} // namespace orvu::MedicalAnalysisSanitizer
