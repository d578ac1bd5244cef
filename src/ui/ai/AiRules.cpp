#include "AiRules.h"

#include "insights/RecordText.h"
#include "model/Fmt.h"
#include "model/PlatformWording.h"
#include "model/ProviderPages.h"
#include "model/TextRules.h"
#include "ui/kit/ViewRules.h"

#include <QFileInfo>

#include <cmath>

namespace orvu::ui::rules {

namespace {

QString name(AIProvider provider)
{
    return provider::displayName(provider);
}

} // namespace

// --- records -------------------------------------------------------------------------------------

QString kindCode(HealthReportSourceKind kind)
{
    switch (kind) {
    case HealthReportSourceKind::pdf: return QStringLiteral("PDF");
    case HealthReportSourceKind::image: return QStringLiteral("IMAGE");
    case HealthReportSourceKind::markdown: return QStringLiteral("MD");
    case HealthReportSourceKind::text: break;
    }
    return QStringLiteral("TEXT");
}

QString recordNoun(HealthReportSourceKind kind)
{
    switch (kind) {
    case HealthReportSourceKind::pdf: return QStringLiteral("PDF");
    case HealthReportSourceKind::image: return QStringLiteral("medical-report image");
    case HealthReportSourceKind::markdown: return QStringLiteral("Markdown report");
    case HealthReportSourceKind::text: break;
    }
    return QStringLiteral("text report");
}

QString reportName(const QString &fileName)
{
    return recordtext::fileStem(fileName);
}

QString fileSize(qint64 bytes)
{
    if (bytes < 0)
        bytes = 0;
    if (bytes < 1000)
        return QString::number(bytes) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    static const char *const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes) / 1000.0;
    int unit = 0;
    // Kilobytes are whole; a value that rounds up to 1000 moves on to the next unit.
    while (unit < 5 && std::round(value * (unit == 0 ? 1 : 10)) / (unit == 0 ? 1 : 10) >= 1000) {
        value /= 1000.0;
        ++unit;
    }
    return Fmt::number(value, unit == 0 ? 0 : 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString consentMetaLine(HealthReportSourceKind kind, const QString &sourceSummary, qint64 byteCount)
{
    return joinParts({kindCode(kind), sourceSummary, fileSize(byteCount)});
}

QString pickerMetaLine(HealthReportSourceKind kind, const QString &sourceSummary, qint64 byteCount)
{
    return joinParts({consentMetaLine(kind, sourceSummary, byteCount),
                      QStringLiteral("encrypted on ") + wording::thisComputer()});
}

// --- provider picker -----------------------------------------------------------------------------

Readiness readiness(bool connected, bool savedKey)
{
    if (connected)
        return Readiness::connected;
    return savedKey ? Readiness::savedKey : Readiness::notConnected;
}

Badge pickerBadge(bool connected, bool savedKey)
{
    switch (readiness(connected, savedKey)) {
    case Readiness::connected: return {QStringLiteral("CONNECTED & TESTED"), true};
    case Readiness::savedKey: return {QStringLiteral("SAVED KEY · REPAIR REQUIRED"), false};
    case Readiness::notConnected: break;
    }
    return {QStringLiteral("CONNECTION REQUIRED"), false};
}

QString resultBadge(bool hasResult, bool reviewed)
{
    if (!hasResult)
        return QString();
    return reviewed ? QStringLiteral("EXISTING RESULT REVIEWED") : QStringLiteral("EXISTING RESULT UNVERIFIED");
}

QString pickerPill(bool hasResult)
{
    return hasResult ? QStringLiteral("Analyze again") : QStringLiteral("Analyze");
}

QString pickerDescription(AIProvider provider)
{
    if (provider::isLocal(provider))
        return QStringLiteral("Private loopback analysis using text and on-device OCR.");
    return QStringLiteral("Structured document analysis with the ") + provider::apiName(provider) + QLatin1Char('.');
}

bool pickerShowsChooser(AIProvider provider, bool connected)
{
    return provider::isLocal(provider) && connected;
}

// --- consent -------------------------------------------------------------------------------------

QString consentKicker(AIProvider provider)
{
    return QStringLiteral("ONE-TIME ") + name(provider).toUpper() + QStringLiteral(" CONSENT");
}

QString cloudRepresentation(HealthReportSourceKind kind)
{
    if (kind == HealthReportSourceKind::pdf)
        return QStringLiteral("A copy of this PDF");
    return QStringLiteral("An in-memory PDF representation of this ") + recordNoun(kind);
}

QString consentDisclosure(AIProvider provider, HealthReportSourceKind kind, bool remoteModel)
{
    const QString representation = cloudRepresentation(kind);
    switch (provider) {
    case AIProvider::openAI:
        return representation
               + QStringLiteral(" is sent over HTTPS to the OpenAI Responses API. Document processing can use "
                                "extracted text and page images. Orvu requests store=false; OpenAI API retention "
                                "and abuse-monitoring controls for your Platform organization still apply.");
    case AIProvider::claude:
        return representation
               + QStringLiteral(" is sent over HTTPS to the Anthropic Messages API. Claude can process page text, "
                                "images, charts, and tables. Anthropic API data handling and the terms/settings for "
                                "your organization still apply. Orvu does not claim zero retention unless your "
                                "Anthropic organization has that arrangement.");
    case AIProvider::gemini:
        return representation
               + QStringLiteral(" is sent over HTTPS to the Google Gemini API for document analysis. Google API data "
                                "handling and the terms and settings for your project apply. This is separate from a "
                                "consumer Gemini account.");
    case AIProvider::ollama:
    case AIProvider::llamaCpp:
    case AIProvider::lmStudio:
        break;
    }
    const QString original = QStringLiteral("The original ") + recordNoun(kind) + QStringLiteral(" remains encrypted on ")
                             + wording::thisComputer();
    if (remoteModel) {
        return original + QStringLiteral(", but the selected model is marked REMOTE by ") + name(provider)
               + QStringLiteral(". Orvu sends bounded page-linked text to the loopback app, which may forward it to "
                                "its cloud service. Review that service's privacy and retention terms before "
                                "continuing.");
    }
    return original
           + QStringLiteral(". Orvu extracts text locally and uses on-device OCR for images or scanned PDF pages, then "
                            "sends bounded page-linked text only to the selected loopback server. The address cannot "
                            "be changed to a LAN or public host.");
}

QString consentText(AIProvider provider, HealthReportSourceKind kind, bool remoteModel)
{
    const QString tail = QStringLiteral(" and that the output may be incomplete or incorrect.");
    if (!provider::isLocal(provider)) {
        return QStringLiteral("I understand ") + cloudRepresentation(kind).toLower() + QStringLiteral(" will be sent to ")
               + name(provider) + QStringLiteral(" for analysis") + tail;
    }
    if (remoteModel) {
        return QStringLiteral("I understand ") + name(provider)
               + QStringLiteral(" may forward extracted report text to the selected remote model") + tail;
    }
    return QStringLiteral("I understand extracted report text will be sent to the ") + name(provider)
           + QStringLiteral(" process on ") + wording::thisComputer() + tail;
}

QStringList consentCaveats()
{
    return {QStringLiteral("The result is educational decision support, not a diagnosis or treatment instruction."),
            QStringLiteral("Laboratory facts and flags remain separate from AI explanations."),
            QStringLiteral("This provider result must be checked against the original record, even if another AI "
                           "agrees.")};
}

QString analyzeTitle(AIProvider provider)
{
    return QStringLiteral("Analyze with ") + name(provider);
}

QString dataInformationTitle(AIProvider provider)
{
    if (provider::isLocal(provider))
        return QString();
    return QStringLiteral("Review ") + name(provider) + QStringLiteral(" data information");
}

// --- local model chooser -------------------------------------------------------------------------

QList<LocalModelOption> modelChoices(const QList<LocalModelOption> &listed, const QString &configuredModel,
                                     bool configuredIsRemote)
{
    if (!listed.isEmpty())
        return listed;
    return {LocalModelOption{configuredModel, configuredIsRemote}};
}

QString modelEntryText(const LocalModelOption &option)
{
    return option.isRemote ? option.name + QStringLiteral(" · REMOTE") : option.name;
}

QString remoteModelWarning(AIProvider provider)
{
    return QStringLiteral("REMOTE MODEL · Questions and attached verified context may leave ")
           + wording::thisComputer() + QStringLiteral(" through ") + name(provider) + QLatin1Char('.');
}

QString refreshModelsTitle(bool discovering)
{
    return discovering ? QStringLiteral("Refreshing…") : QStringLiteral("Refresh models");
}

// --- connection sheet ----------------------------------------------------------------------------

int connectionSheetHeight(bool connected, bool savedKey, bool ownIssue)
{
    if (connected)
        return 470;
    if (savedKey || ownIssue)
        return 700;
    return 620;
}

QString connectionTitle(AIProvider provider)
{
    return QStringLiteral("Connect ") + name(provider);
}

KeyRow keyRow(AIProvider provider, bool savedKey)
{
    const QString cloudTitle = savedKey ? QStringLiteral("Paste a replacement key (optional)")
                                        : QStringLiteral("Paste the API key");
    switch (provider) {
    case AIProvider::openAI: return {cloudTitle, QStringLiteral("OPENAI PROJECT KEY"), QStringLiteral("sk-proj-…")};
    case AIProvider::claude: return {cloudTitle, QStringLiteral("ANTHROPIC API KEY"), QStringLiteral("sk-ant-…")};
    case AIProvider::gemini: return {cloudTitle, QStringLiteral("GEMINI API KEY"), QStringLiteral("AIza…")};
    case AIProvider::ollama:
    case AIProvider::llamaCpp:
    case AIProvider::lmStudio:
        break;
    }
    return {QStringLiteral("Local token (optional)"), QStringLiteral("OPTIONAL LOCAL TOKEN"),
            QStringLiteral("Leave blank unless your local server requires one")};
}

QString modelIdPlaceholder(AIProvider provider)
{
    return provider::cloudModelPresets(provider).value(0).id;
}

QString connectedMessage(AIProvider provider, const QString &model)
{
    if (provider::isLocal(provider)) {
        return QStringLiteral("Orvu reached ") + provider::apiName(provider)
               + QStringLiteral(" through a loopback-only address. The configured model can now analyze extracted "
                                "report text and answer chat questions.");
    }
    return QStringLiteral("Orvu successfully called ") + provider::apiName(provider) + QStringLiteral(" with ") + model
           + QStringLiteral(". The key is stored in ") + wording::keyring()
           + QStringLiteral(" and is never displayed again.");
}

QString connectionPrivacyNote(AIProvider provider)
{
    if (provider::isLocal(provider)) {
        return QStringLiteral("Native tables, history, and chatbot replies run through your local server. Orvu accepts "
                              "only localhost, 127.0.0.1, or ::1 so report text cannot be pointed at a LAN or public "
                              "endpoint.");
    }
    return QStringLiteral("Native tables, graphs, comparisons, and chatbot replies use the ") + provider::apiName(provider)
           + QStringLiteral(". A consumer ") + provider::accountName(provider)
           + QStringLiteral(" subscription is separate. Orvu never sees your account password, browser cookies, or "
                            "subscription chats.");
}

QString securityBoundaryText(AIProvider provider)
{
    if (provider::isLocal(provider)) {
        return QStringLiteral("The endpoint is restricted to ") + wording::thisComputer()
               + QStringLiteral(". Optional tokens stay in ") + wording::keyring()
               + QStringLiteral(". Extracted report text and OCR output are sent only to the selected local process.");
    }
    return QStringLiteral("The key stays in ") + wording::keyring()
           + QStringLiteral(". Reports require provider-specific consent. Direct desktop keys are intended for this "
                            "single-user build; a multi-user service should use a controlled backend and "
                            "provider-specific enterprise data terms.");
}

QString testNote(AIProvider provider)
{
    if (provider::isLocal(provider))
        return QStringLiteral("Testing sends no record, profile name, or health data.");
    return QStringLiteral("Testing sends no record, profile name, or health data. API charges may apply.");
}

QString keyStepBadge(AIProvider provider)
{
    return provider::isLocal(provider) ? QStringLiteral("T") : QStringLiteral("2");
}

QString runtimeHint(AIProvider provider)
{
    return QStringLiteral("Start the server in ") + name(provider)
           + QStringLiteral(" first. The model must be loaded before testing.");
}

MainButton connectionMainButton(AIProvider provider, const QString &key, const QString &endpoint,
                                const QString &model, bool savedKey, bool testing)
{
    MainButton button;
    button.retest = text::isBlank(key) && savedKey;
    if (testing)
        button.title = QStringLiteral("Testing connection…");
    else
        button.title = button.retest ? QStringLiteral("Retest saved key") : QStringLiteral("Test & connect");
    if (testing)
        button.enabled = false;
    else if (button.retest)
        button.enabled = true;
    else if (provider::isLocal(provider))
        button.enabled = !endpoint.isEmpty() && !model.isEmpty();
    else
        button.enabled = !text::isBlank(key) && !text::isBlank(model);
    return button;
}

bool findModelsEnabled(const QString &endpoint, bool discovering)
{
    return !endpoint.isEmpty() && !discovering;
}

QString findModelsTitle(bool discovering)
{
    return discovering ? QStringLiteral("Finding…") : QStringLiteral("Find loaded models");
}

QString adoptedModel(const QList<LocalModelOption> &listed, const QString &current)
{
    if (listed.isEmpty())
        return current;
    for (const LocalModelOption &option : listed) {
        if (option.name == current)
            return current;
    }
    return listed.first().name;
}

// --- issue card ----------------------------------------------------------------------------------

QUrl pageURL(AIProvider provider, ProviderPage page)
{
    switch (page) {
    case ProviderPage::console: return provider::consoleURL(provider);
    case ProviderPage::dataControls: return provider::dataControlsURL(provider);
    case ProviderPage::billing: return provider::billingURL(provider);
    case ProviderPage::limits: return provider::limitsURL(provider);
    case ProviderPage::usage: return provider::usageURL(provider);
    case ProviderPage::accountChat: break;
    }
    return provider::accountChatURL(provider);
}

QList<PageButton> issueButtons(ProviderAPIErrorKind kind)
{
    QList<PageButton> buttons;
    if (kind == ProviderAPIErrorKind::billingRequired || kind == ProviderAPIErrorKind::quotaExceeded) {
        buttons.append({QStringLiteral("Open API billing"), ProviderPage::billing, true});
        buttons.append({QStringLiteral("Open limits"), ProviderPage::limits, false});
    } else if (kind == ProviderAPIErrorKind::unauthorized || kind == ProviderAPIErrorKind::permissionDenied) {
        buttons.append({QStringLiteral("Open provider console"), ProviderPage::console, false});
    }
    buttons.append({QStringLiteral("View usage"), ProviderPage::usage, false});
    return buttons;
}

QString issueHeading(ProviderAPIErrorKind kind)
{
    return ProviderAPIError::title(kind).toUpper();
}

QString requestIdLine(const std::optional<QString> &requestID)
{
    if (!requestID || requestID->isEmpty())
        return QString();
    return QStringLiteral("REQUEST ID · ") + *requestID;
}

// --- account hand-off ----------------------------------------------------------------------------

QString handoffKicker(AIProvider provider)
{
    return QStringLiteral("ACCOUNT HANDOFF · OFFICIAL ") + provider::accountName(provider).toUpper()
           + QStringLiteral(" SITE");
}

QString handoffTitle(AIProvider provider)
{
    return QStringLiteral("Use your ") + provider::accountName(provider) + QStringLiteral(" login");
}

QString handoffExplanation(AIProvider provider)
{
    return QStringLiteral("Orvu copies a constrained medical-analysis prompt and opens the official account site. "
                          "Upload the supported health record there yourself. Results remain in ")
           + provider::accountName(provider)
           + QStringLiteral(" and do not automatically become Orvu tables or graphs.");
}

QString handoffButton(AIProvider provider)
{
    return QStringLiteral("Log in / open ") + provider::accountName(provider);
}

// --- settings ------------------------------------------------------------------------------------

SettingsCardStatus settingsCardStatus(AIProvider provider, bool connected, bool savedKey)
{
    const bool local = provider::isLocal(provider);
    SettingsCardStatus status;
    status.button = connected ? QStringLiteral("Manage") : savedKey ? QStringLiteral("Repair") : QStringLiteral("Connect");
    status.accentDot = connected;
    if (connected) {
        status.title = QStringLiteral("Connected & tested");
        status.label = local ? QStringLiteral("LOOPBACK READY") : QStringLiteral("KEYRING READY");
    } else if (local) {
        status.title = QStringLiteral("Local server not connected");
        status.label = QStringLiteral("LOCAL SERVER REQUIRED");
    } else if (savedKey) {
        status.title = QStringLiteral("Saved key needs repair");
        status.label = QStringLiteral("BILLING OR LIMITS BLOCKED");
    } else {
        status.title = QStringLiteral("Not connected");
        status.label = QStringLiteral("API KEY REQUIRED");
    }
    return status;
}

QString settingsCardDescription(AIProvider provider, const QString &model)
{
    if (provider::isLocal(provider)) {
        return provider::apiName(provider)
               + QStringLiteral(" · configurable loaded model. Only loopback addresses are accepted; an optional token "
                                "stays in ")
               + wording::keyring() + QLatin1Char('.');
    }
    return provider::apiName(provider) + QStringLiteral(" · ") + model + QStringLiteral(". The API key stays in ")
           + wording::keyring() + QStringLiteral("; browser account sessions are never captured.");
}

int adaptiveColumns(qreal width, qreal minimum, qreal spacing)
{
    if (!(minimum > 0) || !std::isfinite(width))
        return 1;
    const int columns = int(std::floor((width + spacing) / (minimum + spacing)));
    return std::max(1, columns);
}

// --- chat ----------------------------------------------------------------------------------------

bool contextAttachesData(const QString &contextLabel)
{
    return contextLabel.startsWith(QLatin1String("Reviewed"));
}

QString contextNote(const QString &contextLabel)
{
    return contextAttachesData(contextLabel)
               ? QStringLiteral("Only the reviewed structured summary is attached.")
               : QStringLiteral("Questions are answered without report data until you verify an analysis.");
}

ComposerButton composerButton(AIProvider provider, bool connected, bool sending, const QString &draft,
                              bool quickChat)
{
    if (!connected) {
        return {ComposerAction::connect,
                quickChat ? QStringLiteral("Connect") : QStringLiteral("Connect ") + name(provider), true};
    }
    if (sending)
        return {ComposerAction::cancel, QStringLiteral("Cancel"), true};
    return {ComposerAction::ask, QStringLiteral("Ask"), draftIsSendable(draft)};
}

bool draftIsSendable(const QString &draft)
{
    return !text::isBlank(draft);
}

QString bubbleCaption(ChatRole role, AIProvider provider)
{
    return role == ChatRole::user ? QStringLiteral("YOU") : name(provider).toUpper();
}

QString thinkingText(AIProvider provider)
{
    return name(provider) + QStringLiteral(" is thinking…");
}

QString chatEmptyTitle(AIProvider provider)
{
    return QStringLiteral("Ask ") + name(provider);
}

QString coachDisclosure(AIProvider provider)
{
    return QStringLiteral("Sending shares this question and, when shown above, the verified summary with ")
           + name(provider)
           + QStringLiteral(". Chats live in memory only and clear when Orvu closes. Educational guidance—not "
                            "diagnosis or emergency care.");
}

QString nativeApiLine(bool connected)
{
    return connected ? QStringLiteral("NATIVE API READY") : QStringLiteral("NATIVE API NOT READY");
}

QString accountInsteadTitle(AIProvider provider, bool connected)
{
    if (connected || provider::isLocal(provider))
        return QString();
    return QStringLiteral("Use ") + provider::accountName(provider) + QStringLiteral(" account instead");
}

QString scopeTitle(ChatContextScope scope)
{
    switch (scope) {
    case ChatContextScope::none: return QStringLiteral("No health data");
    case ChatContextScope::currentReport: return QStringLiteral("Current report");
    case ChatContextScope::verifiedHistory: break;
    }
    return QStringLiteral("Verified history");
}

QString scopeSymbol(ChatContextScope scope)
{
    return scope == ChatContextScope::none ? QStringLiteral("lock") : QStringLiteral("doc.text");
}

QString scopeHelp(ChatContextScope scope)
{
    switch (scope) {
    case ChatContextScope::none: return QStringLiteral("Only your question is sent.");
    case ChatContextScope::currentReport: return QStringLiteral("Attach the selected provider's reviewed summary.");
    case ChatContextScope::verifiedHistory: break;
    }
    return QStringLiteral("Attach up to five reviewed summaries from the selected provider.");
}

QString useCaseDescription(HealthUseCase useCase)
{
    switch (useCase) {
    case HealthUseCase::explain: return QStringLiteral("Turn reviewed values into plain language.");
    case HealthUseCase::compare: return QStringLiteral("Describe direction across verified history.");
    case HealthUseCase::doctor: return QStringLiteral("Create a concise appointment agenda.");
    case HealthUseCase::nutrition: return QStringLiteral("Discuss realistic meals and substitutions.");
    case HealthUseCase::training: return QStringLiteral("Adapt movement to ability and constraints.");
    case HealthUseCase::supplements: return QStringLiteral("Review duplication, uncertainty, and questions.");
    case HealthUseCase::symptoms: break;
    }
    return QStringLiteral("Organize symptoms and decide the next care level.");
}

QString useCaseSymbol(HealthUseCase useCase)
{
    switch (useCase) {
    case HealthUseCase::explain: return QStringLiteral("text.book.closed");
    case HealthUseCase::compare: return QStringLiteral("arrow.left.arrow.right");
    case HealthUseCase::doctor: return QStringLiteral("person.text.rectangle");
    case HealthUseCase::nutrition: return QStringLiteral("leaf");
    case HealthUseCase::training: return QStringLiteral("figure.run");
    case HealthUseCase::supplements: return QStringLiteral("pills");
    case HealthUseCase::symptoms: break;
    }
    return QStringLiteral("cross.case");
}

} // namespace orvu::ui::rules

namespace orvu::ui {

namespace {

// A provider from a view enumeration value; out-of-range values read as the first provider.
AIProvider providerOf(int value)
{
    const QList<AIProvider> all = allCases<AIProvider>();
    return value >= 0 && value < all.size() ? all[value] : AIProvider::openAI;
}

HealthReportSourceKind kindOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return fromRawValue<HealthReportSourceKind>(value.toString()).value_or(HealthReportSourceKind::pdf);
    const QList<HealthReportSourceKind> all = allCases<HealthReportSourceKind>();
    const int index = value.toInt();
    return index >= 0 && index < all.size() ? all[index] : HealthReportSourceKind::pdf;
}

QVariantList providerValues(bool cloud, bool local)
{
    QVariantList list;
    for (AIProvider provider : allCases<AIProvider>()) {
        const bool isLocal = provider::isLocal(provider);
        if ((isLocal && local) || (!isLocal && cloud))
            list.append(int(provider));
    }
    return list;
}

QList<LocalModelOption> optionsFrom(const QVariantList &list)
{
    QList<LocalModelOption> options;
    for (const QVariant &entry : list) {
        const QVariantMap map = entry.toMap();
        options.append({map.value(QStringLiteral("name")).toString(), map.value(QStringLiteral("isRemote")).toBool()});
    }
    return options;
}

} // namespace

QString AiRules::displayName(int provider) { return provider::displayName(providerOf(provider)); }
QString AiRules::rawValue(int provider) { return orvu::rawValue(providerOf(provider)); }
int AiRules::providerNamed(const QString &raw)
{
    const auto provider = fromRawValue<AIProvider>(raw);
    return provider ? int(*provider) : -1;
}
bool AiRules::isLocal(int provider) { return provider::isLocal(providerOf(provider)); }
QString AiRules::accountName(int provider) { return provider::accountName(providerOf(provider)); }
QVariantList AiRules::providers() { return providerValues(true, true); }
QVariantList AiRules::cloudProviders() { return providerValues(true, false); }
QVariantList AiRules::localProviders() { return providerValues(false, true); }

QVariantList AiRules::modelPresets(int provider)
{
    QVariantList list;
    for (const CloudModelPreset &preset : provider::cloudModelPresets(providerOf(provider)))
        list.append(QVariantMap{{"id", preset.id}, {"name", preset.name}, {"detail", preset.detail}});
    return list;
}

QString AiRules::consentMetaLine(const QVariant &kind, const QString &sourceSummary, qint64 byteCount)
{
    return rules::consentMetaLine(kindOf(kind), sourceSummary, byteCount);
}

QString AiRules::pickerMetaLine(const QVariant &kind, const QString &sourceSummary, qint64 byteCount)
{
    return rules::pickerMetaLine(kindOf(kind), sourceSummary, byteCount);
}

QVariantMap AiRules::pickerBadge(bool connected, bool savedKey)
{
    const rules::Badge badge = rules::pickerBadge(connected, savedKey);
    return {{"text", badge.text}, {"accent", badge.accent}};
}

QString AiRules::pickerDescription(int provider) { return rules::pickerDescription(providerOf(provider)); }
bool AiRules::pickerShowsChooser(int provider, bool connected)
{
    return rules::pickerShowsChooser(providerOf(provider), connected);
}
QString AiRules::consentKicker(int provider) { return rules::consentKicker(providerOf(provider)); }
QString AiRules::consentDisclosure(int provider, const QVariant &kind, bool remoteModel)
{
    return rules::consentDisclosure(providerOf(provider), kindOf(kind), remoteModel);
}
QString AiRules::consentText(int provider, const QVariant &kind, bool remoteModel)
{
    return rules::consentText(providerOf(provider), kindOf(kind), remoteModel);
}
QString AiRules::analyzeTitle(int provider) { return rules::analyzeTitle(providerOf(provider)); }
QString AiRules::dataInformationTitle(int provider) { return rules::dataInformationTitle(providerOf(provider)); }

QVariantList AiRules::modelChoices(const QVariantList &listed, const QString &configuredModel, bool configuredIsRemote)
{
    QVariantList list;
    for (const LocalModelOption &option : rules::modelChoices(optionsFrom(listed), configuredModel, configuredIsRemote)) {
        list.append(QVariantMap{
            {"name", option.name}, {"isRemote", option.isRemote}, {"text", rules::modelEntryText(option)}});
    }
    return list;
}

QString AiRules::remoteModelWarning(int provider) { return rules::remoteModelWarning(providerOf(provider)); }
QString AiRules::connectionTitle(int provider) { return rules::connectionTitle(providerOf(provider)); }

QVariantMap AiRules::keyRow(int provider, bool savedKey)
{
    const rules::KeyRow row = rules::keyRow(providerOf(provider), savedKey);
    return {{"title", row.title}, {"label", row.label}, {"placeholder", row.placeholder}};
}

QString AiRules::modelIdPlaceholder(int provider) { return rules::modelIdPlaceholder(providerOf(provider)); }
QString AiRules::connectedMessage(int provider, const QString &model)
{
    return rules::connectedMessage(providerOf(provider), model);
}
QString AiRules::connectionPrivacyNote(int provider) { return rules::connectionPrivacyNote(providerOf(provider)); }
QString AiRules::securityBoundaryText(int provider) { return rules::securityBoundaryText(providerOf(provider)); }
QString AiRules::testNote(int provider) { return rules::testNote(providerOf(provider)); }
QString AiRules::keyStepBadge(int provider) { return rules::keyStepBadge(providerOf(provider)); }
QString AiRules::runtimeHint(int provider) { return rules::runtimeHint(providerOf(provider)); }

QVariantMap AiRules::connectionMainButton(int provider, const QString &key, const QString &endpoint,
                                          const QString &model, bool savedKey, bool testing)
{
    const rules::MainButton button =
        rules::connectionMainButton(providerOf(provider), key, endpoint, model, savedKey, testing);
    return {{"retest", button.retest}, {"title", button.title}, {"enabled", button.enabled}};
}

QString AiRules::adoptedModel(const QVariantList &listed, const QString &current)
{
    return rules::adoptedModel(optionsFrom(listed), current);
}

QVariantList AiRules::issueButtons(const QString &kind)
{
    QVariantList list;
    const auto parsed = fromRawValue<ProviderAPIErrorKind>(kind);
    if (!parsed)
        return list;
    for (const rules::PageButton &button : rules::issueButtons(*parsed))
        list.append(QVariantMap{{"title", button.title}, {"page", int(button.page)}, {"primary", button.primary}});
    return list;
}

QString AiRules::issueHeading(const QString &kind)
{
    const auto parsed = fromRawValue<ProviderAPIErrorKind>(kind);
    return parsed ? rules::issueHeading(*parsed) : QString();
}

QString AiRules::requestIdLine(const QVariant &requestID)
{
    if (requestID.isNull() || !requestID.isValid())
        return QString();
    return rules::requestIdLine(requestID.toString());
}

QString AiRules::handoffKicker(int provider) { return rules::handoffKicker(providerOf(provider)); }
QString AiRules::handoffTitle(int provider) { return rules::handoffTitle(providerOf(provider)); }
QString AiRules::handoffExplanation(int provider) { return rules::handoffExplanation(providerOf(provider)); }
QString AiRules::handoffButton(int provider) { return rules::handoffButton(providerOf(provider)); }

QVariantMap AiRules::settingsCardStatus(int provider, bool connected, bool savedKey)
{
    const rules::SettingsCardStatus status = rules::settingsCardStatus(providerOf(provider), connected, savedKey);
    return {{"title", status.title}, {"label", status.label}, {"button", status.button}, {"accentDot", status.accentDot}};
}

QString AiRules::settingsCardDescription(int provider, const QString &model)
{
    return rules::settingsCardDescription(providerOf(provider), model);
}

QVariantMap AiRules::composerButton(int provider, bool connected, bool sending, const QString &draft, bool quickChat)
{
    const rules::ComposerButton button = rules::composerButton(providerOf(provider), connected, sending, draft, quickChat);
    static const char *const actions[] = {"cancel", "ask", "connect"};
    return {{"action", QString::fromLatin1(actions[int(button.action)])},
            {"title", button.title},
            {"enabled", button.enabled}};
}

QString AiRules::bubbleCaption(const QString &role, int provider)
{
    return rules::bubbleCaption(fromRawValue<ChatRole>(role).value_or(ChatRole::assistant), providerOf(provider));
}

QString AiRules::thinkingText(int provider) { return rules::thinkingText(providerOf(provider)); }
QString AiRules::chatEmptyTitle(int provider) { return rules::chatEmptyTitle(providerOf(provider)); }
QString AiRules::coachDisclosure(int provider) { return rules::coachDisclosure(providerOf(provider)); }
QString AiRules::accountInsteadTitle(int provider, bool connected)
{
    return rules::accountInsteadTitle(providerOf(provider), connected);
}

QVariantList AiRules::scopes()
{
    QVariantList list;
    for (ChatContextScope scope : allCases<ChatContextScope>()) {
        list.append(QVariantMap{{"scope", int(scope)},
                                {"title", rules::scopeTitle(scope)},
                                {"symbol", rules::scopeSymbol(scope)},
                                {"help", rules::scopeHelp(scope)}});
    }
    return list;
}

QString AiRules::scopeSymbol(int scope)
{
    return rules::scopeSymbol(allCases<ChatContextScope>().value(scope, ChatContextScope::none));
}

QString AiRules::scopeHelp(int scope)
{
    return rules::scopeHelp(allCases<ChatContextScope>().value(scope, ChatContextScope::none));
}

QVariantList AiRules::useCases(bool coachOnly)
{
    const QList<HealthUseCase> cases = coachOnly ? usecase::coachShortcuts() : allCases<HealthUseCase>();
    QVariantList list;
    for (HealthUseCase useCase : cases) {
        list.append(QVariantMap{{"useCase", int(useCase)},
                                {"title", usecase::title(useCase)},
                                {"prompt", usecase::prompt(useCase)},
                                {"description", rules::useCaseDescription(useCase)},
                                {"symbol", rules::useCaseSymbol(useCase)}});
    }
    return list;
}

QString AiRules::useCasePrompt(int useCase)
{
    return usecase::prompt(allCases<HealthUseCase>().value(useCase, HealthUseCase::explain));
}

} // namespace orvu::ui
