// The QML singleton "AiRules" over the AI views' rooms (see AiRules.h).

#include "AiRules.h"

#include "AiRecordText.h"
#include "ChatRules.h"
#include "ConnectionSheetRules.h"
#include "ConsentRules.h"
#include "ProviderCardRules.h"
#include "ProviderPickerRules.h"
#include "model/ChatValues.h"
#include "model/RawEnum.h"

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

QString AiRules::reportName(const QString &fileName) { return rules::reportName(fileName); }
QString AiRules::fileSize(qint64 bytes) { return rules::fileSize(bytes); }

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

QString AiRules::resultBadge(bool hasResult, bool reviewed) { return rules::resultBadge(hasResult, reviewed); }
QString AiRules::pickerPill(bool hasResult) { return rules::pickerPill(hasResult); }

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
QStringList AiRules::consentCaveats() { return rules::consentCaveats(); }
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
QString AiRules::refreshModelsTitle(bool discovering) { return rules::refreshModelsTitle(discovering); }

int AiRules::connectionSheetHeight(bool connected, bool savedKey, bool ownIssue)
{
    return rules::connectionSheetHeight(connected, savedKey, ownIssue);
}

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

bool AiRules::findModelsEnabled(const QString &endpoint, bool discovering)
{
    return rules::findModelsEnabled(endpoint, discovering);
}

QString AiRules::findModelsTitle(bool discovering) { return rules::findModelsTitle(discovering); }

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

int AiRules::adaptiveColumns(qreal width, qreal minimum, qreal spacing)
{
    return rules::adaptiveColumns(width, minimum, spacing);
}

bool AiRules::contextAttachesData(const QString &label) { return rules::contextAttachesData(label); }
QString AiRules::contextNote(const QString &label) { return rules::contextNote(label); }

QVariantMap AiRules::composerButton(int provider, bool connected, bool sending, const QString &draft, bool quickChat)
{
    const rules::ComposerButton button = rules::composerButton(providerOf(provider), connected, sending, draft, quickChat);
    static const char *const actions[] = {"cancel", "ask", "connect"};
    return {{"action", QString::fromLatin1(actions[int(button.action)])},
            {"title", button.title},
            {"enabled", button.enabled}};
}

bool AiRules::draftIsSendable(const QString &draft) { return rules::draftIsSendable(draft); }

QString AiRules::bubbleCaption(const QString &role, int provider)
{
    return rules::bubbleCaption(fromRawValue<ChatRole>(role).value_or(ChatRole::assistant), providerOf(provider));
}

QString AiRules::thinkingText(int provider) { return rules::thinkingText(providerOf(provider)); }
QString AiRules::chatEmptyTitle(int provider) { return rules::chatEmptyTitle(providerOf(provider)); }
QString AiRules::coachDisclosure(int provider) { return rules::coachDisclosure(providerOf(provider)); }
QString AiRules::nativeApiLine(bool connected) { return rules::nativeApiLine(connected); }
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
