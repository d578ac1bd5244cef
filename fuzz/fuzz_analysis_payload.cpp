// Feeds arbitrary bytes through the analysis reply path: strict decoding, conversion and the
// sanitiser, then checks that what would be stored respects every bound. Also decodes the
// bytes as a provider error body.
// Run: build-fuzz/fuzz/fuzz_analysis_payload -dict=fuzz/analysis_payload.dict <work dir> fuzz/corpus/analysis_payload
#include "ai/MedicalAnalysisPayload.h"
#include "ai/MedicalAnalysisSanitizer.h"
#include "ai/ProviderAPIError.h"
#include "model/TextRules.h"

#include <cmath>
#include <cstdlib>

using namespace orvu;

namespace {

void require(bool condition)
{
    // An abort works in builds that compile assert() out, and the fuzzer reports it as a crash
    // with the input that caused it.
    if (!condition)
        std::abort();
}

void requireText(const QString &value, qsizetype cap)
{
    // Length is counted in graphemes, not UTF-16 units: an "e" followed by a combining accent
    // counts as 1, though the string's size is 2.
    require(text::graphemeCount(value) <= cap);
}

void requireList(const QStringList &list, qsizetype items, qsizetype cap)
{
    // An empty list passes, but an empty entry inside a list does not.
    require(list.size() <= items);
    for (const QString &item : list) {
        require(!item.isEmpty());
        requireText(item, cap);
    }
}

void checkBounds(const MedicalAnalysis &a, qint64 pageCount)
{
    requireText(a.provider, 100);
    requireText(a.model, 160);
    requireText(a.reportDate, 80);
    requireText(a.laboratory, 200);
    requireText(a.patientName, 200);
    requireText(a.documentType, 120);
    requireText(a.urgencyReason, 1200);
    // NaN fails both comparisons, so it is refused here without a separate test.
    require(a.extractionConfidence >= 0 && a.extractionConfidence <= 1);
    requireList(a.pageQualityNotes, 40, 600);
    requireList(a.simpleSummary, 20, 1000);
    requireList(a.whatRemainsUnknown, 30, 1000);
    requireList(a.doctorQuestions, 30, 700);
    requireList(a.limitations, 40, 1000);
    require(a.markers.size() <= 500);
    for (const LabMarker &m : a.markers) {
        require(!m.name.isEmpty() && !m.resultText.isEmpty());
        requireText(m.name, 120);
        requireText(m.resultText, 120);
        requireText(m.unit, 64);
        requireText(m.referenceText, 180);
        requireText(m.laboratoryFlag, 80);
        requireText(m.explanation, 1200);
        // A marker without a numeric value must carry exactly 0, so no leftover number can sit
        // behind a cleared flag.
        require(std::isfinite(m.numericValue) && (m.hasNumericValue || m.numericValue == 0));
        // The bounds are compared only when the flag says they exist, and they must differ: 5 to 5
        // is refused.
        require(!m.hasReferenceBounds || m.referenceLow < m.referenceHigh);
        // Page 0 is accepted for every report. With pageCount 0 the upper limit is still 1, and
        // with 7 it is 7.
        require(m.sourcePage >= 0 && m.sourcePage <= std::max<qint64>(pageCount, 1));
        require(m.confidence >= 0 && m.confidence <= 1);
    }
    require(a.systems.size() <= 32);
    for (const SystemInsight &s : a.systems) {
        require(!s.name.isEmpty());
        requireText(s.name, 100);
        requireText(s.status, 40);
        requireText(s.summary, 1200);
        requireList(s.markerNames, 60, 120);
    }
    require(a.actions.size() <= 3);
    for (const HealthAction &h : a.actions) {
        require(h.priority >= 1 && h.priority <= 3 && !h.action.isEmpty());
        requireText(h.action, 600);
        requireText(h.category, 80);
        requireText(h.why, 1000);
        requireText(h.safetyNote, 1000);
    }
    // What the sanitiser returns can be stored: encoding refuses nothing.
    (void)a.toJson();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The array borrows the fuzzer's buffer without copying it, so nothing made from it may refer
    // to those bytes after this call returns.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first byte picks a page count from 0 to 7 and also stays part of the reply: one that
    // opens with "{" (123) is checked against 3 pages, one that opens with a space (32) against 0.
    const qint64 pageCount = size == 0 ? 0 : qint64(data[0] % 8);
    try {
        const MedicalAnalysisPayload payload = MedicalAnalysisPayload::decode(bytes);
        const MedicalAnalysis analysis = payload.analysis(QStringLiteral("Fuzz API"), QStringLiteral("fuzz-model"));
        // The sanitiser and the checks get the same page count, since the source page limit
        // depends on it. Only a decoding error is caught below; any other exception ends the run
        // as a crash.
        checkBounds(MedicalAnalysisSanitizer::sanitize(analysis, pageCount), pageCount);
    } catch (const json::DecodingError &) {
        // A refused reply is a correct outcome.
    }

    // Reached whether or not the bytes decoded as an analysis, so every input also goes through
    // the error path, with the status fixed at 429.
    const ProviderAPIError error = ProviderAPIError::decode(AIProvider::openAI, 429, bytes, {});
    require(text::graphemeCount(error.providerMessage()) <= 700);
    // Nothing a credential pattern would catch survives redaction and the cut.
    require(ProviderAPIError::redactCredentials(error.providerMessage()) == error.providerMessage());
    (void)error.recoveryDetail();
    return 0;
}
