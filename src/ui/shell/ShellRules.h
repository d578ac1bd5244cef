#pragma once

#include "model/Enumerations.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// What the window's frame shows: the sidebar's groups, badges, status card and version line, the
// top bar's status texts and appearance button, the skin tiles and the menu commands' enabling.
// QML places these; the functions decide.
namespace orvu::ui::rules {

// The sidebar's three groups, in the order they are listed (Review before Records).
QList<QList<OrvuSection>> navigationGroups();

// The counts the sidebar's badges are made from. Each badge counts what its section's page opens
// on: Records its reports and data sheets, Biomarkers the page's source values
// (AppModel::sourceValueCount), Trends the reports that have an analysis or a local extraction,
// each once, History the values of the source the page opens on (longitudinal::chosenSource over
// `sourcePoints`, AppModel::sourcePointCounts).
struct NavCounts
{
    qint64 reports = 0;
    qint64 dataSheets = 0;
    qint64 reviewItems = 0;
    qint64 sourceValues = 0;
    qint64 reportsWithResults = 0;
    // Values by source: "ocr", "sheet", "manual" and each provider raw value.
    QHash<QString, qint64> sourcePoints;
};
// The badge of a section entry: the count grouped as every count is (countNumber()), or none.
// Only Review, Records, Biomarkers, Trends and History carry one, and only while their count is
// at least 1.
std::optional<QString> navBadge(OrvuSection section, const NavCounts &counts);
// What a badge counts, in words, for the entry's description ("272 source values", "3 reports and
// 1 data sheet", "6 values from Local extraction · no AI"); empty where there is no badge.
QString navBadgeMeaning(OrvuSection section, const NavCounts &counts);

// The sidebar's status card.
struct SidebarStatus
{
    bool urgent = false; // the dot takes the alarm colour instead of the accent
    QString title;
    QString message;
};
// An unusable vault wins over connected providers; so does a library opened read-only (a later
// version wrote it): nothing the window does is saved, which the status must not call ready. With
// the vault ready, any connected provider gives "<count> AI CONNECTED" (no singular form).
SidebarStatus sidebarStatus(bool vaultReady, qint64 connectedProviders, bool libraryReadOnly = false);

// "ORVU <version> · PRIVATE PILOT"; "DEV" stands in for a missing version. The version is used as
// it is, untrimmed.
QString versionLabel(const std::optional<QString> &version);

// The notice the window shows while the vault is blocked: the coordinator's own sentence (or the
// sidebar's keyring sentence when it has none), and when no Secret Service answers on the session
// bus, a hint to start the desktop's keyring.
struct VaultNotice
{
    QString title;
    QString message;
    QString hint; // empty when a keyring answers
};
VaultNotice vaultNotice(const std::optional<QString> &coordinatorMessage, bool keyringAnswers);

// The top bar's status line.
QString vaultStatusText(bool vaultReady, bool libraryReadOnly = false);
QString aiStatusText(qint64 connectedProviders);
// The appearance button: its symbol name and its help text.
QString appearanceSymbol(AppearancePreference appearance);
QString appearanceHelp(AppearancePreference appearance);
// The keyboard hint of the search pill ("Ctrl+K").
QString searchShortcutHint();

// The skin tile's one-line description.
QString skinDescription(AppSkin skin);

// The fill of a selected sidebar entry and of the avatar's initials, and the label drawn on it: the
// skin's accent, or on surfaces drawn dark the accent for dark grounds (the notion skin's near-black
// accent would vanish there). The label is white unless white would be hard to read on the fill
// (contrast under 3:1); then it takes the skin's ink.
struct AccentFill
{
    QColor fill;
    QColor label;
};
// The accent fill of the scheme and the label that reads on it (accentFill(), onAccentLabel()).
AccentFill selectionColours(AppSkin skin, bool schemeDark, bool increasedContrast = false);

// Menu commands: every command is off while the workspace is locked; "Lock Orvu" is also off
// while the privacy lock is switched off.
// A menu title with its mnemonic ("&File"): the title without the ampersand, its mnemonic letter
// underlined (as styled text, "<u>F</u>ile") only when `showMnemonic`; "&&" is a literal
// ampersand (written "&amp;" in the styled text). Titles are the program's own texts.
QString mnemonicTitle(const QString &title, bool showMnemonic);
// The text of a menu command's shortcut as the desktop writes it ("Ctrl+Shift+N", "Ctrl+Q"); a
// shortcut is a key sequence text or a standard key. Empty for none.
QString shortcutText(const QVariant &shortcut);

bool workspaceCommandEnabled(bool privacyLocked);
bool lockCommandEnabled(bool privacyLockEnabled, bool privacyLocked);

} // namespace orvu::ui::rules

namespace orvu::ui {

// The rules above for QML (the singleton "ShellRules"). Sections and skins are passed as the
// coordinator's view enumerations (their case order is the model's).
class ShellRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // [[{"section", "title", "symbol"}, …], …]: the three groups of entries.
    Q_INVOKABLE static QVariantList navigationGroups();
    // The badge text, or "" for none, and what it counts ("" for none), from the counts
    // {reports, reviewItems, sourceValues, reportsWithResults, scanned, reviewedSheets}.
    // The menu bar's titles, in order, with the mnemonic letter after "&" ("&File").
    Q_INVOKABLE static QStringList menuTitles() { return {QStringLiteral("&File"), QStringLiteral("&Workspace")}; }
    Q_INVOKABLE static QString navBadge(int section, const QVariantMap &counts);
    Q_INVOKABLE static QString navBadgeMeaning(int section, const QVariantMap &counts);
    // {"urgent", "title", "message"}.
    Q_INVOKABLE static QVariantMap sidebarStatus(bool vaultReady, int connectedProviders, bool libraryReadOnly);
    // The version line for the application's version ("" for none).
    Q_INVOKABLE static QString versionLabel(const QString &version);
    // {"title", "message", "hint"}; the message is the coordinator's vaultStatusMessage (null or a text).
    Q_INVOKABLE static QVariantMap vaultNotice(const QVariant &coordinatorMessage, bool keyringAnswers);
    Q_INVOKABLE static QString vaultStatusText(bool vaultReady, bool libraryReadOnly)
    {
        return rules::vaultStatusText(vaultReady, libraryReadOnly);
    }
    Q_INVOKABLE static QString aiStatusText(int connectedProviders) { return rules::aiStatusText(connectedProviders); }
    Q_INVOKABLE static QString appearanceSymbol(int appearance);
    Q_INVOKABLE static QString appearanceHelp(int appearance);
    Q_INVOKABLE static QString searchShortcutHint() { return rules::searchShortcutHint(); }
    // selectionColours() for a skin title: {"fill", "label"}.
    Q_INVOKABLE static QVariantMap selectionColours(const QString &skin, bool schemeDark, bool increasedContrast);
    // [{"skin", "title", "description"}, …] in case order.
    Q_INVOKABLE static QVariantList skins();
    // The section's title (its raw value).
    Q_INVOKABLE static QString sectionTitle(int section);
    // The section's name in object names and on the command line: its case name ("careTeam").
    Q_INVOKABLE static QString sectionKey(int section);
    // The section a key or a title names (either spelling, any letter case), or -1.
    Q_INVOKABLE static int sectionNamed(const QString &name);
    Q_INVOKABLE static QString mnemonicTitle(const QString &title, bool showMnemonic)
    {
        return rules::mnemonicTitle(title, showMnemonic);
    }
    Q_INVOKABLE static QString shortcutText(const QVariant &shortcut) { return rules::shortcutText(shortcut); }
    Q_INVOKABLE static bool workspaceCommandEnabled(bool privacyLocked)
    {
        return rules::workspaceCommandEnabled(privacyLocked);
    }
    Q_INVOKABLE static bool lockCommandEnabled(bool privacyLockEnabled, bool privacyLocked)
    {
        return rules::lockCommandEnabled(privacyLockEnabled, privacyLocked);
    }
};

} // namespace orvu::ui
