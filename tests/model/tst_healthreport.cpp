/*
 * Checks how a health report is read from JSON, written back, and kept consistent when a provider
 * delivers a new analysis. Most JSON rows patch one small valid object, so a row states just what
 * differs. An older form with a single "analysis" and the current "analyses" array must load into
 * the same structure, and saving always produces the current form. Bad input must raise
 * json::DecodingError with the path of the key at fault. The later tests build reports in memory
 * and follow the selected provider and the verified marks through setAnalysis(),
 * selectedAnalysis() and isReviewed().
 */
#include "RecordSamples.h"

#include "model/HealthReport.h"
#include "model/Json.h"

#include <QJsonArray>
#include <QTest>

#include <functional>

using namespace orvu;

namespace {

using Patch = std::function<void(QJsonObject &)>;

// The text passed in is "OpenAI API" for every caller, even when entry() files the result under
// claude or gemini. The rows therefore also show that an entry's provider comes from its own key
// and not from the analysis. The glucose text tells one analysis from another.
QJsonObject analysisObject(const QString &glucose)
{
    return samples::analysis(QStringLiteral("OpenAI API"), glucose).toJson();
}

// The provider text goes in unchecked, which lets the failure rows store a name that the reader
// has to refuse.
QJsonObject entry(const char *provider, const QString &glucose)
{
    return QJsonObject{{QStringLiteral("provider"), QString::fromLatin1(provider)},
                       {QStringLiteral("analysis"), analysisObject(glucose)}};
}

// A report with only the keys every form has.
QJsonObject baseReport()
{
    // Seven keys and nothing optional: no analysis in either form, no selection, no source kind.
    // The key counts in the tests below build on this number, so a key added here changes them
    // too.
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")},
        {QStringLiteral("fileName"), QStringLiteral("bloods.pdf")},
        {QStringLiteral("importedAt"), QStringLiteral("2026-01-20T09:00:00Z")},
        {QStringLiteral("pageCount"), 3},
        {QStringLiteral("byteCount"), 182044},
        {QStringLiteral("encryptedPath"), QStringLiteral("/vault/6F9619FF.orvuvault")},
        {QStringLiteral("status"), QStringLiteral("analyzed")},
    };
}

// Keeps the order of the list, so comparing the joined text checks the position of the entries as
// well as their providers.
QString providerList(const QList<ProviderAnalysis> &analyses)
{
    QStringList names;
    for (const ProviderAnalysis &e : analyses)
        names << rawValue(e.provider);
    return names.join(QLatin1Char(','));
}

// QSet has no fixed order, so the names are collected in the order of allCases. Expected texts in
// the rows have to follow that order, not the order in the JSON.
QString providerSet(const QSet<AIProvider> &set)
{
    QStringList names;
    for (AIProvider p : allCases<AIProvider>()) {
        if (set.contains(p))
            names << rawValue(p);
    }
    return names.join(QLatin1Char(','));
}

// Sets the list directly and not through setAnalysis(), so no provider is selected or verified
// yet. Tests that need either must set it themselves.
HealthReport reportWith(const QList<ProviderAnalysis> &analyses)
{
    HealthReport r = HealthReport::fromJson(baseReport());
    r.analyses = analyses;
    return r;
}

} // namespace

// QTest keeps column values as metatypes, and a std::function is not one by itself. The
// declaration has to stand at global scope, outside the unnamed namespace, and before the first
// column of this type.
Q_DECLARE_METATYPE(Patch)

class HealthReportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Which analyses, selection and verification each stored form loads as.
    void decodeForms_data()
    {
        QTest::addColumn<Patch>("patch");
        // Provider raw values joined by commas; an empty text in these three columns means none.
        QTest::addColumn<QString>("analyses");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("verified");

        // The older form has one flag for its one analysis. When true, it becomes a verified mark
        // for that provider, which is also selected.
        QTest::newRow("legacy, verified") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analysis"), analysisObject(QStringLiteral("6.1")));
            o.insert(QStringLiteral("analysisVerified"), true);
        }) << "openai" << "openai" << "openai";
        QTest::newRow("legacy, not verified") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analysis"), analysisObject(QStringLiteral("6.1")));
            o.insert(QStringLiteral("analysisVerified"), false);
        }) << "openai" << "openai" << "";
        QTest::newRow("legacy, verified flag missing") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analysis"), analysisObject(QStringLiteral("6.1")));
        }) << "openai" << "openai" << "";
        // A null flag counts like a missing one: not verified. A value of another type is an
        // error, as the failure rows show.
        QTest::newRow("legacy, verified flag null") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analysis"), analysisObject(QStringLiteral("6.1")));
            o.insert(QStringLiteral("analysisVerified"), QJsonValue::Null);
        }) << "openai" << "openai" << "";
        // Without an "analyses" key the older form is read, and the selection and marks of the
        // current form are not looked at, so gemini must not appear.
        QTest::newRow("legacy ignores current selection keys") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analysis"), analysisObject(QStringLiteral("6.1")));
            o.insert(QStringLiteral("analysisVerified"), true);
            o.insert(QStringLiteral("selectedProvider"), QStringLiteral("gemini"));
            o.insert(QStringLiteral("verifiedProviders"), QJsonArray{QStringLiteral("gemini")});
        }) << "openai" << "openai" << "openai";
        // Null counts as absent when the form is chosen; otherwise the older analysis next to it
        // would be lost.
        QTest::newRow("null analyses falls back to legacy") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analyses"), QJsonValue::Null);
            o.insert(QStringLiteral("analysis"), analysisObject(QStringLiteral("6.1")));
        }) << "openai" << "openai" << "";
        // With no analysis in either form, neither a stored selection nor a true flag has anything
        // to refer to, and both are dropped.
        QTest::newRow("never analysed, stray selection ignored") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("selectedProvider"), QStringLiteral("gemini"));
            o.insert(QStringLiteral("analysisVerified"), true);
        }) << "" << "" << "";
        // Both older keys are malformed and would raise an error if they were read. Once
        // "analyses" is an array they must not even be decoded.
        QTest::newRow("current form wins over legacy keys") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analyses"), QJsonArray{entry("claude", QStringLiteral("5.0"))});
            o.insert(QStringLiteral("analysis"), QJsonObject{{QStringLiteral("broken"), true}});
            o.insert(QStringLiteral("analysisVerified"), QStringLiteral("not even a flag"));
        }) << "claude" << "claude" << "";
        // The first entry's provider is stored in selectedProvider while loading, so it is more
        // than a fallback at display time and is written with the next save.
        QTest::newRow("first entry selected when none stored") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analyses"), QJsonArray{entry("claude", QStringLiteral("5.0")),
                                                            entry("openai", QStringLiteral("5.1"))});
        }) << "claude,openai" << "claude" << "";
        QTest::newRow("null selection takes first entry") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analyses"), QJsonArray{entry("gemini", QStringLiteral("5.0"))});
            o.insert(QStringLiteral("selectedProvider"), QJsonValue::Null);
            o.insert(QStringLiteral("verifiedProviders"), QJsonValue::Null);
        }) << "gemini" << "gemini" << "";
        QTest::newRow("stored selection and verification") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analyses"), QJsonArray{entry("claude", QStringLiteral("5.0")),
                                                            entry("lm_studio", QStringLiteral("5.1"))});
            o.insert(QStringLiteral("selectedProvider"), QStringLiteral("lm_studio"));
            // claude appears twice and after lm_studio; the set keeps it once, and the expected
            // text has it first because of the order used by providerSet().
            o.insert(QStringLiteral("verifiedProviders"),
                     QJsonArray{QStringLiteral("lm_studio"), QStringLiteral("claude"), QStringLiteral("claude")});
        }) << "claude,lm_studio" << "lm_studio" << "claude,lm_studio";
        // The stored choice is respected although gemini has no entry. It is not replaced by
        // claude, so the report then shows no analysis.
        QTest::newRow("selection without an entry is kept") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analyses"), QJsonArray{entry("claude", QStringLiteral("5.0"))});
            o.insert(QStringLiteral("selectedProvider"), QStringLiteral("gemini"));
        }) << "claude" << "gemini" << "";
        QTest::newRow("empty analyses") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analyses"), QJsonArray{});
        }) << "" << "" << "";
    }

    void decodeForms()
    {
        QFETCH(Patch, patch);
        QFETCH(QString, analyses);
        QFETCH(QString, selected);
        QFETCH(QString, verified);

        QJsonObject object = baseReport();
        patch(object);
        const HealthReport report = HealthReport::fromJson(object);
        QCOMPARE(providerList(report.analyses), analyses);
        QCOMPARE(report.selectedProvider ? rawValue(*report.selectedProvider) : QString(), selected);
        QCOMPARE(providerSet(report.verifiedProviders), verified);

        // The next save writes the current form only, and reads back the same report.
        const QJsonObject written = report.toJson();
        QVERIFY(!written.contains(QStringLiteral("analysis")));
        QVERIFY(!written.contains(QStringLiteral("analysisVerified")));
        QVERIFY(written.value(QStringLiteral("analyses")).isArray());
        QVERIFY(written.value(QStringLiteral("verifiedProviders")).isArray());
        // Reading back what was just written must change nothing, including the selection and
        // marks that were derived from an older form.
        QCOMPARE(HealthReport::fromJson(written), report);
    }

    void legacyAnalysisIsKeptWhole()
    {
        // The table above compares only providers. This test compares the full analysis that comes
        // out of the older form.
        QJsonObject object = baseReport();
        object.insert(QStringLiteral("analysis"), analysisObject(QStringLiteral("7.3")));
        const HealthReport report = HealthReport::fromJson(object);
        const auto shown = report.selectedAnalysis();
        // A failed QVERIFY returns from the method, so the dereference below cannot meet an empty
        // optional.
        QVERIFY(shown);
        // The expected analysis is built anew, so samples::analysis() has to give equal results
        // for equal arguments.
        QCOMPARE(*shown, samples::analysis(QStringLiteral("OpenAI API"), QStringLiteral("7.3")));
    }

    void optionalKeys_data()
    {
        QTest::addColumn<QJsonValue>("value");
        // An undefined value stands for a key that is left out: the test skips the insertion for
        // this row.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    }

    // Absent and null optional keys give none (sourceKind gives pdf) and are left out on write.
    void optionalKeys()
    {
        QFETCH(QJsonValue, value);
        QJsonObject object = baseReport();
        const QStringList keys = {QStringLiteral("contentFingerprint"), QStringLiteral("sourceKind"),
                                  QStringLiteral("localScan"), QStringLiteral("localScanError"),
                                  QStringLiteral("errorMessage"), QStringLiteral("selectedProvider")};
        if (!value.isUndefined()) {
            for (const QString &key : keys)
                object.insert(key, value);
        }
        const HealthReport report = HealthReport::fromJson(object);
        QCOMPARE(report.sourceKind, HealthReportSourceKind::pdf);
        QVERIFY(!report.contentFingerprint && !report.localScan && !report.localScanError
                && !report.errorMessage && !report.selectedProvider);

        const QJsonObject written = report.toJson();
        // The seven keys of baseReport() plus sourceKind, analyses and verifiedProviders, which
        // are written even when they hold the default or are empty.
        QCOMPARE(written.keys().size(), 10);
        // sourceKind is the exception among these keys: it was absent or null on reading, but its
        // default is written out as "pdf".
        for (const QString &key : keys) {
            if (key != QLatin1String("sourceKind"))
                QVERIFY2(!written.contains(key), qPrintable(key));
        }
        QCOMPARE(written.value(QStringLiteral("sourceKind")).toString(), QStringLiteral("pdf"));
    }

    void decodeFailures_data()
    {
        QTest::addColumn<Patch>("patch");
        // The path expected from the error: names joined by dots, with list positions from 0 in
        // brackets. Each row should break one thing, because the error names a single key.
        QTest::addColumn<QString>("key");

        QTest::newRow("status missing") << Patch([](QJsonObject &o) { o.remove(QStringLiteral("status")); })
                                        << "status";
        QTest::newRow("status capitalised") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("status"), QStringLiteral("Ready"));
        }) << "status";
        // Raw values match by exact case: "pdf" is the written form, and "PDF" is refused, not
        // folded.
        QTest::newRow("source kind in capitals") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("sourceKind"), QStringLiteral("PDF"));
        }) << "sourceKind";
        QTest::newRow("id missing") << Patch([](QJsonObject &o) { o.remove(QStringLiteral("id")); }) << "id";
        QTest::newRow("id not a uuid") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("id"), QStringLiteral("report-1"));
        }) << "id";
        // Null is an error for a required key, while for an optional one it means none.
        QTest::newRow("file name null") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("fileName"), QJsonValue::Null);
        }) << "fileName";
        // A fractional count is refused; it is neither rounded nor cut to 1.
        QTest::newRow("page count fractional") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("pageCount"), 1.5);
        }) << "pageCount";
        QTest::newRow("import date not a date") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("importedAt"), QStringLiteral("yesterday"));
        }) << "importedAt";
        // An optional key may be absent or null, but a value of the wrong type is still an error
        // and is not treated as none.
        QTest::newRow("fingerprint not text") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("contentFingerprint"), 42);
        }) << "contentFingerprint";
        // The older analysis is decoded in full, and the path has to lead into it, so the outer
        // key comes first: analysis.limitations.
        QTest::newRow("malformed legacy analysis") << Patch([](QJsonObject &o) {
            QJsonObject a = analysisObject(QStringLiteral("6.1"));
            a.remove(QStringLiteral("limitations"));
            o.insert(QStringLiteral("analysis"), a);
        }) << "analysis.limitations";
        // The flag is checked because the older form is the one being read here. The same kind of
        // value goes unnoticed when "analyses" is present.
        QTest::newRow("legacy verified flag not a flag") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analysis"), analysisObject(QStringLiteral("6.1")));
            o.insert(QStringLiteral("analysisVerified"), QStringLiteral("yes"));
        }) << "analysisVerified";
        QTest::newRow("analyses not an array") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analyses"), QStringLiteral("none"));
        }) << "analyses";
        // The first entry is good, so the error must point to index 1. It also shows that one bad
        // entry fails the whole report and is not skipped.
        QTest::newRow("entry with a display name as provider") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analyses"), QJsonArray{entry("claude", QStringLiteral("5.0")),
                                                            entry("llama.cpp", QStringLiteral("5.1"))});
        }) << "analyses[1].provider";
        // The empty array is needed: without it the report counts as never analysed, the selection
        // is ignored and nothing would be raised.
        QTest::newRow("unknown selected provider") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analyses"), QJsonArray{});
            o.insert(QStringLiteral("selectedProvider"), QStringLiteral("OpenAI"));
        }) << "selectedProvider";
        // As with the entries, an unknown name is not dropped from the list. The known "openai"
        // before it makes the index 1.
        QTest::newRow("unknown verified provider") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("analyses"), QJsonArray{});
            o.insert(QStringLiteral("verifiedProviders"), QJsonArray{QStringLiteral("openai"), QStringLiteral("gpt")});
        }) << "verifiedProviders[1]";
        // The other keys of the scan are filled in so that the missing markers are what the error
        // names.
        QTest::newRow("local scan without markers") << Patch([](QJsonObject &o) {
            o.insert(QStringLiteral("localScan"),
                     QJsonObject{{QStringLiteral("scannedAt"), QStringLiteral("2026-01-20T09:00:00Z")},
                                 {QStringLiteral("reportDateText"), QString()},
                                 {QStringLiteral("usedOCRPages"), QJsonArray{}},
                                 {QStringLiteral("truncated"), false},
                                 {QStringLiteral("extractedText"), QString()}});
        }) << "localScan.markers";
    }

    void decodeFailures()
    {
        QFETCH(Patch, patch);
        QFETCH(QString, key);
        QJsonObject object = baseReport();
        patch(object);
        // QFAIL is reached only if the malformed object was read without an error. Another type of
        // exception would not be caught here and would not count as a pass.
        try {
            HealthReport::fromJson(object);
            QFAIL("a malformed report was read");
        } catch (const json::DecodingError &error) {
            // The path must match exactly, and the readable message must contain it too.
            QCOMPARE(error.key(), key);
            QVERIFY(error.message().contains(key));
        }
    }

    void encodeWritesEveryPresentField()
    {
        HealthReport report = reportWith({});
        report.contentFingerprint = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
        report.sourceKind = HealthReportSourceKind::markdown;
        // setAnalysis() also selects gemini and would remove its verified mark, so the marks have
        // to be assigned after this call.
        report.setAnalysis(samples::analysis(QStringLiteral("Gemini"), QStringLiteral("5.5")), AIProvider::gemini);
        // ollama has no entry in this report; its mark must still be written and read back.
        report.verifiedProviders = {AIProvider::gemini, AIProvider::ollama};
        report.localScan = LocalOCRScan{};
        report.localScan->scannedAt = json::parseDate(QStringLiteral("2026-01-21T10:00:00Z"));
        // Present but empty. Whether the key is written depends on the optional holding a value,
        // not on the text having content.
        report.localScanError = QString();
        report.errorMessage = QStringLiteral("Claude: The request timed out.");

        const QJsonObject written = report.toJson();
        // The ten keys that are always written plus contentFingerprint, selectedProvider,
        // localScan, localScanError and errorMessage.
        QCOMPARE(written.keys().size(), 15);
        // The id is written in capitals and without braces, just as it was read.
        QCOMPARE(written.value(QStringLiteral("id")).toString(), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
        QCOMPARE(written.value(QStringLiteral("selectedProvider")).toString(), QStringLiteral("gemini"));
        // toString() gives an empty text for a missing key too, so it is the count of 15 above
        // that shows the key is there.
        QCOMPARE(written.value(QStringLiteral("localScanError")).toString(), QString());
        // The marks come from a set, so their order in the array is not fixed; size and membership
        // are checked instead.
        const QJsonArray verified = written.value(QStringLiteral("verifiedProviders")).toArray();
        QCOMPARE(verified.size(), 2);
        QVERIFY(verified.contains(QStringLiteral("gemini")) && verified.contains(QStringLiteral("ollama")));
        QCOMPARE(HealthReport::fromJson(written), report);
    }

    void setAnalysisReplacesInPlace()
    {
        const MedicalAnalysis first = samples::analysis(QStringLiteral("Claude API"), QStringLiteral("5.0"));
        const MedicalAnalysis second = samples::analysis(QStringLiteral("OpenAI API"), QStringLiteral("5.1"));
        const MedicalAnalysis newer = samples::analysis(QStringLiteral("Claude API"), QStringLiteral("6.0"));
        // Claude stands first but OpenAI is selected, so the test can tell replacing an entry from
        // moving it and can see the selection change.
        HealthReport report = reportWith({{AIProvider::claude, first}, {AIProvider::openAI, second}});
        report.selectedProvider = AIProvider::openAI;
        report.verifiedProviders = {AIProvider::claude, AIProvider::openAI};
        report.status = ReportStatus::failed;
        report.errorMessage = QStringLiteral("OpenAI: failed");

        // claude already has an entry, so its analysis is overwritten at the same position.
        // Providers must stay unique in the list, and the other entry keeps its place.
        report.setAnalysis(newer, AIProvider::claude);
        QCOMPARE(providerList(report.analyses), QStringLiteral("claude,openai"));
        QCOMPARE(report.analyses.first().analysis, newer);
        QCOMPARE(report.selectedProvider, std::optional(AIProvider::claude));
        // claude loses its mark because the mark was given to the analysis just replaced. The mark
        // for openAI stays, since its analysis did not change.
        QCOMPARE(report.verifiedProviders, QSet<AIProvider>{AIProvider::openAI});
        QCOMPARE(report.selectedAnalysis(), std::optional(newer));
        // claude is now shown and has no mark; the mark left on openAI does not make the report
        // reviewed.
        QVERIFY(!report.isReviewed());
        // Status and error text belong to the caller.
        QCOMPARE(report.status, ReportStatus::failed);
        QCOMPARE(report.errorMessage, std::optional(QStringLiteral("OpenAI: failed")));
    }

    void setAnalysisAppendsNewProvider()
    {
        const MedicalAnalysis first = samples::analysis(QStringLiteral("Claude API"), QStringLiteral("5.0"));
        const MedicalAnalysis local = samples::analysis(QStringLiteral("Ollama local"), QStringLiteral("5.2"));
        HealthReport report = reportWith({{AIProvider::claude, first}});
        report.verifiedProviders = {AIProvider::claude};

        // ollama has no entry yet, so its analysis goes to the end of the list and becomes the
        // selected one. claude keeps its mark because its own analysis is untouched.
        report.setAnalysis(local, AIProvider::ollama);
        QCOMPARE(providerList(report.analyses), QStringLiteral("claude,ollama"));
        QCOMPARE(report.selectedProvider, std::optional(AIProvider::ollama));
        QCOMPARE(report.verifiedProviders, QSet<AIProvider>{AIProvider::claude});
        QCOMPARE(report.analysis(AIProvider::ollama), std::optional(local));
        QCOMPARE(report.analysis(AIProvider::claude), std::optional(first));
        // A provider without an entry gives none; there is no fallback to the selected or the
        // first analysis.
        QCOMPARE(report.analysis(AIProvider::gemini), std::nullopt);
    }

    void shownAnalysis_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("verified");
        QTest::addColumn<QString>("shownGlucose");
        QTest::addColumn<bool>("reviewed");

        // Entries: claude (5.0), openai (5.1).
        QTest::newRow("selected provider") << "openai" << "openai" << "5.1" << true;
        // Being reviewed depends on the shown provider alone: the mark on claude does not count
        // while openai is shown.
        QTest::newRow("selected, other verified") << "openai" << "claude" << "5.1" << false;
        // With nothing selected the first entry stands in, both for the analysis shown and for the
        // mark that is looked up.
        QTest::newRow("no selection takes first entry") << "" << "claude" << "5.0" << true;
        // isReviewed() goes by the provider and does not ask whether it has an analysis: gemini is
        // selected and marked, so the result is true with nothing to show.
        QTest::newRow("selection without entry shows none") << "gemini" << "gemini" << "" << true;
    }

    void shownAnalysis()
    {
        QFETCH(QString, selected);
        QFETCH(QString, verified);
        QFETCH(QString, shownGlucose);
        QFETCH(bool, reviewed);

        HealthReport report = reportWith({{AIProvider::claude, samples::analysis(QStringLiteral("Claude API"), QStringLiteral("5.0"))},
                                          {AIProvider::openAI, samples::analysis(QStringLiteral("OpenAI API"), QStringLiteral("5.1"))}});
        // An empty text is no raw value, so fromRawValue gives none and the report is left without
        // a selection.
        report.selectedProvider = fromRawValue<AIProvider>(selected);
        // Dereferenced without a check, so the verified column must hold a valid raw value in
        // every row.
        report.verifiedProviders = {*fromRawValue<AIProvider>(verified)};
        const auto shown = report.selectedAnalysis();
        // The text of the first marker identifies the entry: 5.0 is claude, 5.1 is openai. An
        // empty text stands for no analysis.
        QCOMPARE(shown ? shown->markers.first().resultText : QString(), shownGlucose);
        QCOMPARE(report.isReviewed(), reviewed);
    }

    void nothingShownWithoutAnalyses()
    {
        HealthReport report = reportWith({});
        // A mark without any analysis or selection: there is no provider to show, so the mark has
        // nothing to apply to. In the gemini row above a selection exists, which makes the
        // difference.
        report.verifiedProviders = {AIProvider::openAI};
        QCOMPARE(report.shownProvider(), std::nullopt);
        QCOMPARE(report.selectedAnalysis(), std::nullopt);
        QVERIFY(!report.isReviewed());
    }

    void sourceSummary_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<QString>("expected");
        // The singular is used for exactly 1; zero takes the plural, as the third row shows. The
        // qint64 casts are needed because QTest requires the cell to have the exact type of its
        // column.
        QTest::newRow("one page") << "pdf" << qint64(1) << "1 page";
        QTest::newRow("twelve pages") << "pdf" << qint64(12) << "12 pages";
        QTest::newRow("no pages") << "pdf" << qint64(0) << "0 pages";
        // The page count is used for pdf alone; three pages must leave no trace in the text for an
        // image.
        QTest::newRow("image ignores count") << "image" << qint64(3) << "medical-report image";
        QTest::newRow("markdown") << "markdown" << qint64(1) << "Markdown report";
        QTest::newRow("text") << "text" << qint64(1) << "text report";
    }

    void sourceSummary()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, pages);
        QFETCH(QString, expected);
        HealthReport report;
        report.sourceKind = *fromRawValue<HealthReportSourceKind>(kind);
        report.pageCount = pages;
        QCOMPARE(report.sourceSummary(), expected);
    }

    void equalityComparesVerifiedAsSet()
    {
        HealthReport a = reportWith({});
        HealthReport b = a;
        // The same two providers are inserted in opposite orders, so a comparison of stored
        // sequences could fail where the sets are equal.
        a.verifiedProviders = {AIProvider::claude, AIProvider::gemini};
        b.verifiedProviders = {AIProvider::gemini, AIProvider::claude};
        QCOMPARE(a, b);
        // A difference in one plain field must be enough; without this, an equality that ignored
        // most of the report would pass, and so would the round-trip checks that rely on it.
        b.pageCount += 1;
        QVERIFY(!(a == b));
    }
};

// Runs with a QCoreApplication, so no display is needed, and in one pass under the default locale.
QTEST_GUILESS_MAIN(HealthReportTest)
#include "tst_healthreport.moc"
