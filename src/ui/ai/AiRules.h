#pragma once

#include "ai/ProviderAPIError.h"
#include "model/ChatValues.h"
#include "model/Enumerations.h"
#include "model/RequestValues.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

// What the AI views show: the provider picker, the consent sheet, the local model chooser, the
// connection sheet with its issue and hand-off cards, the model settings cards and the chat.
// Every text and choice is decided here from plain inputs; QML only places and wires them.
namespace orvu::ui::rules {

// --- records as the AI sheets name them ----------------------------------------------------------

// "PDF", "IMAGE", "MD", "TEXT".
QString kindCode(HealthReportSourceKind kind);
// "PDF", "medical-report image", "Markdown report", "text report".
QString recordNoun(HealthReportSourceKind kind);
// The last path component of a file name without its last extension ("scans/Lab 2024.pdf" →
// "Lab 2024"); a name that is only an extension (".pdf") stays as it is.
QString reportName(const QString &fileName);
// A file size as the file manager words it: "1 byte", "512 bytes", "12 KB", "1.2 MB", "3.4 GB"
// (decimal units; kilobytes whole, larger units with one fraction digit; the user's locale).
QString fileSize(qint64 bytes);
// The record line of the consent card: kind code · source summary · size.
QString consentMetaLine(HealthReportSourceKind kind, const QString &sourceSummary, qint64 byteCount);
// The picker's line: the consent line followed by " · encrypted on this computer".
QString pickerMetaLine(HealthReportSourceKind kind, const QString &sourceSummary, qint64 byteCount);

// --- provider picker -----------------------------------------------------------------------------

// How ready a provider is, in the one order every view uses.
enum class Readiness { connected, savedKey, notConnected };
Readiness readiness(bool connected, bool savedKey);

struct Badge
{
    QString text;
    bool accent = false; // the accent colour, else the secondary text colour
};
// "CONNECTED & TESTED" (accent), "SAVED KEY · REPAIR REQUIRED", "CONNECTION REQUIRED".
Badge pickerBadge(bool connected, bool savedKey);
// "EXISTING RESULT REVIEWED", "EXISTING RESULT UNVERIFIED", or "" without a result.
QString resultBadge(bool hasResult, bool reviewed);
// "Analyze again" once the provider has a result for the report, else "Analyze".
QString pickerPill(bool hasResult);
// The row's one-line description of what the provider does with the report.
QString pickerDescription(AIProvider provider);
// The local model chooser hangs under a provider's row only for a connected local runtime.
bool pickerShowsChooser(AIProvider provider, bool connected);

// --- analysis consent ----------------------------------------------------------------------------

// "ONE-TIME <DISPLAY NAME> CONSENT".
QString consentKicker(AIProvider provider);
// "A copy of this PDF", or "An in-memory PDF representation of this <record noun>".
QString cloudRepresentation(HealthReportSourceKind kind);
// What leaves the computer, over which channel and under whose terms. `remoteModel` matters only
// for a local runtime.
QString consentDisclosure(AIProvider provider, HealthReportSourceKind kind, bool remoteModel);
// The label of the consent box.
QString consentText(AIProvider provider, HealthReportSourceKind kind, bool remoteModel);
// The three standing caveats, in order.
QStringList consentCaveats();
// "Analyze with <display name>".
QString analyzeTitle(AIProvider provider);
// "Review <display name> data information" for a cloud provider; "" for a local runtime (no button).
QString dataInformationTitle(AIProvider provider);

// --- local model chooser -------------------------------------------------------------------------

// The models offered: the runtime's last listing when it is not empty, else the configured model
// alone with its stored remote flag. Never empty.
QList<LocalModelOption> modelChoices(const QList<LocalModelOption> &listed, const QString &configuredModel,
                                     bool configuredIsRemote);
// "<name>", or "<name> · REMOTE".
QString modelEntryText(const LocalModelOption &option);
// "REMOTE MODEL · Questions and attached verified context may leave this computer through <name>."
QString remoteModelWarning(AIProvider provider);
// "Refreshing…" while the runtime's listing runs, else "Refresh models".
QString refreshModelsTitle(bool discovering);

// --- provider connection sheet -------------------------------------------------------------------

// The height of the sheet's scroll area: 470 connected, 700 with a saved key or an own issue,
// else 620.
int connectionSheetHeight(bool connected, bool savedKey, bool ownIssue);
// "Connect <display name>".
QString connectionTitle(AIProvider provider);
// The key row: its title, label and placeholder.
struct KeyRow
{
    QString title;
    QString label;
    QString placeholder;
};
KeyRow keyRow(AIProvider provider, bool savedKey);
// The placeholder of a cloud provider's model field: its built-in default model.
QString modelIdPlaceholder(AIProvider provider);
// The text of the connected status box.
QString connectedMessage(AIProvider provider, const QString &model);
// The note above the form: what leaves the computer and through which interface.
QString connectionPrivacyNote(AIProvider provider);
// The text of the security card.
QString securityBoundaryText(AIProvider provider);
// The note beside the main button.
QString testNote(AIProvider provider);
// "2" for a cloud provider's key step, "T" for a local runtime's token step.
QString keyStepBadge(AIProvider provider);
// "Start the server in <display name> first. The model must be loaded before testing."
QString runtimeHint(AIProvider provider);

// The main button of the form.
struct MainButton
{
    bool retest = false;   // "Retest saved key" (retrySavedConnection); else "Test & connect" (connect)
    QString title;         // "Testing connection…" while testing
    bool enabled = false;
};
MainButton connectionMainButton(AIProvider provider, const QString &key, const QString &endpoint,
                                const QString &model, bool savedKey, bool testing);
// "Find loaded models" may run while the endpoint is not empty (untrimmed) and no listing runs.
bool findModelsEnabled(const QString &endpoint, bool discovering);
// "Finding…" while the runtime's listing runs, else "Find loaded models".
QString findModelsTitle(bool discovering);
// The model the sheet keeps after a listing: the first listed model when the list is not empty and
// names no model exactly `current`; otherwise `current`.
QString adoptedModel(const QList<LocalModelOption> &listed, const QString &current);

// --- provider issue card -------------------------------------------------------------------------

// A page an issue card can open (the coordinator's AppModel::ProviderPage, in the same order).
enum class ProviderPage { console, dataControls, billing, limits, usage, accountChat };
QUrl pageURL(AIProvider provider, ProviderPage page);
struct PageButton
{
    QString title;
    ProviderPage page;
    bool primary = false;
};
// The buttons for a failure kind, left to right: billing and quota failures "Open API billing"
// (primary), "Open limits"; key and permission failures "Open provider console"; always last
// "View usage".
QList<PageButton> issueButtons(ProviderAPIErrorKind kind);
// The kind's title in capitals.
QString issueHeading(ProviderAPIErrorKind kind);
// "REQUEST ID · <id>", or "" when there is none or it is empty.
QString requestIdLine(const std::optional<QString> &requestID);

// --- account hand-off card -----------------------------------------------------------------------

QString handoffKicker(AIProvider provider);
QString handoffTitle(AIProvider provider);
QString handoffExplanation(AIProvider provider);
QString handoffButton(AIProvider provider);

// --- AI model settings ---------------------------------------------------------------------------

struct SettingsCardStatus
{
    QString title;
    QString label;
    QString button;
    bool accentDot = false; // the accent, else the secondary colour at 35 %
};
SettingsCardStatus settingsCardStatus(AIProvider provider, bool connected, bool savedKey);
// The card's description; a cloud provider's names its configured model as stored.
QString settingsCardDescription(AIProvider provider, const QString &model);
// Columns of an adaptive grid: as many cells of at least `minimum` with `spacing` between them as
// fit in `width`; at least one.
int adaptiveColumns(qreal width, qreal minimum, qreal spacing);

// --- chat ----------------------------------------------------------------------------------------

// Whether the chat context label says reviewed context goes with the next question.
bool contextAttachesData(const QString &contextLabel);
// The sentence under the context label.
QString contextNote(const QString &contextLabel);
// The composer's button.
enum class ComposerAction { cancel, ask, connect };
struct ComposerButton
{
    ComposerAction action = ComposerAction::ask;
    QString title;
    bool enabled = true;
};
// `quickChat`: the quick chat sheet's connect button reads only "Connect".
ComposerButton composerButton(AIProvider provider, bool connected, bool sending, const QString &draft,
                              bool quickChat);
// Whether a draft holds anything to send (not only white space and newlines).
bool draftIsSendable(const QString &draft);
// The caption over a bubble: "YOU" for the user's question, the provider's display name in
// capitals for an answer.
QString bubbleCaption(ChatRole role, AIProvider provider);
// "<display name> is thinking…".
QString thinkingText(AIProvider provider);
// "Ask <display name>".
QString chatEmptyTitle(AIProvider provider);
// The coach's disclosure under the composer.
QString coachDisclosure(AIProvider provider);
// "NATIVE API READY" / "NATIVE API NOT READY".
QString nativeApiLine(bool connected);
// "Use <account name> account instead" for a cloud provider that is not connected; "" otherwise.
QString accountInsteadTitle(AIProvider provider, bool connected);
// The scope menu's entries: the title and symbol of each scope.
QString scopeTitle(ChatContextScope scope);
QString scopeSymbol(ChatContextScope scope);
QString scopeHelp(ChatContextScope scope);

// --- use-case grid -------------------------------------------------------------------------------

// The tile's one-line description and symbol name.
QString useCaseDescription(HealthUseCase useCase);
QString useCaseSymbol(HealthUseCase useCase);

} // namespace orvu::ui::rules

namespace orvu::ui {

// The rules above for QML (the singleton "AiRules"). Providers and scopes are the coordinator's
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

    Q_INVOKABLE static QString reportName(const QString &fileName) { return rules::reportName(fileName); }
    Q_INVOKABLE static QString fileSize(qint64 bytes) { return rules::fileSize(bytes); }
    Q_INVOKABLE static QString consentMetaLine(const QVariant &kind, const QString &sourceSummary, qint64 byteCount);
    Q_INVOKABLE static QString pickerMetaLine(const QVariant &kind, const QString &sourceSummary, qint64 byteCount);

    // {"text", "accent"}.
    Q_INVOKABLE static QVariantMap pickerBadge(bool connected, bool savedKey);
    Q_INVOKABLE static QString resultBadge(bool hasResult, bool reviewed) { return rules::resultBadge(hasResult, reviewed); }
    Q_INVOKABLE static QString pickerPill(bool hasResult) { return rules::pickerPill(hasResult); }
    Q_INVOKABLE static QString pickerDescription(int provider);
    Q_INVOKABLE static bool pickerShowsChooser(int provider, bool connected);

    Q_INVOKABLE static QString consentKicker(int provider);
    Q_INVOKABLE static QString consentDisclosure(int provider, const QVariant &kind, bool remoteModel);
    Q_INVOKABLE static QString consentText(int provider, const QVariant &kind, bool remoteModel);
    Q_INVOKABLE static QStringList consentCaveats() { return rules::consentCaveats(); }
    Q_INVOKABLE static QString analyzeTitle(int provider);
    Q_INVOKABLE static QString dataInformationTitle(int provider);

    // [{"name", "isRemote", "text"}] from a listing given as [{"name", "isRemote"}].
    Q_INVOKABLE static QVariantList modelChoices(const QVariantList &listed, const QString &configuredModel,
                                                 bool configuredIsRemote);
    Q_INVOKABLE static QString remoteModelWarning(int provider);
    Q_INVOKABLE static QString refreshModelsTitle(bool discovering) { return rules::refreshModelsTitle(discovering); }

    Q_INVOKABLE static int connectionSheetHeight(bool connected, bool savedKey, bool ownIssue)
    {
        return rules::connectionSheetHeight(connected, savedKey, ownIssue);
    }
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
    Q_INVOKABLE static bool findModelsEnabled(const QString &endpoint, bool discovering)
    {
        return rules::findModelsEnabled(endpoint, discovering);
    }
    Q_INVOKABLE static QString findModelsTitle(bool discovering) { return rules::findModelsTitle(discovering); }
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
    Q_INVOKABLE static int adaptiveColumns(qreal width, qreal minimum, qreal spacing)
    {
        return rules::adaptiveColumns(width, minimum, spacing);
    }

    Q_INVOKABLE static bool contextAttachesData(const QString &label) { return rules::contextAttachesData(label); }
    Q_INVOKABLE static QString contextNote(const QString &label) { return rules::contextNote(label); }
    // {"action" ("cancel", "ask", "connect"), "title", "enabled"}.
    Q_INVOKABLE static QVariantMap composerButton(int provider, bool connected, bool sending, const QString &draft,
                                                  bool quickChat);
    Q_INVOKABLE static bool draftIsSendable(const QString &draft) { return rules::draftIsSendable(draft); }
    // `role`: "user" or "assistant".
    Q_INVOKABLE static QString bubbleCaption(const QString &role, int provider);
    Q_INVOKABLE static QString thinkingText(int provider);
    Q_INVOKABLE static QString chatEmptyTitle(int provider);
    Q_INVOKABLE static QString coachDisclosure(int provider);
    Q_INVOKABLE static QString nativeApiLine(bool connected) { return rules::nativeApiLine(connected); }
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
