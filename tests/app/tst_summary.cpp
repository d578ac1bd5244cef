// The clinician-ready summary on the sensitive clipboard, and the hand-off prompt for a
// provider's own chat.

#include "CoordinatorTest.h"
#include "Records.h"

#include "model/ProviderPages.h"

#include <QTest>

using namespace orvu;
using namespace orvu::app;
using namespace orvu::test;
using Access = AppModelTestAccess;
using namespace std::chrono_literals;

// Makes the enum known to QVariant, which is how Qt Test carries it from addColumn to QFETCH in
// the handoff and providerPages tables. The macro has to stand outside every namespace, hence the
// qualified name here above the using-style names below.
Q_DECLARE_METATYPE(orvu::AIProvider)

namespace {

// Expected word for word in each row of copyNeedsTheShownAnalysisReviewed, the row without a
// report included: the user gets the same sentence whatever the cause of the refusal.
const QString refused = QStringLiteral("Review the extracted values against the original record first.");
// The 60 seconds promised here are checked by copiedSummaryClearsAfterSixtySecondsFromTheLastCopy,
// so a new delay means changing both.
const QString copied = QStringLiteral("Clinician-ready summary copied. It clears from the clipboard after 60 seconds.");

// Five neighbouring parameters are strings, so a swapped pair still compiles; the order is name,
// result, unit, reference, flag. Members not assigned here keep the defaults of LabMarker.
LabMarker marker(const QString &name, const QString &result, const QString &unit, const QString &reference,
                 const QString &flag, qint64 page)
{
    LabMarker value;
    value.name = name;
    value.resultText = result;
    value.unit = unit;
    value.referenceText = reference;
    value.laboratoryFlag = flag;
    value.sourcePage = page;
    return value;
}

// Sets each analysis field that the expected text in summaryText prints, so the result does not
// hang on what the shared analysis() happens to contain. emptyFields starts from the same value
// and empties one part per row.
MedicalAnalysis fullAnalysis()
{
    MedicalAnalysis made = analysis();
    made.provider = QStringLiteral("OpenAI API");
    made.model = QStringLiteral("gpt-test");
    made.reportDate = QStringLiteral("2026-02-03");
    made.laboratory = QStringLiteral("Northside Lab");
    made.urgencyLevel = UrgencyLevel::professionalReview;
    made.urgencyReason = QStringLiteral("LDL above the printed range.");
    made.simpleSummary = {QStringLiteral("Most values are in range."), QStringLiteral("LDL is high.")};
    // The two markers cover both ways of printing a value. LDL has a unit with spaces around it,
    // which are kept: "4.2", a space and " mmol/L " give "4.2  mmol/L ;". Urine colour has a unit
    // of spaces alone, which is left out, so its line reads "yellow;". Its empty reference and
    // flag bring out the fallback wording.
    made.markers = {marker(QStringLiteral("LDL"), QStringLiteral("4.2"), QStringLiteral(" mmol/L "),
                           QStringLiteral("< 3.0"), QStringLiteral("H"), 2),
                    marker(QStringLiteral("Urine colour"), QStringLiteral("yellow"), QStringLiteral("  "), QString(),
                           QString(), 0)};
    made.whatRemainsUnknown = {QStringLiteral("Fasting state.")};
    made.doctorQuestions = {QStringLiteral("Should LDL be rechecked?"), QStringLiteral("Is diet enough?")};
    return made;
}

// Builds a report in a chosen review state. Nothing checks that `reviewed` or `selected` names a
// provider present in `analyses`; one refusal row depends on that freedom.
HealthReport reportWith(const QString &fileName, const QList<std::pair<AIProvider, MedicalAnalysis>> &analyses,
                        const QSet<AIProvider> &reviewed, std::optional<AIProvider> selected)
{
    HealthReport result = report(fileName);
    for (const auto &[provider, made] : analyses)
        result.setAnalysis(made, provider);
    // Assigned after the loop so that the caller's selection and reviews stand, whatever
    // setAnalysis does to them while the analyses go in.
    result.selectedProvider = selected;
    result.verifiedProviders = reviewed;
    result.status = analyses.isEmpty() ? ReportStatus::ready : ReportStatus::analyzed;
    return result;
}

// Only the reports are filled in; the rest of the state keeps its defaults. The list is taken by
// value so that callers can pass a temporary and have it moved.
OrvuState libraryOf(QList<HealthReport> reports)
{
    OrvuState state;
    state.reports = std::move(reports);
    return state;
}

} // namespace

// QObject has to be the first base because moc requires it. CoordinatorTest supplies the ports and
// the model that the helpers below reach.
class TestSummary : public QObject, CoordinatorTest
{
    Q_OBJECT

    FakeClipboard &clipboard() { return *m_ports->clipboard; }

    // Hands the library to the running model through the test access, without going through an
    // import, so a test can set up combinations of selection and review directly.
    void load(QList<HealthReport> reports)
    {
        Access::load(model(), libraryOf(std::move(reports)));
    }

    // Copies the summary of a report that shows its reviewed `made`.
    QString summaryOf(const MedicalAnalysis &made, const QString &fileName = QStringLiteral("checkup.pdf"))
    {
        // All three conditions of a copy are met for the same provider: it has an analysis, the
        // analysis is reviewed, and it is the one selected.
        load({reportWith(fileName, {{AIProvider::openAI, made}}, {AIProvider::openAI}, AIProvider::openAI)});
        model().copyClinicianSummary();
        // If nothing was copied this is an empty string, so the caller's comparison fails with a
        // readable message instead of reading an empty optional.
        return clipboard().text().value_or(QString());
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row
    // inherits a clipboard text, a toast or an elapsed time. A failed QVERIFY returns at once, and
    // the model is then not started on ports that did not open.
    void init()
    {
        QVERIFY(openPorts());
        startModel();
    }

    // Also runs when a check in the test has failed and returned early, so the ports are closed on
    // that path too.
    void cleanup()
    {
        closePorts();
    }

    // --- the summary text ---------------------------------------------------------------------------

    void summaryText()
    {
        // The adjacent literals join into one string, and the comparison is exact: section order,
        // blank lines, the spaces around the unit and the lack of a final line break are all fixed
        // by it. A page number of 0 is printed as it is, not replaced by a phrase.
        const QString expected = QStringLiteral(
            "ORVU CLINICIAN-READY SUMMARY\n"
            "Source: checkup.pdf\n"
            "Report date: 2026-02-03\n"
            "Laboratory: Northside Lab\n"
            "Urgency label: Professional review\n"
            "Urgency basis: LDL above the printed range.\n"
            "\n"
            "PLAIN-LANGUAGE SUMMARY\n"
            "- Most values are in range.\n"
            "- LDL is high.\n"
            "\n"
            "USER-VERIFIED EXTRACTED VALUES\n"
            "- LDL: 4.2  mmol/L ; reference: < 3.0; laboratory flag: H; page 2\n"
            "- Urine colour: yellow; reference: reference not stated; laboratory flag: no printed flag; page 0\n"
            "\n"
            "WHAT REMAINS UNKNOWN\n"
            "- Fasting state.\n"
            "\n"
            "QUESTIONS FOR A CLINICIAN\n"
            "- Should LDL be rechecked?\n"
            "- Is diet enough?\n"
            "\n"
            "Generated with OpenAI API / gpt-test. Educational decision support only; not a diagnosis or "
            "treatment instruction.");
        QCOMPARE(summaryOf(fullAnalysis()), expected);
        // The text alone would not show this: the copy must also carry the sensitive mark, unlike
        // the hand-off prompt further down.
        QVERIFY(clipboard().holdsSensitiveText());
        QCOMPARE(model().toastText(), copied);
    }

    // The expected parts reach into the neighbouring lines, so they pin the blank lines as well as
    // the words. An empty section keeps its heading: heading and line break, an empty body and its
    // line break, then the separating blank line, which makes three line breaks in a row.
    void emptyFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expectedPart");
        QTest::newRow("report date and laboratory")
            << "dateAndLab" << QStringLiteral("\nReport date: Not clearly stated\nLaboratory: Not clearly stated\n");
        QTest::newRow("urgency basis stays empty") << "reason" << QStringLiteral("\nUrgency basis: \n\nPLAIN-LANGUAGE");
        QTest::newRow("no questions")
            << "questions" << QStringLiteral("\nQUESTIONS FOR A CLINICIAN\n\n\nGenerated with ");
        QTest::newRow("no markers")
            << "markers" << QStringLiteral("\nUSER-VERIFIED EXTRACTED VALUES\n\n\nWHAT REMAINS UNKNOWN\n");
        // The date is a single space, so the label's own space and the value's make two before the
        // line break.
        QTest::newRow("nothing unknown, blank-looking date kept")
            << "unknown" << QStringLiteral("Report date:  \n");
    }

    void emptyFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, expectedPart);
        MedicalAnalysis made = fullAnalysis();
        // These names have to match the first column of the data rows. A name that matches no
        // branch leaves the analysis full, and the row then fails because its expected part is
        // missing.
        if (field == "dateAndLab") {
            made.reportDate.clear();
            made.laboratory.clear();
        } else if (field == "reason") {
            made.urgencyReason.clear();
        } else if (field == "questions") {
            made.doctorQuestions.clear();
        } else if (field == "markers") {
            made.markers.clear();
        } else if (field == "unknown") {
            made.whatRemainsUnknown.clear();
            made.reportDate = QStringLiteral(" "); // not trimmed: only an empty date is "not stated"
        }
        const QString text = summaryOf(made);
        QVERIFY2(text.contains(expectedPart), qPrintable(text));
        // The closing notice has to survive whatever part is empty, and nothing may follow it.
        QVERIFY(text.endsWith(QStringLiteral("not a diagnosis or treatment instruction.")));
        // A row carries one expected part, and this one uses it for the date, so its empty section
        // is checked here.
        if (field == "unknown")
            QVERIFY(text.contains(QStringLiteral("\nWHAT REMAINS UNKNOWN\n\n\nQUESTIONS FOR A CLINICIAN\n")));
    }

    // --- copying -------------------------------------------------------------------------------------

    void copyNeedsTheShownAnalysisReviewed_data()
    {
        QTest::addColumn<QList<HealthReport>>("reports");
        const MedicalAnalysis made = fullAnalysis();
        QTest::newRow("no report") << QList<HealthReport>();
        QTest::newRow("no selected provider")
            << QList<HealthReport>{reportWith("a.pdf", {{AIProvider::openAI, made}}, {AIProvider::openAI}, std::nullopt)};
        QTest::newRow("selected provider not reviewed")
            << QList<HealthReport>{reportWith("a.pdf", {{AIProvider::openAI, made}}, {}, AIProvider::openAI)};
        // A review counts for one provider only: Claude's does not open the way for the OpenAI
        // analysis that is on show, even though both hold the same values.
        QTest::newRow("only another provider reviewed")
            << QList<HealthReport>{reportWith("a.pdf", {{AIProvider::openAI, made}, {AIProvider::claude, made}},
                                              {AIProvider::claude}, AIProvider::openAI)};
        // Gemini is selected and marked as reviewed but has no analysis, so the review mark alone
        // is not enough to allow a copy.
        QTest::newRow("reviewed provider without its analysis")
            << QList<HealthReport>{reportWith("a.pdf", {{AIProvider::openAI, made}}, {AIProvider::gemini},
                                              AIProvider::gemini)};
    }

    void copyNeedsTheShownAnalysisReviewed()
    {
        QFETCH(QList<HealthReport>, reports);
        clipboard().copyFromElsewhere(QStringLiteral("user's own text"));
        // Read after the foreign copy, so that one is not counted. The count would also reveal a
        // write that put the same text back, which comparing the text cannot.
        const qint64 before = clipboard().changeCount();
        load(reports);
        model().copyClinicianSummary();
        QCOMPARE(model().toastText(), refused);
        QCOMPARE(clipboard().text(), QStringLiteral("user's own text"));
        QCOMPARE(clipboard().changeCount(), before);
    }

    // The copy follows the report of the report page and the analysis it shows.
    void copyFollowsTheSelectedReportAndItsShownProvider()
    {
        // The two analyses differ only in the provider's name, so the closing line of the summary
        // tells which one was copied.
        MedicalAnalysis byClaude = fullAnalysis();
        byClaude.provider = QStringLiteral("Anthropic Claude API");
        HealthReport first = reportWith("first.pdf", {{AIProvider::openAI, fullAnalysis()}}, {AIProvider::openAI},
                                        AIProvider::openAI);
        // Both analyses of this report are reviewed, which leaves the selected provider as the
        // only thing that decides between them.
        HealthReport second = reportWith("second.pdf", {{AIProvider::openAI, fullAnalysis()}, {AIProvider::claude, byClaude}},
                                         {AIProvider::openAI, AIProvider::claude}, AIProvider::claude);
        load({first, second});
        // Selecting the second report rules out a copy that simply takes the first of the list.
        // The ID goes in as bare text; QUuid::toString would add braces by default.
        model().setSelectedReportID(second.id.toString(QUuid::WithoutBraces));
        model().copyClinicianSummary();
        const QString text = clipboard().text().value_or(QString());
        QVERIFY(text.contains(QStringLiteral("\nSource: second.pdf\n")));
        QVERIFY(text.contains(QStringLiteral("Generated with Anthropic Claude API / ")));
    }

    // The copies are made at 0 s and 40 s. At 99 s the text is still there, although the first
    // copy's 60 s ran out during that step; at 100 s, 60 s after the second copy, it is gone.
    void copiedSummaryClearsAfterSixtySecondsFromTheLastCopy()
    {
        load({reportWith("a.pdf", {{AIProvider::openAI, fullAnalysis()}}, {AIProvider::openAI}, AIProvider::openAI)});
        model().copyClinicianSummary();
        m_ports->clock->advance(40s);
        model().copyClinicianSummary();
        m_ports->clock->advance(59s);
        QVERIFY(clipboard().holdsSensitiveText());
        m_ports->clock->advance(1s);
        QCOMPARE(clipboard().text(), std::nullopt);
    }

    // --- account hand-off ---------------------------------------------------------------------------

    void handoff_data()
    {
        // The hosted providers have their addresses written out, so a change in the catalogue
        // shows up here. The local runtimes read theirs from the catalogue, so those rows check
        // which page is chosen.
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QUrl>("page");
        QTest::addColumn<QString>("account");
        QTest::newRow("OpenAI") << AIProvider::openAI << QUrl("https://chatgpt.com/") << "ChatGPT";
        QTest::newRow("Claude") << AIProvider::claude << QUrl("https://claude.ai/") << "Claude";
        QTest::newRow("Gemini") << AIProvider::gemini << QUrl("https://gemini.google.com/") << "Gemini";
        // A local runtime opens the page documenting its server.
        QTest::newRow("Ollama") << AIProvider::ollama << provider::consoleURL(AIProvider::ollama) << "Ollama";
        QTest::newRow("llama.cpp") << AIProvider::llamaCpp << provider::consoleURL(AIProvider::llamaCpp) << "llama.cpp";
        QTest::newRow("LM Studio") << AIProvider::lmStudio << provider::consoleURL(AIProvider::lmStudio) << "LM Studio";
    }

    void handoff()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QUrl, page);
        QFETCH(QString, account);
        model().openAccountHandoff(AppModel::toView(provider));

        QCOMPARE(m_ports->urlOpener->opened, QList<QUrl>{page});
        // Needed for the rows that take their page from the catalogue: were that address empty,
        // the comparison above could still match, with an empty address on both sides.
        QVERIFY(page.isValid() && !page.host().isEmpty());
        QCOMPARE(model().toastText(), QStringLiteral("Safe prompt copied. Sign in to ") + account
                                          + QStringLiteral(", upload the record there, and paste when ready."));
        const QString prompt = clipboard().text().value_or(QString());
        // The length, counted in UTF-16 units, and the number of lines cover the prompt without
        // spelling it all out. Rewording it means updating 941, and the line numbers used below if
        // lines are added or removed.
        QCOMPARE(prompt.size(), 941);
        const QStringList lines = prompt.split(QLatin1Char('\n'));
        // QCOMPARE returns on a mismatch, so the at() calls below, up to index 11, stay within the
        // list.
        QCOMPARE(lines.size(), 12);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("I am going to upload a medical check-up record.")));
        QCOMPARE(lines.at(4), QStringLiteral("Return:"));
        QCOMPARE(lines.at(11), QStringLiteral("I will verify every extracted value against the original record. "
                                              "This is educational support, not medical care."));
        // Not marked sensitive, and it stays.
        QVERIFY(!clipboard().holdsSensitiveText());
        // Ten minutes is far beyond the 60 seconds of a summary, so a clearing timer started by
        // the hand-off would have fired by now.
        m_ports->clock->advance(10min);
        QCOMPARE(clipboard().text(), prompt);
    }

    // The views' page buttons open exactly the provider's catalogue address, and touch nothing else.
    void providerPages_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<AppModel::ProviderPage>("page");
        QTest::addColumn<QUrl>("url");
        using Page = AppModel::ProviderPage;
        QTest::newRow("OpenAI billing") << AIProvider::openAI << Page::Billing << provider::billingURL(AIProvider::openAI);
        QTest::newRow("Claude data controls") << AIProvider::claude << Page::DataControls
                                              << provider::dataControlsURL(AIProvider::claude);
        QTest::newRow("Gemini limits") << AIProvider::gemini << Page::Limits << provider::limitsURL(AIProvider::gemini);
        QTest::newRow("OpenAI usage") << AIProvider::openAI << Page::Usage << provider::usageURL(AIProvider::openAI);
        QTest::newRow("Claude console") << AIProvider::claude << Page::Console << provider::consoleURL(AIProvider::claude);
        QTest::newRow("Gemini chat") << AIProvider::gemini << Page::AccountChat
                                     << provider::accountChatURL(AIProvider::gemini);
        // A local runtime has no billing page of its own here; the request falls back to the
        // address that also serves as its console.
        QTest::newRow("a runtime's billing is its documentation")
            << AIProvider::lmStudio << Page::Billing << provider::consoleURL(AIProvider::lmStudio);
    }
    void providerPages()
    {
        QFETCH(AIProvider, provider);
        QFETCH(AppModel::ProviderPage, page);
        QFETCH(QUrl, url);
        model().openProviderPage(AppModel::toView(provider), page);
        // The list starts empty for each row, so this also proves that one request opens one page
        // and no more.
        QCOMPARE(m_ports->urlOpener->opened, QList<QUrl>{url});
        QVERIFY(url.scheme() == "https");
        // Both are optionals and must hold nothing at all; an empty string would fail these
        // checks.
        QVERIFY(!clipboard().text());
        QVERIFY(!model().toastText());
    }

    // A summary copied earlier is not cleared over the hand-off prompt, and the prompt carries
    // nothing of the workspace.
    void handoffAfterASummaryCopy()
    {
        // The file name and the LDL marker are there to be searched for in the prompt below.
        load({reportWith("private-name.pdf", {{AIProvider::openAI, fullAnalysis()}}, {AIProvider::openAI},
                         AIProvider::openAI)});
        model().copyClinicianSummary();
        m_ports->clock->advance(30s);
        model().openAccountHandoff(AppModel::Provider::OpenAI);
        const QString prompt = clipboard().text().value_or(QString());
        QVERIFY(!prompt.contains(QStringLiteral("private-name")));
        QVERIFY(!prompt.contains(QStringLiteral("LDL")));
        // The summary was copied at 0 s and the prompt at 30 s, so this step ends at 90 s and
        // passes the summary's deadline at 60 s. The prompt has to outlive it.
        m_ports->clock->advance(60s);
        QCOMPARE(clipboard().text(), prompt);
    }
};

// Starts a QCoreApplication only, so no display is needed; the clipboard is a fake.
QTEST_GUILESS_MAIN(TestSummary)
#include "tst_summary.moc"
