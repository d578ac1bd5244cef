#pragma once

#include "model/Enumerations.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// What the privacy-lock screen and its password prompt, the command palette and the profile and
// privacy page show: which block, row, card state and text. QML places these; the functions
// decide.
namespace orvu::ui::rules {

// --- the privacy-lock screen and the password prompt ---------------------------------------------

// "Your health workspace is hidden until the system confirms the current device owner."
QString lockExplanation();
// The prompt's question and its refusing button (the owner check's own wording), when it unlocks.
QString passwordPromptReason();
QString passwordPromptCancelTitle();
// The same prompt when switching the lock on, where nothing is locked yet: it says what the
// password is for, and declining only cancels the switch.
QString enablingPromptReason();
QString enablingPromptCancelTitle();

// --- the command palette ---------------------------------------------------------------------------

// What the palette shows under its search field.
enum class PaletteBlock { quickActions, noMatches, results };
// Quick actions while the query, trimmed of white space and line breaks, has fewer than two
// characters (grapheme clusters, no case folding); from two on the results, or the message that
// nothing matched when there are none.
PaletteBlock paletteBlock(const QString &query, qsizetype resultCount);

// "<count> item waiting" for exactly one, else "<count> items waiting" (0 takes the plural).
// Plain decimal digits without grouping.
QString reviewWaitingText(qint64 count);

// The palette's four quick actions, in the order they are listed. `key` names what the action
// does: "addReport", "addMeasurement", "openReview", "askAI".
struct QuickAction
{
    QString key;
    QString title;
    QString detail;
    QString symbol;
};
QList<QuickAction> quickActions(qint64 reviewItemCount, const QString &chatContextLabel);

// --- the privacy-lock and vault cards ---------------------------------------------------------------

// The privacy-lock card: the switch always shows the coordinator's value (so a switch turned on
// stays drawn off until the owner check succeeds) and takes no input while a check runs.
struct LockCardState
{
    bool switchOn = false;
    bool switchEnabled = true;
    bool showsStatusLine = false; // "DEVICE OWNER AUTHENTICATION ENABLED"
    bool showsProgress = false;
    bool showsLockNow = false;
};
LockCardState lockCard(bool privacyLockEnabled, bool configuring);
// The card's explanation.
QString lockCardDescription();

// The vault card: READY exactly when the vault is ready; a running load only disables the retry.
struct VaultCardState
{
    bool ready = true;
    // Usable, but not whole: drawn in the urgent colour (originals the library names are missing).
    bool attention = false;
    QString symbol;
    QString title;
    QString badge;
    QString message;
    bool showsRetry = false;
    bool retryEnabled = false;
};
// `message`: the coordinator's vault status, shown whatever the state; without one the default
// explanation of the encryption. `readOnly`: the library is a later version's, kept as it is.
// `missingOriginals`: records whose originals the Vault folder lacks; a vault missing any is never
// called healthy.
VaultCardState vaultCard(bool vaultReady, bool loadingWorkspace, const std::optional<QString> &message,
                         bool readOnly = false, int missingOriginals = 0);
// What the vault card says of the files in the Vault folder that no record names, sealed or not:
// how many, where, and that they are kept. None when there are none.
std::optional<QString> unnamedOriginalsNote(int count, const QString &folder);
// What the vault card and the status run say of the originals the library names that are not in
// the Vault folder: how many, where they belong, and that a backup may hold them. None when
// there are none.
std::optional<QString> missingOriginalsNote(int count, const QString &folder);

// --- the profile and privacy page ---------------------------------------------------------------------

// "Save name" is enabled when the name holds anything besides white space and line breaks.
bool canSaveName(const QString &name);
// The photo remover's title, or none when it is hidden (no photo and no photo error).
std::optional<QString> photoRemoverTitle(bool hasPhoto, bool hasPhotoError);
// The segment's title: "System", "Light", "Dark".
QString appearanceTitle(AppearancePreference appearance);
// The appearance card's heading: "<title> appearance".
QString appearanceHeading(AppearancePreference appearance);

// One numbered row of the data-flow card.
struct FlowRow
{
    QString number;
    QString title;
    QString detail;
};
// The six rows, "01" to "06".
QList<FlowRow> dataFlowRows();

// The delete card's explanation and the confirmation's title and message.
QString deleteAllDescription();
QString deleteAllAlertTitle();
QString deleteAllAlertMessage();

} // namespace orvu::ui::rules

namespace orvu::ui {

// The rules above for QML (the singleton "PrivacyRules"). Appearances are the coordinator's view
// enumeration (its case order is the model's). Every function is pure: bindings pass the
// coordinator's properties in, so they follow their notify signals.
class PrivacyRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString lockExplanation READ lockExplanation CONSTANT)
    Q_PROPERTY(QString passwordPromptReason READ passwordPromptReason CONSTANT)
    Q_PROPERTY(QString passwordPromptCancelTitle READ passwordPromptCancelTitle CONSTANT)
    Q_PROPERTY(QString enablingPromptReason READ enablingPromptReason CONSTANT)
    Q_PROPERTY(QString enablingPromptCancelTitle READ enablingPromptCancelTitle CONSTANT)
    Q_PROPERTY(QString lockCardDescription READ lockCardDescription CONSTANT)
    Q_PROPERTY(QVariantList dataFlowRows READ dataFlowRows CONSTANT)
    Q_PROPERTY(QString deleteAllDescription READ deleteAllDescription CONSTANT)
    Q_PROPERTY(QString deleteAllAlertTitle READ deleteAllAlertTitle CONSTANT)
    Q_PROPERTY(QString deleteAllAlertMessage READ deleteAllAlertMessage CONSTANT)

public:
    // The palette's blocks as QML sees them.
    enum class Block { QuickActions, NoMatches, Results };
    Q_ENUM(Block)

    using QObject::QObject;

    static QString lockExplanation() { return rules::lockExplanation(); }
    static QString passwordPromptReason() { return rules::passwordPromptReason(); }
    static QString passwordPromptCancelTitle() { return rules::passwordPromptCancelTitle(); }
    static QString enablingPromptReason() { return rules::enablingPromptReason(); }
    static QString enablingPromptCancelTitle() { return rules::enablingPromptCancelTitle(); }
    static QString lockCardDescription() { return rules::lockCardDescription(); }
    // [{"number", "title", "detail"}, …]
    static QVariantList dataFlowRows();
    static QString deleteAllDescription() { return rules::deleteAllDescription(); }
    static QString deleteAllAlertTitle() { return rules::deleteAllAlertTitle(); }
    static QString deleteAllAlertMessage() { return rules::deleteAllAlertMessage(); }

    Q_INVOKABLE static orvu::ui::PrivacyRules::Block paletteBlock(const QString &query, int resultCount);
    Q_INVOKABLE static QString reviewWaitingText(int count) { return rules::reviewWaitingText(count); }
    // [{"key", "title", "detail", "symbol"}, …]
    Q_INVOKABLE static QVariantList quickActions(int reviewItemCount, const QString &chatContextLabel);
    // {"switchOn", "switchEnabled", "showsStatusLine", "showsProgress", "showsLockNow"}
    Q_INVOKABLE static QVariantMap lockCard(bool privacyLockEnabled, bool configuring);
    // {"ready", "attention", "symbol", "title", "badge", "message", "showsRetry", "retryEnabled"};
    // `message` is the coordinator's vaultStatusMessage (text or null).
    Q_INVOKABLE static QVariantMap vaultCard(bool vaultReady, bool loadingWorkspace, const QVariant &message,
                                             bool readOnly = false, int missingOriginals = 0);
    // The notes, or "" when there is none.
    Q_INVOKABLE static QString unnamedOriginalsNote(int count, const QString &folder)
    {
        return rules::unnamedOriginalsNote(count, folder).value_or(QString());
    }
    Q_INVOKABLE static QString missingOriginalsNote(int count, const QString &folder)
    {
        return rules::missingOriginalsNote(count, folder).value_or(QString());
    }
    Q_INVOKABLE static bool canSaveName(const QString &name) { return rules::canSaveName(name); }
    // The remover's title, or "" when it is hidden; the photo and its error as the coordinator
    // gives them (bytes or null, text or null).
    Q_INVOKABLE static QString photoRemoverTitle(const QVariant &photo, const QVariant &photoError);
    // [{"appearance", "title", "symbol"}, …] in case order.
    Q_INVOKABLE static QVariantList appearanceSegments();
    Q_INVOKABLE static QString appearanceHeading(int appearance);
};

} // namespace orvu::ui
