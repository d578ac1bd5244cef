#pragma once

// The AI views' rules as the QML singleton "AiRules": each member reads its arguments as the
// views hold them (view enumeration values, raw values, maps), asks the room that decides it
// (AiRecordText, ProviderPickerRules, ConsentRules, ConnectionSheetRules, ProviderCardRules,
// ChatRules) and answers in plain values.

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace orvu::ui {

// The AI views' rules for QML (the singleton "AiRules"). Providers and scopes are the coordinator's
// view enumerations (AppModel.Provider, …; their case order is the model's); a record kind is
// either its view enumeration value or its raw value ("pdf"); an issue's kind is its raw value.
class AiRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString displayName(int provider);
    Q_INVOKABLE static QString rawValue(int provider);
    // The provider a raw value names ("llama_cpp"), or -1.
    Q_INVOKABLE static int providerNamed(const QString &raw);
    Q_INVOKABLE static bool isLocal(int provider);
    Q_INVOKABLE static QString accountName(int provider);
    // The six providers in order, as view enumeration values.
    Q_INVOKABLE static QVariantList providers();
    Q_INVOKABLE static QVariantList cloudProviders();
    Q_INVOKABLE static QVariantList localProviders();
    // [{"id", "name", "detail"}] of the provider's presets.
    Q_INVOKABLE static QVariantList modelPresets(int provider);

    Q_INVOKABLE static QString reportName(const QString &fileName);
    Q_INVOKABLE static QString fileSize(qint64 bytes);
    Q_INVOKABLE static QString consentMetaLine(const QVariant &kind, const QString &sourceSummary, qint64 byteCount);
    Q_INVOKABLE static QString pickerMetaLine(const QVariant &kind, const QString &sourceSummary, qint64 byteCount);

    // {"text", "accent"}.
    Q_INVOKABLE static QVariantMap pickerBadge(bool connected, bool savedKey);
    Q_INVOKABLE static QString resultBadge(bool hasResult, bool reviewed);
    Q_INVOKABLE static QString pickerPill(bool hasResult);
    Q_INVOKABLE static QString pickerDescription(int provider);
    Q_INVOKABLE static bool pickerShowsChooser(int provider, bool connected);

    Q_INVOKABLE static QString consentKicker(int provider);
    Q_INVOKABLE static QString consentDisclosure(int provider, const QVariant &kind, bool remoteModel);
    Q_INVOKABLE static QString consentText(int provider, const QVariant &kind, bool remoteModel);
    Q_INVOKABLE static QStringList consentCaveats();
    Q_INVOKABLE static QString analyzeTitle(int provider);
    Q_INVOKABLE static QString dataInformationTitle(int provider);

    // [{"name", "isRemote", "text"}] from a listing given as [{"name", "isRemote"}].
    Q_INVOKABLE static QVariantList modelChoices(const QVariantList &listed, const QString &configuredModel,
                                                 bool configuredIsRemote);
    Q_INVOKABLE static QString remoteModelWarning(int provider);
    Q_INVOKABLE static QString refreshModelsTitle(bool discovering);

    Q_INVOKABLE static int connectionSheetHeight(bool connected, bool savedKey, bool ownIssue);
    Q_INVOKABLE static QString connectionTitle(int provider);
    // {"title", "label", "placeholder"}.
    Q_INVOKABLE static QVariantMap keyRow(int provider, bool savedKey);
    Q_INVOKABLE static QString modelIdPlaceholder(int provider);
    Q_INVOKABLE static QString connectedMessage(int provider, const QString &model);
    Q_INVOKABLE static QString connectionPrivacyNote(int provider);
    Q_INVOKABLE static QString securityBoundaryText(int provider);
    Q_INVOKABLE static QString testNote(int provider);
    Q_INVOKABLE static QString keyStepBadge(int provider);
    Q_INVOKABLE static QString runtimeHint(int provider);
    // {"retest", "title", "enabled"}.
    Q_INVOKABLE static QVariantMap connectionMainButton(int provider, const QString &key, const QString &endpoint,
                                                        const QString &model, bool savedKey, bool testing);
    Q_INVOKABLE static bool findModelsEnabled(const QString &endpoint, bool discovering);
    Q_INVOKABLE static QString findModelsTitle(bool discovering);
    Q_INVOKABLE static QString adoptedModel(const QVariantList &listed, const QString &current);

    // [{"title", "page" (AppModel.ProviderPage), "primary"}] for an issue's kind (raw value).
    Q_INVOKABLE static QVariantList issueButtons(const QString &kind);
    Q_INVOKABLE static QString issueHeading(const QString &kind);
    Q_INVOKABLE static QString requestIdLine(const QVariant &requestID);

    Q_INVOKABLE static QString handoffKicker(int provider);
    Q_INVOKABLE static QString handoffTitle(int provider);
    Q_INVOKABLE static QString handoffExplanation(int provider);
    Q_INVOKABLE static QString handoffButton(int provider);

    // {"title", "label", "button", "accentDot"}.
    Q_INVOKABLE static QVariantMap settingsCardStatus(int provider, bool connected, bool savedKey);
    Q_INVOKABLE static QString settingsCardDescription(int provider, const QString &model);
    Q_INVOKABLE static int adaptiveColumns(qreal width, qreal minimum, qreal spacing);

    Q_INVOKABLE static bool contextAttachesData(const QString &label);
    Q_INVOKABLE static QString contextNote(const QString &label);
    // {"action" ("cancel", "ask", "connect"), "title", "enabled"}.
    Q_INVOKABLE static QVariantMap composerButton(int provider, bool connected, bool sending, const QString &draft,
                                                  bool quickChat);
    Q_INVOKABLE static bool draftIsSendable(const QString &draft);
    // `role`: "user" or "assistant".
    Q_INVOKABLE static QString bubbleCaption(const QString &role, int provider);
    Q_INVOKABLE static QString thinkingText(int provider);
    Q_INVOKABLE static QString chatEmptyTitle(int provider);
    Q_INVOKABLE static QString coachDisclosure(int provider);
    Q_INVOKABLE static QString nativeApiLine(bool connected);
    Q_INVOKABLE static QString accountInsteadTitle(int provider, bool connected);
    // [{"scope", "title", "symbol", "help"}] in scope order.
    Q_INVOKABLE static QVariantList scopes();
    Q_INVOKABLE static QString scopeSymbol(int scope);
    Q_INVOKABLE static QString scopeHelp(int scope);
    // [{"useCase", "title", "prompt", "description", "symbol"}] of the given use cases (all seven when `coachOnly` is false).
    Q_INVOKABLE static QVariantList useCases(bool coachOnly);
    Q_INVOKABLE static QString useCasePrompt(int useCase);
};

} // namespace orvu::ui
