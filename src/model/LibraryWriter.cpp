/*
 * Turns the library state into compact JSON text in one pass, appending to a single buffer instead
 * of building a tree of values first. writeLibrary creates the Writer and walks the state; the
 * write overloads emit one record type each and reach child records through writeList or a direct
 * call. They share the Writer's position, which decides where commas go, so a key must be followed
 * by exactly one value and an opened container must be closed. Fixed member names are written in
 * alphabetical order, the order QJsonObject keeps, and a new field belongs at its sorted place. A
 * number that is not finite or an invalid date throws EncodingError and ends the writing.
 */
#include "LibraryWriter.h"

#include "Json.h"
#include "OrvuState.h"
#include "RawEnum.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvu::json {

namespace {

// A compact JSON writer into one growing buffer. Separators are placed by the writer: each
// value or key after the first in its container is preceded by a comma.
class Writer
{
public:
    explicit Writer(qsizetype reserve) { m_out.reserve(reserve); }

    // The begin and end calls must balance: closing pops the entry that opening pushed, and
    // popping an empty stack is undefined behaviour.
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // The name is copied without escaping, so it must be a literal free of quotes, backslashes and
    // control characters. Text from elsewhere goes through the QString overload.
    void key(const char *name)
    {
        // Must run before m_afterKey is set: separate() would otherwise take this key for a value
        // and leave out the comma before it.
        separate();
        m_out.append('"').append(name).append("\":", 2);
        m_afterKey = true;
    }

    // A key taken from outside text (escaped like any string).
    void key(const QString &name)
    {
        separate();
        writeString(name);
        m_out.append(':');
        m_afterKey = true;
    }

    void string(const QString &text)
    {
        separate();
        writeString(text);
    }
    // The name serves only the error message. The check comes before separate(), so a refused
    // number leaves neither a comma nor a changed state behind.
    void number(double value, const char *name)
    {
        // JSON has no spelling for NaN or infinity; written out, they would make the whole
        // document unparsable.
        if (!std::isfinite(value))
            throw EncodingError(QStringLiteral("the number \"%1\" is not finite").arg(QLatin1String(name)));
        separate();
        // The shortest text that reads back as the same double, as Qt's own writer uses.
        m_out.append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
    }
    // Written from the integer itself, without a detour through double, so values beyond 2^53 keep
    // all their digits.
    void integer(qint64 value)
    {
        separate();
        m_out.append(QByteArray::number(value));
    }
    void boolean(bool value)
    {
        separate();
        m_out.append(value ? QByteArrayView("true") : QByteArrayView("false"));
    }
    void date(const QDateTime &value)
    {
        if (!value.isValid())
            throw EncodingError(QStringLiteral("a date is not valid"));
        // No separate() here, nor in writtenDate or enumeration: string() calls it, and a second
        // call would put a stray comma before the value.
        string(formatDate(value));
    }
    void writtenDate(const QDateTime &value)
    {
        if (!value.isValid())
            throw EncodingError(QStringLiteral("a date is not valid"));
        string(formatWrittenDate(value));
    }
    void stringArray(const QStringList &values)
    {
        beginArray();
        for (const QString &value : values)
            string(value);
        endArray();
    }
    template<typename E>
    void enumeration(E value)
    {
        string(rawValue(value));
    }

    // Moves the buffer out, so this is the last call on a Writer, made once the outermost
    // container is closed.
    QByteArray take() { return std::move(m_out); }

private:
    void open(char bracket)
    {
        // Counts the new container as a value of its parent, so it must run before the push;
        // afterwards it would mark the new container as already filled.
        separate();
        m_out.append(bracket);
        m_first.push_back(true);
    }
    // Needs no separate(): the parent's flag was cleared when this container was opened, so after
    // the pop the next sibling gets its comma.
    void close(char bracket)
    {
        m_out.append(bracket);
        m_first.pop_back();
    }
    // Called once before each key or value. In {"a":1,"b":2} the key "a" finds the flag true and
    // clears it, 1 follows a key and gets nothing, and "b" finds the flag false and gets the
    // comma.
    void separate()
    {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        // The outermost value has no container around it and so no separator.
        if (m_first.empty())
            return;
        if (m_first.back())
            m_first.back() = false;
        else
            m_out.append(',');
    }
    // Copies stretches that need no escaping in one go and breaks them only at a byte that does.
    // For a"b the quote at index 1 flushes "a", writes the escape and sets runStart to 2; the last
    // append then adds "b".
    void writeString(const QString &text)
    {
        static const char hex[] = "0123456789abcdef";
        const QByteArray utf8 = text.toUtf8();
        m_out.append('"');
        const char *data = utf8.constData();
        const qsizetype size = utf8.size();
        qsizetype runStart = 0;
        for (qsizetype i = 0; i < size; ++i) {
            // Unsigned, because the bytes of non-ASCII characters are 0x80 and above: as a signed
            // char they would be negative, fall below 0x20 and be escaped one by one. As it is,
            // they pass through as UTF-8.
            const auto byte = static_cast<unsigned char>(data[i]);
            if (byte >= 0x20 && byte != '"' && byte != '\\')
                continue;
            m_out.append(data + runStart, i - runStart);
            runStart = i + 1;
            switch (byte) {
            case '"': m_out.append("\\\"", 2); break;
            case '\\': m_out.append("\\\\", 2); break;
            case '\b': m_out.append("\\b", 2); break;
            case '\f': m_out.append("\\f", 2); break;
            case '\n': m_out.append("\\n", 2); break;
            case '\r': m_out.append("\\r", 2); break;
            case '\t': m_out.append("\\t", 2); break;
            default: {
                const char escape[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xf]};
                m_out.append(escape, 6);
            }
            }
        }
        // The stretch after the last escaped byte, or the whole text when nothing needed escaping.
        m_out.append(data + runStart, size - runStart);
        m_out.append('"');
    }

    QByteArray m_out;
    // One entry per open container, innermost last: true until its first key or value is written.
    std::vector<bool> m_first;
    // Set between a key and its value, so that the value is not preceded by a comma.
    bool m_afterKey = false;
};

void write(Writer &w, const LabMarker &m)
{
    w.beginObject();
    w.key("confidence"); w.number(m.confidence, "confidence");
    w.key("explanation"); w.string(m.explanation);
    w.key("hasNumericValue"); w.boolean(m.hasNumericValue);
    w.key("hasReferenceBounds"); w.boolean(m.hasReferenceBounds);
    w.key("interpretedFlag"); w.enumeration(m.interpretedFlag);
    w.key("laboratoryFlag"); w.string(m.laboratoryFlag);
    w.key("name"); w.string(m.name);
    // Written even when hasNumericValue is false, so the field must hold a finite number then too;
    // NaN as a sign for "no value" would stop the whole library from being written. The same goes
    // for the two reference bounds.
    w.key("numericValue"); w.number(m.numericValue, "numericValue");
    w.key("referenceHigh"); w.number(m.referenceHigh, "referenceHigh");
    w.key("referenceLow"); w.number(m.referenceLow, "referenceLow");
    w.key("referenceText"); w.string(m.referenceText);
    w.key("resultText"); w.string(m.resultText);
    w.key("sourcePage"); w.integer(m.sourcePage);
    w.key("unit"); w.string(m.unit);
    w.endObject();
}

void write(Writer &w, const SystemInsight &s)
{
    w.beginObject();
    w.key("markerNames"); w.stringArray(s.markerNames);
    w.key("name"); w.string(s.name);
    w.key("status"); w.string(s.status);
    w.key("summary"); w.string(s.summary);
    w.endObject();
}

void write(Writer &w, const HealthAction &a)
{
    w.beginObject();
    w.key("action"); w.string(a.action);
    w.key("category"); w.string(a.category);
    w.key("priority"); w.integer(a.priority);
    w.key("safetyNote"); w.string(a.safetyNote);
    w.key("why"); w.string(a.why);
    w.endObject();
}

// Works for record types whose write overload stands further down as well: the Writer argument
// makes the compiler look in this namespace when the template is instantiated. An empty list
// becomes [].
template<typename T>
void writeList(Writer &w, const QList<T> &items)
{
    w.beginArray();
    for (const T &item : items)
        write(w, item);
    w.endArray();
}

void write(Writer &w, const MedicalAnalysis &a)
{
    w.beginObject();
    w.key("actions"); writeList(w, a.actions);
    w.key("doctorQuestions"); w.stringArray(a.doctorQuestions);
    w.key("documentType"); w.string(a.documentType);
    w.key("extractionConfidence"); w.number(a.extractionConfidence, "extractionConfidence");
    w.key("generatedAt"); w.date(a.generatedAt);
    w.key("laboratory"); w.string(a.laboratory);
    w.key("limitations"); w.stringArray(a.limitations);
    w.key("markers"); writeList(w, a.markers);
    w.key("model"); w.string(a.model);
    w.key("pageQualityNotes"); w.stringArray(a.pageQualityNotes);
    w.key("patientName"); w.string(a.patientName);
    w.key("provider"); w.string(a.provider);
    w.key("reportDate"); w.string(a.reportDate);
    w.key("simpleSummary"); w.stringArray(a.simpleSummary);
    w.key("systems"); writeList(w, a.systems);
    w.key("urgencyLevel"); w.enumeration(a.urgencyLevel);
    w.key("urgencyReason"); w.string(a.urgencyReason);
    w.key("whatRemainsUnknown"); w.stringArray(a.whatRemainsUnknown);
    w.endObject();
}

void write(Writer &w, const ProviderAnalysis &p)
{
    w.beginObject();
    w.key("analysis"); write(w, p.analysis);
    w.key("provider"); w.enumeration(p.provider);
    w.endObject();
}

void write(Writer &w, const OCRMarkerCandidate &c)
{
    w.beginObject();
    w.key("confidence"); w.number(c.confidence, "confidence");
    w.key("name"); w.string(c.name);
    // Written only when true, so a missing key stands for false. The empty reviewReason below is
    // left out in the same way.
    if (c.needsReview) {
        w.key("needsReview"); w.boolean(true);
    }
    w.key("numericValue"); w.number(c.numericValue, "numericValue");
    w.key("rawLine"); w.string(c.rawLine);
    w.key("resultText"); w.string(c.resultText);
    if (!c.reviewReason.isEmpty()) {
        w.key("reviewReason"); w.string(c.reviewReason);
    }
    w.key("sourcePage"); w.integer(c.sourcePage);
    w.key("unit"); w.string(c.unit);
    w.endObject();
}

void write(Writer &w, const LocalOCRScan &s)
{
    w.beginObject();
    w.key("extractedText"); w.string(s.extractedText);
    w.key("markers"); writeList(w, s.markers);
    // Without a date the key is left out rather than written as null, while reportDateText is
    // written even when empty.
    if (s.reportDate) {
        w.key("reportDate"); w.date(*s.reportDate);
    }
    w.key("reportDateText"); w.string(s.reportDateText);
    w.key("scannedAt"); w.date(s.scannedAt);
    w.key("truncated"); w.boolean(s.truncated);
    w.key("usedOCRPages");
    w.beginArray();
    for (qint64 page : s.usedOCRPages)
        w.integer(page);
    w.endArray();
    w.endObject();
}

void write(Writer &w, const HealthReport &r)
{
    w.beginObject();
    w.key("analyses"); writeList(w, r.analyses);
    w.key("byteCount"); w.integer(r.byteCount);
    // Tests whether a value is present, not whether it is empty: a fingerprint that is set but
    // empty is still written, as "".
    if (r.contentFingerprint) {
        w.key("contentFingerprint"); w.string(*r.contentFingerprint);
    }
    w.key("encryptedPath"); w.string(r.encryptedPath);
    if (r.errorMessage) {
        w.key("errorMessage"); w.string(*r.errorMessage);
    }
    w.key("fileName"); w.string(r.fileName);
    w.key("id"); w.string(uuidText(r.id));
    w.key("importedAt"); w.date(r.importedAt);
    if (r.localScan) {
        w.key("localScan"); write(w, *r.localScan);
    }
    if (r.localScanError) {
        w.key("localScanError"); w.string(*r.localScanError);
    }
    w.key("pageCount"); w.integer(r.pageCount);
    if (r.selectedProvider) {
        w.key("selectedProvider"); w.enumeration(*r.selectedProvider);
    }
    w.key("sourceKind"); w.enumeration(r.sourceKind);
    w.key("status"); w.enumeration(r.status);
    // In provider order, as the tree form writes the set.
    w.key("verifiedProviders");
    w.beginArray();
    // Goes through the enumeration instead of the set, whose own order may vary. A provider that
    // allCases does not list would be dropped without an error.
    for (AIProvider provider : allCases<AIProvider>())
        if (r.verifiedProviders.contains(provider))
            w.enumeration(provider);
    w.endArray();
    w.endObject();
}

void write(Writer &w, const SheetBiomarker &b)
{
    w.beginObject();
    w.key("hasNumericValue"); w.boolean(b.hasNumericValue);
    w.key("name"); w.string(b.name);
    if (b.needsReview) {
        w.key("needsReview"); w.boolean(true);
    }
    w.key("numericValue"); w.number(b.numericValue, "numericValue");
    if (b.observedAt) {
        // The one date here that goes through formatWrittenDate; the others use formatDate.
        // Exchanging the two changes the stored text.
        w.key("observedAt"); w.writtenDate(*b.observedAt);
    }
    w.key("resultText"); w.string(b.resultText);
    // A column of 0 is written too; only an absent one leaves the key out.
    if (b.sourceColumn) {
        w.key("sourceColumn"); w.integer(*b.sourceColumn);
    }
    w.key("sourceRow"); w.integer(b.sourceRow);
    w.key("sourceSheet"); w.string(b.sourceSheet);
    w.key("unit"); w.string(b.unit);
    w.endObject();
}

void write(Writer &w, const LeftOutRows &r)
{
    w.beginObject();
    if (!r.otherSheet.isEmpty()) {
        w.key("otherSheet"); w.string(r.otherSheet);
    }
    w.key("reason"); w.enumeration(r.reason);
    w.key("rows"); w.integer(r.rows);
    w.endObject();
}

void write(Writer &w, const SkippedSheet &s)
{
    w.beginObject();
    if (!s.detail.isEmpty()) {
        w.key("detail"); w.string(s.detail);
    }
    w.key("name"); w.string(s.name);
    // A count of zero is left out here, unlike the optional counts of HealthDataSheet, where a
    // zero that is set is written.
    if (s.otherDates > 0) {
        w.key("otherDates"); w.integer(s.otherDates);
    }
    w.key("reason"); w.enumeration(s.reason);
    w.endObject();
}

void write(Writer &w, const HealthDataSheet &s)
{
    w.beginObject();
    w.key("biomarkers"); writeList(w, s.biomarkers);
    w.key("byteCount"); w.integer(s.byteCount);
    if (s.contentFingerprint) {
        w.key("contentFingerprint"); w.string(*s.contentFingerprint);
    }
    w.key("encryptedPath"); w.string(s.encryptedPath);
    w.key("fileName"); w.string(s.fileName);
    // Present and zero differs from absent: 0 is written as a number, and the key is missing only
    // when no count is set.
    if (s.foundValueCount) {
        w.key("foundValueCount"); w.integer(*s.foundValueCount);
    }
    w.key("id"); w.string(uuidText(s.id));
    w.key("importedAt"); w.date(s.importedAt);
    w.key("isReviewed"); w.boolean(s.isReviewed);
    w.key("kind"); w.enumeration(s.kind);
    if (!s.leftOutRows.isEmpty()) {
        w.key("leftOutRows"); writeList(w, s.leftOutRows);
    }
    if (s.readRowCount) {
        w.key("readRowCount"); w.integer(*s.readRowCount);
    }
    if (s.reviewedAt) {
        w.key("reviewedAt"); w.date(*s.reviewedAt);
    }
    if (!s.skippedSheets.isEmpty()) {
        w.key("skippedSheets"); writeList(w, s.skippedSheets);
    }
    if (s.tableRowCount) {
        w.key("tableRowCount"); w.integer(*s.tableRowCount);
    }
    w.endObject();
}

void write(Writer &w, const ManualMeasurement &m)
{
    w.beginObject();
    w.key("createdAt"); w.date(m.createdAt);
    w.key("id"); w.string(uuidText(m.id));
    w.key("kind"); w.enumeration(m.kind);
    w.key("name"); w.string(m.name);
    w.key("note"); w.string(m.note);
    w.key("observedAt"); w.date(m.observedAt);
    // A second value of 0 is written as well, since only its presence is tested.
    if (m.secondaryValue) {
        w.key("secondaryValue"); w.number(*m.secondaryValue, "secondaryValue");
    }
    w.key("unit"); w.string(m.unit);
    w.key("value"); w.number(m.value, "value");
    w.endObject();
}

} // namespace

// Returns the complete text or throws EncodingError. The buffer is local, so a failure hands no
// partial document to the caller.
QByteArray writeLibrary(const OrvuState &state)
{
    // Room for a typical large library without growing the buffer many times.
    Writer w(qsizetype(1) << 20);
    // A set has no order; sorting keeps equal libraries byte-for-byte equal.
    QStringList ids(state.completedActionIDs.begin(), state.completedActionIDs.end());
    // QString compares by code unit and not by locale, so the order is the same whatever the
    // system's language.
    std::sort(ids.begin(), ids.end());
    w.beginObject();
    w.key("completedActionDates");
    w.beginObject();
    for (auto it = state.completedActionDates.constBegin(); it != state.completedActionDates.constEnd(); ++it) {
        // Completion keys are outside text: escaped like any string.
        w.key(it.key());
        // One invalid completion date is enough to make the whole call throw.
        w.date(it.value());
    }
    w.endObject();
    w.key("completedActionIDs"); w.stringArray(ids);
    w.key("dataSheets"); writeList(w, state.dataSheets);
    w.key("measurements"); writeList(w, state.measurements);
    w.key("profileName"); w.string(state.profileName);
    w.key("reports"); writeList(w, state.reports);
    w.endObject();
    return w.take();
}

} // namespace orvu::json
