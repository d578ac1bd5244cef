/*
 * Decides the texts and visible states for the privacy lock, the command palette, the vault card,
 * the profile photo, the appearance choice and data deletion. The free functions in
 * orvu::ui::rules work from their arguments and fixed wording and keep nothing between calls. The
 * PrivacyRules methods further down serve QML: they convert its arguments, call those functions
 * and repack structs as maps, lists or a view enumeration. The map keys written there are what QML
 * reads, so a renamed key has to change on both sides.
 */
#include "PrivacyRules.h"
#include "ShellRules.h"

#include "model/Fmt.h"
#include "model/PlatformWording.h"
#include "model/TextRules.h"
#include "ui/kit/ViewRules.h"
#include "vault/DeviceOwnerAuthenticator.h"

namespace orvu::ui::rules {

QString lockExplanation()
{
    // The wording stands in mid-sentence, so it is lowercased; toLower() changes the whole phrase,
    // not just its first letter.
    return QStringLiteral("Your health workspace is hidden until %1 confirms the current device owner.")
        .arg(wording::theSystem().toLower());
}

QString passwordPromptReason()
{
    // Taken from the authenticator instead of being repeated here, so a change to its wording
    // shows up here too.
    return DeviceOwnerAuthenticator::reason();
}

QString passwordPromptCancelTitle()
{
    return DeviceOwnerAuthenticator::cancelTitle();
}

QString enablingPromptReason()
{
    return QStringLiteral("Confirm it is you to turn on Privacy Lock");
}

QString enablingPromptCancelTitle()
{
    return QStringLiteral("Cancel");
}

PaletteBlock paletteBlock(const QString &query, qsizetype resultCount)
{
    // The length test comes before the result count, so results left from a longer query cannot
    // show for a short one. Trimming comes first: " a " counts as 1 and keeps the quick actions,
    // while "ab" counts as 2 and goes on to the results. Counting graphemes means a letter with a
    // combining accent is still one character.
    if (text::graphemeCount(text::trimmed(query)) < 2)
        return PaletteBlock::quickActions;
    return resultCount > 0 ? PaletteBlock::results : PaletteBlock::noMatches;
}

QString reviewWaitingText(qint64 count)
{
    // Only exactly 1 takes the singular; zero reads as "items waiting" like any larger count.
    return rules::countNumber(count) + (count == 1 ? QStringLiteral(" item waiting") : QStringLiteral(" items waiting"));
}

QList<QuickAction> quickActions(qint64 reviewItemCount, const QString &chatContextLabel)
{
    // Fields are filled by position: key, title, detail, symbol. All four are strings, so swapping
    // two of them still compiles and shows the wrong text. The list order is kept on the way to
    // QML.
    return {
        {QStringLiteral("addReport"), QStringLiteral("Add health record"),
         QStringLiteral("PDF, image, text, CSV, JSON, or XLSX"), QStringLiteral("plus")},
        {QStringLiteral("addMeasurement"), QStringLiteral("Add quick measurement"),
         QStringLiteral("Store a source-labelled value locally"), QStringLiteral("gauge.with.dots.needle.33percent")},
        {QStringLiteral("openReview"), QStringLiteral("Open review inbox"), reviewWaitingText(reviewItemCount),
         QStringLiteral("checkmark.circle")},
        {QStringLiteral("askAI"), QStringLiteral("Ask AI"), chatContextLabel, QStringLiteral("bubble.left")},
    };
}

LockCardState lockCard(bool privacyLockEnabled, bool configuring)
{
    LockCardState state;
    state.switchOn = privacyLockEnabled;
    // While a change is being configured the switch is disabled but still shows the current
    // setting. With both arguments true it is on, disabled and accompanied by progress, and the
    // lock-now control stays visible because it depends on the setting alone.
    state.switchEnabled = !configuring;
    state.showsStatusLine = privacyLockEnabled;
    state.showsProgress = configuring;
    state.showsLockNow = privacyLockEnabled;
    return state;
}

QString lockCardDescription()
{
    return QStringLiteral("Require %1 when Orvu opens. If you leave the app, it locks after two minutes away.")
        .arg(wording::ownerAuthentication());
}

VaultCardState vaultCard(bool vaultReady, bool loadingWorkspace, const std::optional<QString> &message,
                         bool readOnly, int missingOriginals)
{
    VaultCardState state;
    state.ready = vaultReady;
    // The order of the tests sets the precedence. A ready, read-only vault with 3 missing
    // originals shows "READ-ONLY" and does not raise attention; the missing originals count only
    // when the vault is ready and writable. A vault that is not ready skips both tests and ends as
    // "BLOCKED".
    if (vaultReady && readOnly) {
        state.symbol = QStringLiteral("lock");
        state.title = QStringLiteral("Private vault is read-only");
        state.badge = QStringLiteral("READ-ONLY");
    } else if (vaultReady && missingOriginals > 0) {
        // This is the only branch that sets attention. The blocked state shares its symbol and
        // title, so those two cannot tell the states apart; ready and the badge do.
        state.attention = true;
        state.symbol = QStringLiteral("exclamationmark.shield");
        state.title = QStringLiteral("Private vault needs attention");
        state.badge = QStringLiteral("INCOMPLETE");
    } else if (vaultReady) {
        state.symbol = QStringLiteral("checkmark.shield");
        state.title = QStringLiteral("Private vault is healthy");
        state.badge = QStringLiteral("READY");
    } else {
        state.symbol = QStringLiteral("exclamationmark.shield");
        state.title = QStringLiteral("Private vault needs attention");
        state.badge = QStringLiteral("BLOCKED");
        // Retry is offered in this branch alone, and is disabled while the workspace is loading so
        // that a second attempt cannot be started from the card meanwhile.
        state.showsRetry = true;
        state.retryEnabled = !loadingWorkspace;
    }
    // A given message replaces the standard text whichever branch ran. Only a missing optional
    // falls back: a message that is present but empty stays empty.
    state.message = message.value_or(
        QStringLiteral("The library is encrypted with AES-GCM, protected by the original device-only keyring key, and "
                       "keeps a last-known-good encrypted state for local recovery."));
    return state;
}

std::optional<QString> unnamedOriginalsNote(int count, const QString &folder)
{
    // Zero or a negative count yields no note at all, so the caller can hide the line instead of
    // showing an empty one.
    if (count <= 0)
        return std::nullopt;
    const bool one = count == 1;
    // %4 stands twice and one argument fills both places. Passing all arguments in a single arg()
    // call also keeps a folder name containing something like "%1" from being substituted again,
    // which chained calls would do.
    return QStringLiteral("%1 in %2 %3 named by no record. Orvu keeps %4: a library restored from a backup may name %4 "
                          "again.")
        .arg(countText(count, QStringLiteral("file")), folder, one ? QStringLiteral("is") : QStringLiteral("are"),
             one ? QStringLiteral("it") : QStringLiteral("them"));
}

std::optional<QString> missingOriginalsNote(int count, const QString &folder)
{
    if (count <= 0)
        return std::nullopt;
    // "The original of 1 record is …, where it belongs", "The originals of 3 records are …".
    const bool single = count == 1;
    // Noun, verb, clause and pronoun must agree with the same count: 1 gives "original", "is", "it
    // belongs" and "it"; 3 gives "originals", "are", "they belong" and "them". The pronoun is held
    // in a variable and fills both places of %6.
    const QString it = single ? QStringLiteral("it") : QStringLiteral("them");
    return QStringLiteral("The %1 of %2 %3 missing from %4, where %5. A backup of that folder may hold %6: put %6 back "
                          "there and open Orvu again.")
        .arg(single ? QStringLiteral("original") : QStringLiteral("originals"),
             countText(count, QStringLiteral("record")), single ? QStringLiteral("is") : QStringLiteral("are"), folder,
             single ? QStringLiteral("it belongs") : QStringLiteral("they belong"), it);
}

bool canSaveName(const QString &name)
{
    // Tests for blankness and not just emptiness, so a name made only of spaces cannot be saved.
    return !text::isBlank(name);
}

std::optional<QString> photoRemoverTitle(bool hasPhoto, bool hasPhotoError)
{
    // The error is tested first, so when both flags are true the title speaks of the unreadable
    // photo. An error alone is enough to offer removal.
    if (hasPhotoError)
        return QStringLiteral("Remove unreadable photo");
    if (hasPhoto)
        return QStringLiteral("Remove photo");
    return std::nullopt;
}

QString appearanceTitle(AppearancePreference appearance)
{
    // Without a default label the compiler can warn when a new case is not handled here. The
    // system case breaks out to the final return, which also catches a value outside the
    // enumeration.
    switch (appearance) {
    case AppearancePreference::light:
        return QStringLiteral("Light");
    case AppearancePreference::dark:
        return QStringLiteral("Dark");
    case AppearancePreference::system:
        break;
    }
    return QStringLiteral("System");
}

QString appearanceHeading(AppearancePreference appearance)
{
    return appearanceTitle(appearance) + QStringLiteral(" appearance");
}

QList<FlowRow> dataFlowRows()
{
    const QString computer = wording::thisComputer();
    // The step numbers are literal text, not derived from the position, so inserting or moving a
    // row means renumbering the others by hand.
    return {
        {QStringLiteral("01"), QStringLiteral("Import"),
         QStringLiteral("The selected report, image, text file, or data sheet is encrypted with AES-GCM and a "
                        "keyring-backed key on %1.")
             .arg(computer)},
        {QStringLiteral("02"), QStringLiteral("Scan"),
         QStringLiteral("Private OCR extracts page-linked text and numeric candidates on %1. Optional Tesseract, "
                        "Python + pytesseract, or PaddleOCR engines can be selected in AI Models.")
             .arg(computer)},
        {QStringLiteral("03"), QStringLiteral("Choose"),
         QStringLiteral("Cloud API and open-source/local runtime settings are separated under AI Models. Secrets stay "
                        "in %1.")
             .arg(wording::keyring())},
        {QStringLiteral("04"), QStringLiteral("Approve"),
         QStringLiteral("Before each AI request, Orvu names the exact provider, model, record type, and data "
                        "boundary.")},
        {QStringLiteral("05"), QStringLiteral("Analyze"),
         QStringLiteral("A cloud provider receives a PDF representation over HTTPS; a local runtime receives "
                        "extracted page-linked text. Remote Ollama models are labeled.")},
        {QStringLiteral("06"), QStringLiteral("Verify"),
         QStringLiteral("Every AI result and local extraction preview must be compared with the original record "
                        "before it is relied on.")},
    };
}

QString deleteAllDescription()
{
    return QStringLiteral("Permanently removes encrypted health records and data sheets, manual measurements, all "
                          "provider analyses, completed actions, profile name and photo, and all saved AI "
                          "connections from %1.")
        .arg(wording::thisComputer());
}

QString deleteAllAlertTitle()
{
    return QStringLiteral("Delete all Orvu data?");
}

QString deleteAllAlertMessage()
{
    // Describes the same deletion as deleteAllDescription(), in fewer words; if the scope of the
    // deletion changes, both texts need to follow.
    return QStringLiteral("This cannot be undone. The encrypted reports, analyses, profile, and all saved AI "
                          "connections will be removed from %1.")
        .arg(wording::thisComputer());
}

} // namespace orvu::ui::rules

namespace orvu::ui {

namespace {

std::optional<QString> optionalText(const QVariant &value)
{
    // An undefined value from QML arrives as an invalid variant and null as a null one; both mean
    // "no text". For vaultCard() this is what brings in the standard message.
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    return value.toString();
}

bool present(const QVariant &value)
{
    // Accepts exactly the values that optionalText() would turn into text, but looks only at
    // presence and never at the content.
    return value.isValid() && !value.isNull();
}

} // namespace

QVariantList PrivacyRules::dataFlowRows()
{
    QVariantList rows;
    // The rules:: prefix is needed: inside this class the bare name would find the method itself,
    // not the free function.
    for (const rules::FlowRow &row : rules::dataFlowRows())
        rows.append(QVariantMap{{QStringLiteral("number"), row.number},
                                {QStringLiteral("title"), row.title},
                                {QStringLiteral("detail"), row.detail}});
    return rows;
}

PrivacyRules::Block PrivacyRules::paletteBlock(const QString &query, int resultCount)
{
    // Translated case by case instead of cast, so the two enumerations need not share their order
    // or values. Quick actions are also the result for anything unmatched.
    switch (rules::paletteBlock(query, resultCount)) {
    case rules::PaletteBlock::results:
        return Block::Results;
    case rules::PaletteBlock::noMatches:
        return Block::NoMatches;
    case rules::PaletteBlock::quickActions:
        break;
    }
    return Block::QuickActions;
}

QVariantList PrivacyRules::quickActions(int reviewItemCount, const QString &chatContextLabel)
{
    QVariantList actions;
    for (const rules::QuickAction &action : rules::quickActions(reviewItemCount, chatContextLabel))
        actions.append(QVariantMap{{QStringLiteral("key"), action.key},
                                   {QStringLiteral("title"), action.title},
                                   {QStringLiteral("detail"), action.detail},
                                   {QStringLiteral("symbol"), action.symbol}});
    return actions;
}

QVariantMap PrivacyRules::lockCard(bool privacyLockEnabled, bool configuring)
{
    const rules::LockCardState state = rules::lockCard(privacyLockEnabled, configuring);
    return {{QStringLiteral("switchOn"), state.switchOn},
            {QStringLiteral("switchEnabled"), state.switchEnabled},
            {QStringLiteral("showsStatusLine"), state.showsStatusLine},
            {QStringLiteral("showsProgress"), state.showsProgress},
            {QStringLiteral("showsLockNow"), state.showsLockNow}};
}

QVariantMap PrivacyRules::vaultCard(bool vaultReady, bool loadingWorkspace, const QVariant &message, bool readOnly,
                                    int missingOriginals)
{
    const rules::VaultCardState state =
        rules::vaultCard(vaultReady, loadingWorkspace, optionalText(message), readOnly, missingOriginals);
    return {{QStringLiteral("ready"), state.ready},
            {QStringLiteral("attention"), state.attention},
            {QStringLiteral("symbol"), state.symbol},
            {QStringLiteral("title"), state.title},
            {QStringLiteral("badge"), state.badge},
            {QStringLiteral("message"), state.message},
            {QStringLiteral("showsRetry"), state.showsRetry},
            {QStringLiteral("retryEnabled"), state.retryEnabled}};
}

QString PrivacyRules::photoRemoverTitle(const QVariant &photo, const QVariant &photoError)
{
    // No title becomes a null string, which QML sees as an empty one, so an empty result means
    // there is no removal button to show.
    return rules::photoRemoverTitle(present(photo), present(photoError)).value_or(QString());
}

QVariantList PrivacyRules::appearanceSegments()
{
    QVariantList segments;
    // The segments follow the order of allCases(). Each carries its case as an int, the same form
    // that appearanceHeading() takes back.
    for (AppearancePreference appearance : allCases<AppearancePreference>())
        segments.append(QVariantMap{{QStringLiteral("appearance"), int(appearance)},
                                    {QStringLiteral("title"), rules::appearanceTitle(appearance)},
                                    {QStringLiteral("symbol"), rules::appearanceSymbol(appearance)}});
    return segments;
}

QString PrivacyRules::appearanceHeading(int appearance)
{
    // The int is cast without a range check; a value that matches neither light nor dark ends as
    // "System appearance".
    return rules::appearanceHeading(AppearancePreference(appearance));
}

} // namespace orvu::ui
