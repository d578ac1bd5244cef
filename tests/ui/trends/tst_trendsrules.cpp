// The rules of the report intelligence page: its layout, the local marker choice, provider order,
// the export points, the panels' texts and the question numbers.

#include "ui/trends/TrendsRules.h"

#include <QTest>

using namespace orvu;
using namespace orvu::ui::trends;

// Needed for the table columns of these types. The list is declared as well because the provider
// order test stores whole lists in a single cell.
Q_DECLARE_METATYPE(PageLayout)
Q_DECLARE_METATYPE(AIProvider)
Q_DECLARE_METATYPE(QList<AIProvider>)

namespace {

// Builds a laboratory value with or without a number. The page is fixed at 2, which the export
// test expects to find again in its points.
LabMarker marker(const QString &name, const QString &unit, bool numeric = true, double value = 5.4)
{
    LabMarker result;
    result.name = name;
    result.resultText = numeric ? QString::number(value) : QStringLiteral("positive");
    // A marker without a number holds 0 here, a value that could pass for a real result. Only
    // hasNumericValue tells the two apart, so code under test has to ask the flag.
    result.numericValue = numeric ? value : 0;
    result.hasNumericValue = numeric;
    result.unit = unit;
    result.sourcePage = 2;
    return result;
}

// The import time must stay equal to the "imported" value in exportPoints_data, where it is the
// expected fallback date. The id is new on each call, so tests compare with the report's own id
// and not with a constant.
HealthReport reportNamed(const QString &fileName)
{
    HealthReport report;
    report.id = QUuid::createUuid();
    report.fileName = fileName;
    report.importedAt = QDateTime(QDate(2026, 3, 1), QTime(7, 45), Qt::UTC);
    return report;
}

} // namespace

// Slots ending in _data supply rows to the slot of the same name; the others run once with values
// written in place. Many slots share their name with the function they test, so those calls are
// qualified with ui::trends to get past the member.
class TrendsRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageLayout_data()
    {
        QTest::addColumn<bool>("hasShownAnalysis");
        QTest::addColumn<bool>("hasLocalPoints");
        QTest::addColumn<PageLayout>("layout");
        // An analysis decides alone; the local points matter only when there is none.
        QTest::newRow("analysis wins over local points") << true << true << PageLayout::analysis;
        QTest::newRow("analysis alone") << true << false << PageLayout::analysis;
        QTest::newRow("local points without an analysis") << false << true << PageLayout::localPreview;
        QTest::newRow("nothing to show") << false << false << PageLayout::empty;
    }

    // The report's own values, dated or not, give the local layout even when no report has a
    // dated value.
    void pageLayoutForTheReportsOwnValues()
    {
        // The third argument stands for the report's own values. It is enough for the local
        // preview without any dated point, but it does not displace an analysis. The table-driven
        // test leaves this argument out.
        QCOMPARE(ui::trends::pageLayout(false, false, true), PageLayout::localPreview);
        QCOMPARE(ui::trends::pageLayout(true, false, true), PageLayout::analysis);
    }

    void localValueTexts()
    {
        // The marked part is dropped completely at zero, and both counts switch between singular
        // and plural: 62 and 0 give "62 VALUES", while 1 and 1 give "1 VALUE" with "1 MARKED FOR
        // REVIEW".
        QCOMPARE(ui::trends::localValuesDetail(62, 0), QStringLiteral("62 VALUES"));
        QCOMPARE(ui::trends::localValuesDetail(1, 1), QStringLiteral("1 VALUE \u00B7 1 MARKED FOR REVIEW"));
        QCOMPARE(ui::trends::localValuesDateLine(false, QString(), 62),
                 QStringLiteral("No report date was found in this report, so its 62 values stay out of History and "
                                "trends. The file-import date is never used instead."));
        QCOMPARE(ui::trends::localValuesDateLine(true, QStringLiteral("Mar 2, 2024"), 7),
                 QStringLiteral("Report date Mar 2, 2024: these values are History's local preview."));
        // A count of zero replaces the sentence even though a report date is known, so the page
        // never speaks of "these values" when there are none.
        QCOMPARE(ui::trends::localValuesDateLine(true, QStringLiteral("Mar 2, 2024"), 0),
                 QStringLiteral("Local extraction found no values in this report."));
        QCOMPARE(ui::trends::localValuesMarkedLine(2),
                 QStringLiteral("2 values are marked for review: the reading was in doubt, so they stay off trend lines "
                                "until you confirm or correct them (Check)."));
        // Nothing marked gives an empty string, not a sentence about 0 values.
        QCOMPARE(ui::trends::localValuesMarkedLine(0), QString());
    }

    void pageLayout()
    {
        QFETCH(bool, hasShownAnalysis);
        QFETCH(bool, hasLocalPoints);
        QFETCH(PageLayout, layout);
        QCOMPARE(ui::trends::pageLayout(hasShownAnalysis, hasLocalPoints), layout);
    }

    void keptMarker_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("markers");
        QTest::addColumn<bool>("appearing");
        QTest::addColumn<QString>("kept");
        const QStringList markers{"HDL", "LDL", "glucose"};
        // The flag changes what happens to a choice that is not listed. While the page is
        // appearing, "Iron" is kept although the list lacks it; after a later change of the list,
        // the same choice gives way to "HDL". Without any markers the result is empty, except that
        // an appearing page would still keep a choice.
        QTest::newRow("appearing, nothing chosen: the first") << "" << markers << true << "HDL";
        QTest::newRow("appearing, a choice stays though unlisted") << "Iron" << markers << true << "Iron";
        QTest::newRow("appearing without markers") << "" << QStringList() << true << "";
        QTest::newRow("changed, still listed") << "LDL" << markers << false << "LDL";
        QTest::newRow("changed, gone: the first") << "Iron" << markers << false << "HDL";
        QTest::newRow("changed, none left") << "LDL" << QStringList() << false << "";
    }

    // The marker the preview opens on may be given (the report's first clean marker); one that is
    // not listed gives way to the first.
    void keptMarkerOpensOnTheGivenMarker()
    {
        // The odd first name makes the fallback visible: a result of "LDL" or "HDL" can only come
        // from the fourth argument, and "@Emperature" only from taking the head of the list.
        const QStringList markers{"@Emperature", "HDL", "LDL"};
        QCOMPARE(ui::trends::keptMarker(QString(), markers, true, QStringLiteral("LDL")), QStringLiteral("LDL"));
        // Here the choice has vanished from the list, and the given marker replaces it ahead of
        // the first one.
        QCOMPARE(ui::trends::keptMarker(QStringLiteral("Iron"), markers, false, QStringLiteral("HDL")), QStringLiteral("HDL"));
        QCOMPARE(ui::trends::keptMarker(QString(), markers, true, QStringLiteral("Iron")), QStringLiteral("@Emperature"));
    }

    void keptMarker()
    {
        QFETCH(QString, chosen);
        QFETCH(QStringList, markers);
        QFETCH(bool, appearing);
        QFETCH(QString, kept);
        // Called without a given marker, so these rows cover the plain fallback to the first
        // entry.
        QCOMPARE(ui::trends::keptMarker(chosen, markers, appearing), kept);
    }

    void localTrendTitle()
    {
        // An empty marker name stands for no choice and gives the general title; otherwise the
        // name itself is the title.
        QCOMPARE(ui::trends::localTrendTitle(QString()), QStringLiteral("Orvu Local Trend"));
        QCOMPARE(ui::trends::localTrendTitle(QStringLiteral("LDL")), QStringLiteral("LDL"));
    }

    void providerOrder_data()
    {
        QTest::addColumn<QList<AIProvider>>("stored");
        QTest::addColumn<QList<AIProvider>>("shown");
        // The display order is fixed and does not follow the order of storage. The row with all
        // six, stored in reverse, spells it out: OpenAI, Claude, Gemini, Ollama, llama.cpp, LM
        // Studio. Providers that are not stored leave no gap.
        QTest::newRow("Claude stored first") << QList<AIProvider>{AIProvider::claude, AIProvider::openAI}
                                             << QList<AIProvider>{AIProvider::openAI, AIProvider::claude};
        QTest::newRow("local runtimes only") << QList<AIProvider>{AIProvider::lmStudio, AIProvider::ollama}
                                             << QList<AIProvider>{AIProvider::ollama, AIProvider::lmStudio};
        QTest::newRow("all six, reversed")
            << QList<AIProvider>{AIProvider::lmStudio, AIProvider::llamaCpp, AIProvider::ollama, AIProvider::gemini,
                                 AIProvider::claude, AIProvider::openAI}
            << QList<AIProvider>{AIProvider::openAI, AIProvider::claude, AIProvider::gemini, AIProvider::ollama,
                                 AIProvider::llamaCpp, AIProvider::lmStudio};
        // Doubles have to collapse, or the page would offer two buttons for one provider.
        QTest::newRow("a provider stored twice shows once")
            << QList<AIProvider>{AIProvider::gemini, AIProvider::gemini} << QList<AIProvider>{AIProvider::gemini};
        QTest::newRow("none") << QList<AIProvider>() << QList<AIProvider>();
    }

    void providerOrder()
    {
        QFETCH(QList<AIProvider>, stored);
        QFETCH(QList<AIProvider>, shown);
        QCOMPARE(analysingProviders(stored), shown);
    }

    // Covers the form that works on strings. It must apply the same fixed order as the enum form,
    // and an unknown string must disappear without disturbing the others.
    void providerOrderForQml()
    {
        // Raw values in, raw values out; unknown values are left out.
        QCOMPARE(ui::TrendsRules::analysingProviders({"lm_studio", "nonsense", "claude", "llama_cpp"}),
                 QStringList({"claude", "llama_cpp", "lm_studio"}));
    }

    void confidencePercent_data()
    {
        QTest::addColumn<double>("confidence");
        QTest::addColumn<QString>("shown");
        QTest::newRow("truncated, not rounded") << 0.876 << "87%";
        // 0.29 has no exact binary form, and 0.29 * 100 comes out as 28.999999999999996, so
        // cutting off the fraction gives 28. Rounding would give 29 here and would also turn 0.999
        // into a full 100%.
        QTest::newRow("the double product just below 29") << 0.29 << "28%";
        QTest::newRow("just under one") << 0.999 << "99%";
        QTest::newRow("one") << 1.0 << "100%";
        QTest::newRow("zero") << 0.0 << "0%";
        QTest::newRow("above one is held") << 1.7 << "100%";
        QTest::newRow("below zero is held") << -0.2 << "0%";
        // Values that are not finite give 0%, and infinity must not be held at 100% the way 1.7
        // is. The finite check therefore has to come before the limits are applied.
        QTest::newRow("not a number") << qQNaN() << "0%";
        QTest::newRow("infinite") << qInf() << "0%";
    }

    void confidencePercent()
    {
        QFETCH(double, confidence);
        QFETCH(QString, shown);
        QCOMPARE(ui::trends::confidencePercent(confidence), shown);
    }

    void exportPoints_data()
    {
        QTest::addColumn<QString>("reportDate");
        QTest::addColumn<QDateTime>("date");
        const QDateTime imported(QDate(2026, 3, 1), QTime(7, 45), Qt::UTC);
        // Only a full date-time with a zone is taken over, because only that names a definite
        // instant: 09:15 at +01:00 is 08:15 UTC. Any other form falls back to the import time
        // instead of guessing a time or a zone.
        QTest::newRow("date-time with zone offset")
            << "2026-02-27T09:15:00+01:00" << QDateTime(QDate(2026, 2, 27), QTime(8, 15), Qt::UTC);
        QTest::newRow("date-time in UTC") << "2026-02-27T09:15:00Z" << QDateTime(QDate(2026, 2, 27), QTime(9, 15), Qt::UTC);
        QTest::newRow("bare date: the import time") << "2026-02-27" << imported;
        QTest::newRow("no zone: the import time") << "2026-02-27T09:15:00" << imported;
        QTest::newRow("local form: the import time") << "27.02.2026" << imported;
        QTest::newRow("empty: the import time") << "" << imported;
        // The form is right but the day does not exist. It is treated as unreadable and is not
        // moved on to 2 March.
        QTest::newRow("impossible day: the import time") << "2026-02-30T09:15:00Z" << imported;
    }

    void exportPoints()
    {
        QFETCH(QString, reportDate);
        QFETCH(QDateTime, date);
        // The name has a folder and several dots. The point's report name must lose the folder and
        // only the last suffix, giving "lipid.panel.2026".
        const HealthReport report = reportNamed(QStringLiteral("scans/lipid.panel.2026.pdf"));
        MedicalAnalysis analysis;
        analysis.reportDate = reportDate;
        // Two of the five may pass. "Culture" has a unit but no number, "Ratio" has a unit made
        // only of white space, and "Index" has an empty unit. "HDL" shows that blanks around a
        // real unit do no harm.
        analysis.markers = {marker("LDL", "mmol/L", true, 3.1), marker("Culture", "mmol/L", false),
                            marker("Ratio", " \n\t"), marker("HDL", " mmol/L ", true, 1.4), marker("Index", "")};

        const QList<HistoryPoint> points = ui::trends::exportPoints(report, analysis, AIProvider::claude);
        // Checked before the points are indexed, since a failing QCOMPARE returns and so keeps
        // points[1] from reaching past the end. The two that remain keep the order of the
        // analysis.
        QCOMPARE(points.size(), 2);
        QCOMPARE(points[0].markerName, QStringLiteral("LDL"));
        QCOMPARE(points[1].markerName, QStringLiteral("HDL"));
        for (const HistoryPoint &point : points) {
            // QDateTime compares instants, so a date kept with its original offset would match as
            // well as one converted to UTC.
            QCOMPARE(point.date, date);
            QCOMPARE(point.reportID, report.id);
            QCOMPARE(point.reportName, QStringLiteral("lipid.panel.2026"));
            QCOMPARE(point.sourceID, QStringLiteral("claude"));
            QCOMPARE(point.sourcePage, 2);
            QVERIFY(!point.sourceColumn);
        }
        QCOMPARE(points[0].value, 3.1);
        QCOMPARE(points[0].resultText, QStringLiteral("3.1"));
        // The unit is kept as stored, blanks included.
        QCOMPARE(points[1].unit, QStringLiteral(" mmol/L "));
    }

    void exportSourceIsTheGivenProvider_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QString>("source");
        QTest::newRow("OpenAI") << AIProvider::openAI << "openai";
        QTest::newRow("llama.cpp") << AIProvider::llamaCpp << "llama_cpp";
        QTest::newRow("LM Studio") << AIProvider::lmStudio << "lm_studio";
    }

    void exportSourceIsTheGivenProvider()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QString, source);
        MedicalAnalysis analysis;
        analysis.markers = {marker("LDL", "mmol/L")};
        // The provider comes from the argument alone; the analysis in this test names none.
        const QList<HistoryPoint> points = ui::trends::exportPoints(reportNamed("a.pdf"), analysis, provider);
        // value(0) returns a default point for an empty list, so a missing point shows up as a
        // wrong source and not as an index out of range.
        QCOMPARE(points.value(0).sourceID, source);
    }

    void panelTexts()
    {
        // In all these functions true means that the user has reviewed the values. The false texts
        // still allow the export and ask for a check; they do not block anything.
        QCOMPARE(exportNote(true), QStringLiteral("Reviewed values are ready to export."));
        QCOMPARE(exportNote(false),
                 QStringLiteral("Export is available, but verification is still recommended before sharing."));
        QCOMPARE(verificationCaption(false), QStringLiteral("VERIFY BEFORE RELYING"));
        QCOMPARE(verificationCaption(true), QStringLiteral("VALUES REVIEWED BY USER"));
        // The sentence uses the provider's display name "llama.cpp", not the stored form
        // "llama_cpp" that the export writes as its source.
        QCOMPARE(verificationExplanation(false, AIProvider::llamaCpp),
                 QStringLiteral("Open the original record and compare the patient, result, unit, range, flag, and "
                                "decimal for every important llama.cpp value."));
        QCOMPARE(verificationExplanation(true, AIProvider::claude),
                 QStringLiteral("You marked the Claude values as checked against the original record."));
        QCOMPARE(providerButtonStatus(true), QStringLiteral("USER REVIEWED"));
        QCOMPARE(providerButtonStatus(false), QStringLiteral("VERIFY"));
        QCOMPARE(comparisonStatus(true), QStringLiteral("REVIEWED"));
        QCOMPARE(comparisonStatus(false), QStringLiteral("UNVERIFIED"));
        QCOMPARE(provenanceProvider(QStringLiteral("OpenAI API"), QStringLiteral("gpt-x")),
                 QStringLiteral("OpenAI API \u00b7 gpt-x"));
    }

    void metadataValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "Not clearly stated";
        // Only a truly empty string gets the replacement text. Blanks are not trimmed, so the
        // stored value is shown exactly as it is.
        QTest::newRow("blanks count as a value") << "   " << "   ";
        QTest::newRow("a value") << "City Lab" << "City Lab";
    }

    void metadataValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(ui::trends::metadataValue(value), shown);
    }

    void urgency_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("emergency");
        // Each known value has two wordings, one in capitals for the label and one in sentence
        // case for the comparison. Underscores become spaces in both.
        QTest::newRow("general wellness") << "general_wellness" << "URGENCY \u00b7 GENERAL WELLNESS"
                                          << "Urgency \u00b7 General wellness" << false;
        QTest::newRow("monitor") << "monitor" << "URGENCY \u00b7 MONITOR" << "Urgency \u00b7 Monitor" << false;
        QTest::newRow("prompt assessment") << "prompt_assessment" << "URGENCY \u00b7 PROMPT ASSESSMENT"
                                           << "Urgency \u00b7 Prompt assessment" << false;
        QTest::newRow("emergency") << "emergency" << "URGENCY \u00b7 EMERGENCY" << "Urgency \u00b7 Emergency" << true;
        // An unknown value gives empty texts and is no emergency, so nothing is claimed about a
        // value the page does not understand.
        QTest::newRow("unknown") << "later" << "" << "" << false;
    }

    void urgency()
    {
        QFETCH(QString, raw);
        QFETCH(QString, label);
        QFETCH(QString, line);
        QFETCH(bool, emergency);
        QCOMPARE(ui::TrendsRules::urgencyLabel(raw), label);
        QCOMPARE(ui::TrendsRules::comparisonUrgency(raw), line);
        QCOMPARE(ui::TrendsRules::isEmergency(raw), emergency);
        // A null variant, as QML passes for a missing value, must count as no emergency. It does
        // not depend on the row and is repeated with each one.
        QVERIFY(!ui::TrendsRules::isEmergency(QVariant()));
    }

    void questionNumber_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("number");
        // Positions count from 1. Two digits are a minimum width and not a limit: 9 is padded to
        // "09", while 100 keeps all three.
        QTest::newRow("first") << 1 << "01";
        QTest::newRow("ninth") << 9 << "09";
        QTest::newRow("tenth") << 10 << "10";
        QTest::newRow("hundredth") << 100 << "100";
    }

    void questionNumber()
    {
        QFETCH(int, position);
        QFETCH(QString, number);
        QCOMPARE(ui::trends::questionNumber(position), number);
    }
};

// These rules need no window system, so a core application is enough and the test can run without
// a display.
QTEST_GUILESS_MAIN(TrendsRulesTest)
#include "tst_trendsrules.moc"
