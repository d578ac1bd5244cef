// The rules of the AI views: picker badges, consent wording, the model chooser's entries, the
// connection sheet's main button and heights, the issue card's pages, the settings cards, the
// grids' columns and the chat's composer, context line and captions.

#include "model/ProviderPages.h"
#include "ui/ai/AiRecordText.h"
#include "ui/ai/AiRules.h"
#include "ui/ai/ChatRules.h"
#include "ui/ai/ConnectionSheetRules.h"
#include "ui/ai/ConsentRules.h"
#include "ui/ai/ProviderCardRules.h"
#include "ui/ai/ProviderPickerRules.h"

#include <QLocale>
#include <QTest>

using namespace orvu;
using namespace orvu::ui;

Q_DECLARE_METATYPE(orvu::AIProvider)
Q_DECLARE_METATYPE(orvu::HealthReportSourceKind)
Q_DECLARE_METATYPE(orvu::ProviderAPIErrorKind)

class AiRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void pickerRow_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("savedKey");
        QTest::addColumn<bool>("hasResult");
        QTest::addColumn<bool>("reviewed");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("accent");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("pill");

        QTest::newRow("nothing stored, no result")
            << false << false << false << false << "CONNECTION REQUIRED" << false << "" << "Analyze";
        QTest::newRow("saved key only") << false << true << false << false << "SAVED KEY · REPAIR REQUIRED" << false
                                        << "" << "Analyze";
        QTest::newRow("connected wins over a saved key")
            << true << true << false << false << "CONNECTED & TESTED" << true << "" << "Analyze";
        QTest::newRow("reviewed result") << true << false << true << true << "CONNECTED & TESTED" << true
                                         << "EXISTING RESULT REVIEWED" << "Analyze again";
        QTest::newRow("unverified result, not connected") << false << false << true << false << "CONNECTION REQUIRED"
                                                          << false << "EXISTING RESULT UNVERIFIED" << "Analyze again";
        QTest::newRow("reviewed flag without a result shows nothing")
            << false << false << false << true << "CONNECTION REQUIRED" << false << "" << "Analyze";
    }
    void pickerRow()
    {
        QFETCH(bool, connected);
        QFETCH(bool, savedKey);
        QFETCH(bool, hasResult);
        QFETCH(bool, reviewed);
        const rules::Badge badge = rules::pickerBadge(connected, savedKey);
        QTEST(badge.text, "badge");
        QTEST(badge.accent, "accent");
        QTEST(rules::resultBadge(hasResult, reviewed), "result");
        QTEST(rules::pickerPill(hasResult), "pill");
    }

    void pickerDescriptionsAndChooser()
    {
        QCOMPARE(rules::pickerDescription(AIProvider::claude),
                 "Structured document analysis with the Anthropic Messages API.");
        QCOMPARE(rules::pickerDescription(AIProvider::lmStudio),
                 "Private loopback analysis using text and on-device OCR.");
        QVERIFY(rules::pickerShowsChooser(AIProvider::ollama, true));
        QVERIFY(!rules::pickerShowsChooser(AIProvider::ollama, false));
        QVERIFY(!rules::pickerShowsChooser(AIProvider::openAI, true));
    }

    void metaLines_data()
    {
        QTest::addColumn<HealthReportSourceKind>("kind");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("consent");

        QTest::newRow("one-page PDF") << HealthReportSourceKind::pdf << "1 page" << qint64(48213)
                                      << "PDF · 1 page · 48 KB";
        QTest::newRow("text record") << HealthReportSourceKind::text << "text report" << qint64(912)
                                     << "TEXT · text report · 912 bytes";
        QTest::newRow("image in megabytes") << HealthReportSourceKind::image << "medical-report image"
                                            << qint64(2345678) << "IMAGE · medical-report image · 2.3 MB";
        QTest::newRow("markdown of one byte") << HealthReportSourceKind::markdown << "Markdown report" << qint64(1)
                                              << "MD · Markdown report · 1 byte";
    }
    void metaLines()
    {
        QFETCH(HealthReportSourceKind, kind);
        QFETCH(QString, summary);
        QFETCH(qint64, bytes);
        QFETCH(QString, consent);
        QCOMPARE(rules::consentMetaLine(kind, summary, bytes), consent);
        QCOMPARE(rules::pickerMetaLine(kind, summary, bytes), consent + " · encrypted on this computer");
    }

    void fileSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 bytes";
        QTest::newRow("just under a kilobyte") << qint64(999) << "999 bytes";
        QTest::newRow("one kilobyte") << qint64(1000) << "1 KB";
        QTest::newRow("rounds to a megabyte, not 1,000 KB") << qint64(999600) << "1 MB";
        QTest::newRow("gigabytes") << qint64(3400000000) << "3.4 GB";
    }
    void fileSize()
    {
        QFETCH(qint64, bytes);
        QTEST(rules::fileSize(bytes), "text");
    }

    void reportName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("name");
        QTest::newRow("extension removed") << "panel.pdf" << "panel";
        QTest::newRow("only the last extension") << "lab.2024.pdf" << "lab.2024";
        QTest::newRow("last path component") << "scans/March lab.png" << "March lab";
        QTest::newRow("no extension") << "notes" << "notes";
        QTest::newRow("a leading dot is not an extension") << ".pdf" << ".pdf";
    }
    void reportName()
    {
        QFETCH(QString, fileName);
        QTEST(rules::reportName(fileName), "name");
    }

    void consent_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<HealthReportSourceKind>("kind");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("kicker");
        QTest::addColumn<QString>("disclosureStart");
        QTest::addColumn<QString>("consent");
        QTest::addColumn<QString>("dataButton");

        QTest::newRow("PDF to OpenAI")
            << AIProvider::openAI << HealthReportSourceKind::pdf << false << "ONE-TIME OPENAI CONSENT"
            << "A copy of this PDF is sent over HTTPS to the OpenAI Responses API."
            << "I understand a copy of this pdf will be sent to OpenAI for analysis and that the output may be "
               "incomplete or incorrect."
            << "Review OpenAI data information";
        QTest::newRow("Markdown to Claude")
            << AIProvider::claude << HealthReportSourceKind::markdown << false << "ONE-TIME CLAUDE CONSENT"
            << "An in-memory PDF representation of this Markdown report is sent over HTTPS to the Anthropic Messages API."
            << "I understand an in-memory pdf representation of this markdown report will be sent to Claude for "
               "analysis and that the output may be incomplete or incorrect."
            << "Review Claude data information";
        QTest::newRow("image to Gemini")
            << AIProvider::gemini << HealthReportSourceKind::image << false << "ONE-TIME GEMINI CONSENT"
            << "An in-memory PDF representation of this medical-report image is sent over HTTPS to the Google Gemini API"
            << "I understand an in-memory pdf representation of this medical-report image will be sent to Gemini for "
               "analysis and that the output may be incomplete or incorrect."
            << "Review Gemini data information";
        QTest::newRow("LM Studio, local model")
            << AIProvider::lmStudio << HealthReportSourceKind::pdf << false << "ONE-TIME LM STUDIO CONSENT"
            << "The original PDF remains encrypted on this computer. Orvu extracts text locally"
            << "I understand extracted report text will be sent to the LM Studio process on this computer and that "
               "the output may be incomplete or incorrect."
            << "";
        QTest::newRow("LM Studio, remote model")
            << AIProvider::lmStudio << HealthReportSourceKind::text << true << "ONE-TIME LM STUDIO CONSENT"
            << "The original text report remains encrypted on this computer, but the selected model is marked REMOTE "
               "by LM Studio."
            << "I understand LM Studio may forward extracted report text to the selected remote model and that the "
               "output may be incomplete or incorrect."
            << "";
        QTest::newRow("llama.cpp kicker")
            << AIProvider::llamaCpp << HealthReportSourceKind::image << false << "ONE-TIME LLAMA.CPP CONSENT"
            << "The original medical-report image remains encrypted on this computer."
            << "I understand extracted report text will be sent to the llama.cpp process on this computer and that "
               "the output may be incomplete or incorrect."
            << "";
        QTest::newRow("a cloud provider ignores the remote flag")
            << AIProvider::openAI << HealthReportSourceKind::pdf << true << "ONE-TIME OPENAI CONSENT"
            << "A copy of this PDF is sent over HTTPS"
            << "I understand a copy of this pdf will be sent to OpenAI for analysis and that the output may be "
               "incomplete or incorrect."
            << "Review OpenAI data information";
    }
    void consent()
    {
        QFETCH(AIProvider, provider);
        QFETCH(HealthReportSourceKind, kind);
        QFETCH(bool, remote);
        QFETCH(QString, disclosureStart);
        QTEST(rules::consentKicker(provider), "kicker");
        const QString disclosure = rules::consentDisclosure(provider, kind, remote);
        QVERIFY2(disclosure.startsWith(disclosureStart), qPrintable(disclosure));
        QVERIFY(!disclosure.contains("Mac"));
        QTEST(rules::consentText(provider, kind, remote), "consent");
        QTEST(rules::dataInformationTitle(provider), "dataButton");
        QCOMPARE(rules::analyzeTitle(provider), "Analyze with " + provider::displayName(provider));
    }

    void modelChoices_data()
    {
        QTest::addColumn<QList<LocalModelOption>>("listed");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<bool>("configuredRemote");
        QTest::addColumn<QStringList>("entries");

        QTest::newRow("nothing listed: the configured model alone")
            << QList<LocalModelOption>{} << "llama3.2" << false << QStringList{"llama3.2"};
        QTest::newRow("nothing listed, remote flag stored")
            << QList<LocalModelOption>{} << "big-model" << true << QStringList{"big-model · REMOTE"};
        QTest::newRow("the listing in its order, configured one not among them")
            << QList<LocalModelOption>{{"qwen", false}, {"cloud-70b", true}} << "llama3.2" << false
            << QStringList{"qwen", "cloud-70b · REMOTE"};
    }
    void modelChoices()
    {
        QFETCH(QList<LocalModelOption>, listed);
        QFETCH(QString, configured);
        QFETCH(bool, configuredRemote);
        QStringList entries;
        for (const LocalModelOption &option : rules::modelChoices(listed, configured, configuredRemote))
            entries.append(rules::modelEntryText(option));
        QTEST(entries, "entries");
    }

    void chooserTexts()
    {
        QCOMPARE(rules::remoteModelWarning(AIProvider::llamaCpp),
                 "REMOTE MODEL · Questions and attached verified context may leave this computer through llama.cpp.");
        QCOMPARE(rules::refreshModelsTitle(true), "Refreshing…");
        QCOMPARE(rules::refreshModelsTitle(false), "Refresh models");
    }

    void connectionSheetHeight_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("savedKey");
        QTest::addColumn<bool>("ownIssue");
        QTest::addColumn<int>("height");
        QTest::newRow("connected") << true << true << true << 470;
        QTest::newRow("saved key") << false << true << false << 700;
        QTest::newRow("own issue") << false << false << true << 700;
        QTest::newRow("new") << false << false << false << 620;
    }
    void connectionSheetHeight()
    {
        QFETCH(bool, connected);
        QFETCH(bool, savedKey);
        QFETCH(bool, ownIssue);
        QTEST(rules::connectionSheetHeight(connected, savedKey, ownIssue), "height");
    }

    void mainButton_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("savedKey");
        QTest::addColumn<bool>("testing");
        QTest::addColumn<bool>("retest");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("cloud, nothing typed") << AIProvider::openAI << "" << "" << "gpt-5.6-sol" << false << false
                                              << false << "Test & connect" << false;
        QTest::newRow("cloud, key of blanks") << AIProvider::openAI << " \n " << "" << "gpt-5.6-sol" << false << false
                                              << false << "Test & connect" << false;
        QTest::newRow("cloud, key and model") << AIProvider::claude << "sk-ant-x" << "" << "claude-sonnet-5" << false
                                              << false << false << "Test & connect" << true;
        QTest::newRow("cloud, model of blanks") << AIProvider::gemini << "AIzaXYZ" << "" << "   " << false << false
                                                << false << "Test & connect" << false;
        QTest::newRow("saved key, nothing typed: retest")
            << AIProvider::openAI << "" << "" << "" << true << false << true << "Retest saved key" << true;
        QTest::newRow("saved key, a key typed: test the new one")
            << AIProvider::openAI << "sk-new" << "" << "gpt-5.4" << true << false << false << "Test & connect" << true;
        QTest::newRow("testing") << AIProvider::openAI << "sk-new" << "" << "gpt-5.4" << false << true << false
                                 << "Testing connection…" << false;
        QTest::newRow("retest while testing") << AIProvider::claude << "" << "" << "" << true << true << true
                                              << "Testing connection…" << false;
        QTest::newRow("local, no token needed") << AIProvider::ollama << "" << "http://127.0.0.1:11434"
                                                << "llama3.2" << false << false << false << "Test & connect" << true;
        QTest::newRow("local, empty endpoint") << AIProvider::ollama << "" << "" << "llama3.2" << false << false
                                               << false << "Test & connect" << false;
        QTest::newRow("local, endpoint of spaces counts (untrimmed)")
            << AIProvider::lmStudio << "" << "   " << "m" << false << false << false << "Test & connect" << true;
        QTest::newRow("local, empty model") << AIProvider::llamaCpp << "" << "http://127.0.0.1:8080" << "" << false
                                            << false << false << "Test & connect" << false;
    }
    void mainButton()
    {
        QFETCH(AIProvider, provider);
        QFETCH(QString, key);
        QFETCH(QString, endpoint);
        QFETCH(QString, model);
        QFETCH(bool, savedKey);
        QFETCH(bool, testing);
        const rules::MainButton button = rules::connectionMainButton(provider, key, endpoint, model, savedKey, testing);
        QTEST(button.retest, "retest");
        QTEST(button.title, "title");
        QTEST(button.enabled, "enabled");
    }

    void keyRowsAndTexts()
    {
        QCOMPARE(rules::keyRow(AIProvider::openAI, false).title, "Paste the API key");
        QCOMPARE(rules::keyRow(AIProvider::openAI, true).title, "Paste a replacement key (optional)");
        QCOMPARE(rules::keyRow(AIProvider::claude, false).label, "ANTHROPIC API KEY");
        QCOMPARE(rules::keyRow(AIProvider::ollama, true).title, "Local token (optional)");
        QCOMPARE(rules::keyRow(AIProvider::ollama, false).placeholder, "Leave blank unless your local server requires one");
        QCOMPARE(rules::modelIdPlaceholder(AIProvider::gemini), "gemini-2.5-pro");
        QCOMPARE(rules::connectionTitle(AIProvider::llamaCpp), "Connect llama.cpp");
        QCOMPARE(rules::connectedMessage(AIProvider::openAI, "gpt-5.4"),
                 "Orvu successfully called OpenAI Responses API with gpt-5.4. The key is stored in the system keyring "
                 "and is never displayed again.");
        QCOMPARE(rules::keyStepBadge(AIProvider::claude), "2");
        QCOMPARE(rules::keyStepBadge(AIProvider::lmStudio), "T");
        for (AIProvider provider : allCases<AIProvider>()) {
            for (const QString &text : {rules::connectedMessage(provider, "m"), rules::connectionPrivacyNote(provider),
                                        rules::securityBoundaryText(provider), rules::settingsCardDescription(provider, "m")})
                QVERIFY2(!text.contains("Mac") && !text.contains("Keychain"), qPrintable(text));
        }
    }

    void adoptedModel_data()
    {
        QTest::addColumn<QList<LocalModelOption>>("listed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("adopted");
        QTest::newRow("configured one listed: kept")
            << QList<LocalModelOption>{{"a", false}, {"llama3.2", false}} << "llama3.2" << "llama3.2";
        QTest::newRow("configured one absent: the first")
            << QList<LocalModelOption>{{"qwen", false}, {"mistral", true}} << "llama3.2" << "qwen";
        QTest::newRow("exact match only") << QList<LocalModelOption>{{"Llama3.2", false}} << "llama3.2" << "Llama3.2";
        QTest::newRow("empty listing: unchanged") << QList<LocalModelOption>{} << "llama3.2" << "llama3.2";
    }
    void adoptedModel()
    {
        QFETCH(QList<LocalModelOption>, listed);
        QFETCH(QString, current);
        QTEST(rules::adoptedModel(listed, current), "adopted");
    }

    void findModels()
    {
        QVERIFY(!rules::findModelsEnabled("", false));
        QVERIFY(rules::findModelsEnabled(" ", false));
        QVERIFY(!rules::findModelsEnabled("http://127.0.0.1:1234", true));
        QCOMPARE(rules::findModelsTitle(true), "Finding…");
    }

    void issueButtons_data()
    {
        QTest::addColumn<ProviderAPIErrorKind>("kind");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("primary");

        const QStringList usage{"View usage"};
        QTest::newRow("billing") << ProviderAPIErrorKind::billingRequired << "API BILLING IS NOT ACTIVE"
                                 << QStringList{"Open API billing", "Open limits", "View usage"} << "Open API billing";
        QTest::newRow("quota") << ProviderAPIErrorKind::quotaExceeded << "API SPENDING LIMIT REACHED"
                               << QStringList{"Open API billing", "Open limits", "View usage"} << "Open API billing";
        QTest::newRow("unauthorized") << ProviderAPIErrorKind::unauthorized << "KEY NOT ACCEPTED"
                                      << QStringList{"Open provider console", "View usage"} << "";
        QTest::newRow("permission") << ProviderAPIErrorKind::permissionDenied << "PROJECT PERMISSION BLOCKED"
                                    << QStringList{"Open provider console", "View usage"} << "";
        QTest::newRow("rate limit") << ProviderAPIErrorKind::rateLimited << "TEMPORARY RATE LIMIT" << usage << "";
        QTest::newRow("invalid request") << ProviderAPIErrorKind::invalidRequest << "REQUEST NEEDS ATTENTION" << usage
                                         << "";
        QTest::newRow("too large") << ProviderAPIErrorKind::fileTooLarge << "REPORT IS TOO LARGE" << usage << "";
        QTest::newRow("unavailable") << ProviderAPIErrorKind::serviceUnavailable << "PROVIDER TEMPORARILY UNAVAILABLE"
                                     << usage << "";
        QTest::newRow("unreadable") << ProviderAPIErrorKind::invalidResponse << "UNREADABLE PROVIDER RESPONSE" << usage
                                    << "";
    }
    void issueButtons()
    {
        QFETCH(ProviderAPIErrorKind, kind);
        QTEST(rules::issueHeading(kind), "heading");
        QStringList titles;
        QString primary;
        for (const rules::PageButton &button : rules::issueButtons(kind)) {
            titles.append(button.title);
            if (button.primary)
                primary = button.title;
        }
        QTEST(titles, "titles");
        QTEST(primary, "primary");
    }

    // Each button opens its own page of the issue's provider; a local runtime's all lead to its
    // server documentation.
    void issuePages()
    {
        const QList<rules::PageButton> billing = rules::issueButtons(ProviderAPIErrorKind::quotaExceeded);
        QCOMPARE(rules::pageURL(AIProvider::openAI, billing[0].page), provider::billingURL(AIProvider::openAI));
        QCOMPARE(rules::pageURL(AIProvider::openAI, billing[1].page), provider::limitsURL(AIProvider::openAI));
        QCOMPARE(rules::pageURL(AIProvider::openAI, billing[2].page), provider::usageURL(AIProvider::openAI));
        for (const rules::PageButton &button : billing)
            QCOMPARE(rules::pageURL(AIProvider::ollama, button.page), provider::consoleURL(AIProvider::ollama));
        QVERIFY(AiRules::issueButtons("notAKind").isEmpty());
    }

    void requestIdLine()
    {
        QCOMPARE(rules::requestIdLine(std::nullopt), QString());
        QCOMPARE(rules::requestIdLine(QString()), QString());
        QCOMPARE(rules::requestIdLine(QString("req_123")), "REQUEST ID · req_123");
        QCOMPARE(AiRules::requestIdLine(QVariant::fromValue(nullptr)), QString());
    }

    void handoff()
    {
        QCOMPARE(rules::handoffKicker(AIProvider::openAI), "ACCOUNT HANDOFF · OFFICIAL CHATGPT SITE");
        QCOMPARE(rules::handoffTitle(AIProvider::gemini), "Use your Gemini login");
        QCOMPARE(rules::handoffButton(AIProvider::gemini), "Log in / open Gemini");
        QVERIFY(rules::handoffExplanation(AIProvider::openAI).contains("Results remain in ChatGPT and do not"));
    }

    void settingsCardStatus_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("savedKey");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("accentDot");

        QTest::newRow("connected local") << AIProvider::ollama << true << false << "Connected & tested"
                                         << "LOOPBACK READY" << "Manage" << true;
        QTest::newRow("connected cloud") << AIProvider::claude << true << true << "Connected & tested"
                                         << "KEYRING READY" << "Manage" << true;
        QTest::newRow("local with a stored token") << AIProvider::llamaCpp << false << true
                                                   << "Local server not connected" << "LOCAL SERVER REQUIRED"
                                                   << "Repair" << false;
        QTest::newRow("local, nothing") << AIProvider::lmStudio << false << false << "Local server not connected"
                                        << "LOCAL SERVER REQUIRED" << "Connect" << false;
        QTest::newRow("cloud with a saved key") << AIProvider::openAI << false << true << "Saved key needs repair"
                                                << "BILLING OR LIMITS BLOCKED" << "Repair" << false;
        QTest::newRow("cloud, nothing") << AIProvider::gemini << false << false << "Not connected"
                                        << "API KEY REQUIRED" << "Connect" << false;
    }
    void settingsCardStatus()
    {
        QFETCH(AIProvider, provider);
        QFETCH(bool, connected);
        QFETCH(bool, savedKey);
        const rules::SettingsCardStatus status = rules::settingsCardStatus(provider, connected, savedKey);
        QTEST(status.title, "title");
        QTEST(status.label, "label");
        QTEST(status.button, "button");
        QTEST(status.accentDot, "accentDot");
    }

    void settingsDescriptions()
    {
        QCOMPARE(rules::settingsCardDescription(AIProvider::openAI, "gpt-5.4"),
                 "OpenAI Responses API · gpt-5.4. The API key stays in the system keyring; browser account sessions "
                 "are never captured.");
        QCOMPARE(rules::settingsCardDescription(AIProvider::ollama, "ignored"),
                 "Ollama local API · configurable loaded model. Only loopback addresses are accepted; an optional "
                 "token stays in the system keyring.");
    }

    void adaptiveColumns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("minimum");
        QTest::addColumn<qreal>("spacing");
        QTest::addColumn<int>("columns");
        QTest::newRow("settings: 557 is one column") << 557.0 << 272.0 << 14.0 << 1;
        QTest::newRow("settings: 558 is two") << 558.0 << 272.0 << 14.0 << 2;
        QTest::newRow("settings: three at 844") << 844.0 << 272.0 << 14.0 << 3;
        QTest::newRow("use cases: 440 is one") << 440.0 << 215.0 << 11.0 << 1;
        QTest::newRow("use cases: 441 is two") << 441.0 << 215.0 << 11.0 << 2;
        QTest::newRow("use cases: 667 is three") << 667.0 << 215.0 << 11.0 << 3;
        QTest::newRow("never under one") << 0.0 << 272.0 << 14.0 << 1;
    }
    void adaptiveColumns()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, minimum);
        QFETCH(qreal, spacing);
        QTEST(rules::adaptiveColumns(width, minimum, spacing), "columns");
    }

    void contextLine_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("accent");
        QTest::addColumn<QString>("note");
        const QString attached = "Only the reviewed structured summary is attached.";
        const QString none = "Questions are answered without report data until you verify an analysis.";
        QTest::newRow("reviewed summary") << "Reviewed Claude summary · panel" << true << attached;
        QTest::newRow("reviewed history") << "Reviewed OpenAI history · 2 reports" << true << attached;
        QTest::newRow("no health data") << "No health data attached" << false << none;
        QTest::newRow("no reviewed result") << "No reviewed Gemini result attached" << false << none;
    }
    void contextLine()
    {
        QFETCH(QString, label);
        QTEST(rules::contextAttachesData(label), "accent");
        QTEST(rules::contextNote(label), "note");
    }

    void composerButton_data()
    {
        QTest::addColumn<AIProvider>("provider");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("sending");
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("quickChat");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("enabled");

        const int cancel = int(rules::ComposerAction::cancel);
        const int ask = int(rules::ComposerAction::ask);
        const int connect = int(rules::ComposerAction::connect);
        QTest::newRow("connected, idle, a question") << AIProvider::openAI << true << false << "Hi" << false << ask
                                                     << "Ask" << true;
        QTest::newRow("connected, idle, blanks only") << AIProvider::openAI << true << false << " \n\t" << false
                                                      << ask << "Ask" << false;
        QTest::newRow("connected, a request running") << AIProvider::claude << true << true << "" << false << cancel
                                                      << "Cancel" << true;
        QTest::newRow("not connected: connect names the provider")
            << AIProvider::ollama << false << true << "Hi" << false << connect << "Connect Ollama" << true;
        QTest::newRow("quick chat's connect") << AIProvider::ollama << false << false << "" << true << connect
                                              << "Connect" << true;
    }
    void composerButton()
    {
        QFETCH(AIProvider, provider);
        QFETCH(bool, connected);
        QFETCH(bool, sending);
        QFETCH(QString, draft);
        QFETCH(bool, quickChat);
        const rules::ComposerButton button = rules::composerButton(provider, connected, sending, draft, quickChat);
        QTEST(int(button.action), "action");
        QTEST(button.title, "title");
        QTEST(button.enabled, "enabled");
    }

    void chatTexts()
    {
        QCOMPARE(rules::bubbleCaption(ChatRole::user, AIProvider::llamaCpp), "YOU");
        QCOMPARE(rules::bubbleCaption(ChatRole::assistant, AIProvider::llamaCpp), "LLAMA.CPP");
        QCOMPARE(rules::bubbleCaption(ChatRole::assistant, AIProvider::lmStudio), "LM STUDIO");
        QCOMPARE(rules::thinkingText(AIProvider::claude), "Claude is thinking…");
        QCOMPARE(rules::chatEmptyTitle(AIProvider::claude), "Ask Claude");
        QCOMPARE(rules::nativeApiLine(false), "NATIVE API NOT READY");
        QCOMPARE(rules::accountInsteadTitle(AIProvider::openAI, false), "Use ChatGPT account instead");
        QCOMPARE(rules::accountInsteadTitle(AIProvider::openAI, true), QString());
        QCOMPARE(rules::accountInsteadTitle(AIProvider::ollama, false), QString());
        QCOMPARE(rules::scopeSymbol(ChatContextScope::none), "lock");
        QCOMPARE(rules::scopeHelp(ChatContextScope::none), "Only your question is sent.");
        QCOMPARE(rules::scopeSymbol(ChatContextScope::verifiedHistory), "doc.text");
        QVERIFY(rules::coachDisclosure(AIProvider::gemini).contains("verified summary with Gemini. Chats live"));
    }
};

QTEST_MAIN(AiRulesTest)
#include "tst_airules.moc"
