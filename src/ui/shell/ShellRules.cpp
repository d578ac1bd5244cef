/*
 * Turns counts, flags and enumeration values into the text, symbols and colours of the window's
 * navigation, status lines and commands. The functions in the rules namespace hold the decisions;
 * the ShellRules methods further down translate QML's indexes, maps and null values, call them and
 * pack the answers into QML types again. No state is kept between calls. Sections and appearances
 * cross to QML as positions in allCases, so the order of that list is part of the contract, and
 * the table of section keys has to follow it.
 */
#include "ShellRules.h"

#include "model/PlatformWording.h"
#include "ui/history/HistoryRules.h"
#include "ui/kit/ViewRules.h"

#include <QGuiApplication>
#include <QKeySequence>

#include <algorithm>
#include <iterator>

namespace orvu::ui::rules {

// Navigation order, not case order: review stands before records here, while the section keys
// below have records first. A position in these lists therefore can't serve as a section index;
// ShellRules::navigationGroups() looks each index up.
QList<QList<OrvuSection>> navigationGroups()
{
    using S = OrvuSection;
    return {
        {S::today, S::review, S::records, S::biomarkers, S::trends, S::history, S::timeline},
        {S::plan, S::coach, S::progress},
        {S::careTeam, S::modelSettings, S::privacy},
    };
}

namespace {

// The source History opens on, as the page chooses it.
QString historyOpening(const NavCounts &counts)
{
    // The test passes for a source with at least one point; a key missing from the map reads as 0
    // and fails it.
    return longitudinal::chosenSource(QStringLiteral("ocr"), [&counts](const QString &source) {
        return counts.sourcePoints.value(longitudinal::pointSourceKey(source)) > 0;
    });
}

// The count a section's badge shows, or none.
std::optional<qint64> badgeCount(OrvuSection section, const NavCounts &counts)
{
    qint64 value = 0;
    switch (section) {
    case OrvuSection::review:
        value = counts.reviewItems;
        break;
    case OrvuSection::records:
        // Each count is clamped before the sum, so a negative one can't eat into the other: -1
        // reports and 3 data sheets give 3, not 2.
        value = std::max<qint64>(counts.reports, 0) + std::max<qint64>(counts.dataSheets, 0);
        break;
    case OrvuSection::biomarkers:
        value = counts.sourceValues;
        break;
    case OrvuSection::trends:
        value = counts.reportsWithResults;
        break;
    case OrvuSection::history:
        // navBadgeMeaning() calls historyOpening() with the same counts, so the number and the
        // source named beside it agree.
        value = counts.sourcePoints.value(longitudinal::pointSourceKey(historyOpening(counts)));
        break;
    default:
        return std::nullopt;
    }
    // Zero and negative counts become none here, so callers only test for a value; 1 is the
    // smallest number shown.
    if (value < 1)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QString> navBadge(OrvuSection section, const NavCounts &counts)
{
    const std::optional<qint64> value = badgeCount(section, counts);
    if (!value)
        return std::nullopt;
    return countNumber(*value);
}

// Gives an empty string whenever navBadge() gives none, because both start from badgeCount().
QString navBadgeMeaning(OrvuSection section, const NavCounts &counts)
{
    const std::optional<qint64> value = badgeCount(section, counts);
    if (!value)
        return QString();
    switch (section) {
    case OrvuSection::review:
        return countText(*value, QStringLiteral("item")) + QStringLiteral(" to review");
    case OrvuSection::records: {
        // A part at zero or below is left out: 2 reports and 0 data sheets name only the reports,
        // while 2 and 1 are joined by "and". The sum is at least 1 at this point, so at least one
        // part is present.
        QStringList parts;
        if (counts.reports > 0)
            parts << countText(counts.reports, QStringLiteral("report"));
        if (counts.dataSheets > 0)
            parts << countText(counts.dataSheets, QStringLiteral("data sheet"));
        return parts.join(QStringLiteral(" and "));
    }
    case OrvuSection::biomarkers:
        return countText(*value, QStringLiteral("source value"));
    case OrvuSection::trends:
        return countText(*value, QStringLiteral("report")) + QStringLiteral(" with an analysis or a local extraction");
    case OrvuSection::history:
        return countText(*value, QStringLiteral("value")) + QStringLiteral(" from ")
            + longitudinal::sourceLabel(historyOpening(counts));
    default:
        return QString();
    }
}

// The first match wins: an unavailable vault hides the read-only notice, and either one hides the
// provider count. The leading flag is the urgent mark, set just for the two states in which work
// can't be saved. With a ready, writable vault, 2 providers lead to the "AI CONNECTED" title and 0
// to "LOCAL VAULT READY".
SidebarStatus sidebarStatus(bool vaultReady, qint64 connectedProviders, bool libraryReadOnly)
{
    if (!vaultReady)
        return {true, QStringLiteral("VAULT UNAVAILABLE"),
                QStringLiteral("Orvu cannot save reports until ") + wording::keyringNoun()
                    + QStringLiteral(" access is available.")};
    if (libraryReadOnly)
        return {true, QStringLiteral("READ-ONLY VAULT"),
                QStringLiteral("A later version of Orvu wrote this library: nothing you do here is saved.")};
    if (connectedProviders >= 1)
        return {false, countNumber(connectedProviders) + QStringLiteral(" AI CONNECTED"),
                QStringLiteral("Cloud disclosure or local processing is confirmed per report.")};
    return {false, QStringLiteral("LOCAL VAULT READY"),
            QStringLiteral("Reports remain encrypted here until you connect a provider.")};
}

QString versionLabel(const std::optional<QString> &version)
{
    return QStringLiteral("ORVU ") + version.value_or(QStringLiteral("DEV")) + QStringLiteral(" \u00B7 PRIVATE PILOT");
}

QString vaultStatusText(bool vaultReady, bool libraryReadOnly)
{
    // Tested before read-only, the same precedence as in sidebarStatus(), so the two texts don't
    // contradict each other when both conditions hold.
    if (!vaultReady)
        return QStringLiteral("LOCAL VAULT UNAVAILABLE");
    return libraryReadOnly ? QStringLiteral("READ-ONLY VAULT") : QStringLiteral("ENCRYPTED LOCAL VAULT");
}

QString aiStatusText(qint64 connectedProviders)
{
    if (connectedProviders >= 1)
        return countNumber(connectedProviders) + QStringLiteral(" AI READY \u00B7 CONSENT REQUIRED");
    return QStringLiteral("AI NOT CONNECTED");
}

QString appearanceSymbol(AppearancePreference appearance)
{
    switch (appearance) {
    case AppearancePreference::light:
        return QStringLiteral("sun.max");
    case AppearancePreference::dark:
        return QStringLiteral("moon");
    // System leaves the switch instead of returning, so the half-filled circle also answers for a
    // value outside the cases.
    case AppearancePreference::system:
        break;
    }
    return QStringLiteral("circle.lefthalf.filled");
}

QString appearanceHelp(AppearancePreference appearance)
{
    QString name = QStringLiteral("System");
    if (appearance == AppearancePreference::light)
        name = QStringLiteral("Light");
    else if (appearance == AppearancePreference::dark)
        name = QStringLiteral("Dark");
    return QStringLiteral("Appearance: ") + name + QStringLiteral(". Click to toggle light and dark.");
}

QString searchShortcutHint()
{
    return QStringLiteral("Ctrl+K");
}

QString skinDescription(AppSkin skin)
{
    switch (skin) {
    case AppSkin::glass:
        return QStringLiteral("OpenAI blue glass, depth, and soft light.");
    case AppSkin::terminal:
        return QStringLiteral("Focused monochrome workspace with green command accents.");
    case AppSkin::macOS9:
        return QStringLiteral("Platinum surfaces and calm classic Mac geometry.");
    case AppSkin::windows95:
        return QStringLiteral("Clean stone panels with restrained desktop-era edges.");
    // This case shares the text after the switch with a value outside the cases, so the function
    // returns a description on every path.
    case AppSkin::notion:
        break;
    }
    return QStringLiteral("Warm paper, quiet borders, and content-first rhythm.");
}

AccentFill selectionColours(AppSkin skin, bool schemeDark, bool increasedContrast)
{
    // Fill and label must come from the same three arguments, or the text could be paired with a
    // fill it wasn't picked for.
    return {accentFill(skin, schemeDark, increasedContrast), onAccentLabel(skin, schemeDark, increasedContrast)};
}

VaultNotice vaultNotice(const std::optional<QString> &coordinatorMessage, bool keyringAnswers)
{
    VaultNotice notice;
    // The notice is written for a blocked vault, hence the fixed false here and in the fallback
    // message.
    notice.title = vaultStatusText(false);
    // An empty message counts like a missing one. Both fall back to the sidebar's sentence, so
    // that wording is kept in one place.
    notice.message = coordinatorMessage && !coordinatorMessage->isEmpty() ? *coordinatorMessage
                                                                         : sidebarStatus(false, 0).message;
    if (!keyringAnswers)
        notice.hint = QStringLiteral("No keyring answers on this desktop. Start your desktop's keyring "
                                     "(GNOME Keyring or KWallet), then retry.");
    return notice;
}

// In a title, & marks the next character as the mnemonic and && stands for one ampersand. With
// showMnemonic the result is rich text, escaped and with the marked letter underlined; without it,
// plain text with the markers removed. "&Save && Close" reads "Save & Close" either way, with the
// S underlined in the rich form.
QString mnemonicTitle(const QString &title, bool showMnemonic)
{
    QString result;
    bool underlined = false;
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title[i];
        // A single & at the very end has nothing to mark, fails the size test and is kept as an
        // ordinary character.
        if (c == QLatin1Char('&') && i + 1 < title.size()) {
            // The increment consumes the marked character too, so the second & of a pair can't
            // start a marker of its own: "&&File" gives an ampersand and a plain "File".
            const QChar next = title[++i];
            if (next == QLatin1Char('&')) {
                result += showMnemonic ? QStringLiteral("&amp;") : QStringLiteral("&");
            } else if (showMnemonic && !underlined) {
                result += QStringLiteral("<u>") + QString(next).toHtmlEscaped() + QStringLiteral("</u>");
                // Just the first mark is underlined and later ones merely lose their &, so "&Open
                // &File" underlines the O alone.
                underlined = true;
            } else {
                result += showMnemonic ? QString(next).toHtmlEscaped() : QString(next);
            }
            continue;
        }
        // Escaping belongs to the rich form; in plain text the entities would show up as literal
        // characters.
        result += showMnemonic ? QString(c).toHtmlEscaped() : QString(c);
    }
    return result;
}

QString shortcutText(const QVariant &shortcut)
{
    if (!shortcut.isValid() || shortcut.isNull())
        return {};
    QKeySequence sequence;
    // Text is tested before numbers because QVariant also reports a string as convertible to int,
    // and "Ctrl+S" would then be taken for a standard-key number.
    if (shortcut.userType() == QMetaType::QString) {
        sequence = QKeySequence(shortcut.toString());
    } else if (shortcut.canConvert<int>()) {
        if (!qGuiApp) // the desktop's key bindings come from the platform theme
            return {};
        // A standard key may have several bindings on a platform and the first is shown. One
        // without bindings leaves the sequence empty, and so the text.
        const QList<QKeySequence> bindings = QKeySequence::keyBindings(QKeySequence::StandardKey(shortcut.toInt()));
        if (!bindings.isEmpty())
            sequence = bindings.first();
    } else if (shortcut.canConvert<QKeySequence>()) {
        sequence = shortcut.value<QKeySequence>();
    }
    return sequence.toString(QKeySequence::NativeText);
}

bool workspaceCommandEnabled(bool privacyLocked)
{
    return !privacyLocked;
}

bool lockCommandEnabled(bool privacyLockEnabled, bool privacyLocked)
{
    // With the lock switched off there is nothing to engage, whatever the second flag says; with
    // it on, the command is available until the workspace is locked.
    if (!privacyLockEnabled)
        return false;
    return !privacyLocked;
}

} // namespace orvu::ui::rules

namespace orvu::ui {

namespace {

// QML passes enumeration values as plain integers, so they are bounds-checked here: -1 or the
// number of cases gives none. The callers choose the fallback, empty text for sections and system
// for appearances.
template<typename Enum>
std::optional<Enum> caseAt(int index)
{
    const QList<Enum> cases = allCases<Enum>();
    if (index < 0 || index >= cases.size())
        return std::nullopt;
    return cases.at(index);
}

// The inverse of caseAt(): a section absent from allCases gives -1, which caseAt() turns back into
// none.
int indexOf(OrvuSection section)
{
    return int(allCases<OrvuSection>().indexOf(section));
}

// Case names in case order.
const char *const sectionKeys[] = {"today",    "records", "review",   "biomarkers", "trends",
                                   "history",  "timeline", "plan",    "coach",      "progress",
                                   "careTeam", "modelSettings", "privacy"};

} // namespace

QString ShellRules::sectionKey(int section)
{
    // Bounded by the key table itself: 1 gives "records", 12 gives "privacy" and 13 an empty
    // string. A new section needs its key at its own case position, or the keys after it name the
    // wrong sections.
    if (section < 0 || section >= int(std::size(sectionKeys)))
        return QString();
    return QLatin1String(sectionKeys[section]);
}

int ShellRules::sectionNamed(const QString &name)
{
    const QList<OrvuSection> cases = allCases<OrvuSection>();
    // Stops at the shorter of the two lists, so neither is read past its end. Key and title both
    // match without regard to case: "careTeam" and "CARETEAM" give 10, an unknown name -1.
    for (int i = 0; i < int(std::size(sectionKeys)) && i < cases.size(); ++i) {
        if (name.compare(QLatin1String(sectionKeys[i]), Qt::CaseInsensitive) == 0
            || name.compare(rawValue(cases.at(i)), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariantList ShellRules::navigationGroups()
{
    QVariantList groups;
    for (const QList<OrvuSection> &group : rules::navigationGroups()) {
        QVariantList entries;
        for (OrvuSection section : group) {
            entries.append(QVariantMap{
                {QStringLiteral("section"), indexOf(section)},
                {QStringLiteral("title"), rawValue(section)},
                {QStringLiteral("symbol"), section::symbol(section)},
            });
        }
        // The explicit QVariant keeps the group as one element; appending the bare list would
        // splice its entries into the outer list and lose the grouping.
        groups.append(QVariant(entries));
    }
    return groups;
}

namespace {

rules::NavCounts navCounts(const QVariantMap &counts)
{
    // A missing or non-numeric entry reads as 0, which badgeCount() turns into no badge.
    const auto read = [&counts](const char *key) { return counts.value(QLatin1String(key)).toLongLong(); };
    rules::NavCounts result;
    result.reports = read("reports");
    result.dataSheets = read("dataSheets");
    result.reviewItems = read("reviewItems");
    result.sourceValues = read("sourceValues");
    result.reportsWithResults = read("reportsWithResults");
    // The keys are copied unchanged, so they must already have the form
    // longitudinal::pointSourceKey() returns, or History's lookup finds 0 points.
    const QVariantMap points = counts.value(QStringLiteral("sourcePoints")).toMap();
    for (auto it = points.cbegin(); it != points.cend(); ++it)
        result.sourcePoints.insert(it.key(), it.value().toLongLong());
    return result;
}

} // namespace

QString ShellRules::navBadge(int section, const QVariantMap &counts)
{
    const auto which = caseAt<OrvuSection>(section);
    return which ? rules::navBadge(*which, navCounts(counts)).value_or(QString()) : QString();
}

QString ShellRules::navBadgeMeaning(int section, const QVariantMap &counts)
{
    const auto which = caseAt<OrvuSection>(section);
    return which ? rules::navBadgeMeaning(*which, navCounts(counts)) : QString();
}

QVariantMap ShellRules::sidebarStatus(bool vaultReady, int connectedProviders, bool libraryReadOnly)
{
    const rules::SidebarStatus status = rules::sidebarStatus(vaultReady, connectedProviders, libraryReadOnly);
    return {{QStringLiteral("urgent"), status.urgent},
            {QStringLiteral("title"), status.title},
            {QStringLiteral("message"), status.message}};
}

QString ShellRules::versionLabel(const QString &version)
{
    // Empty text becomes none here, because the rule falls back to "DEV" for a missing version but
    // not for an empty one.
    return rules::versionLabel(version.isEmpty() ? std::nullopt : std::optional<QString>(version));
}

QString ShellRules::appearanceSymbol(int appearance)
{
    return rules::appearanceSymbol(caseAt<AppearancePreference>(appearance).value_or(AppearancePreference::system));
}

QString ShellRules::appearanceHelp(int appearance)
{
    return rules::appearanceHelp(caseAt<AppearancePreference>(appearance).value_or(AppearancePreference::system));
}

QVariantList ShellRules::skins()
{
    QVariantList result;
    const QList<AppSkin> cases = allCases<AppSkin>();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // The number is the skin's position in allCases, while selectionColours() takes the skin
        // as setting text; the two aren't interchangeable.
        result.append(QVariantMap{{QStringLiteral("skin"), int(i)},
                                  {QStringLiteral("title"), rawValue(cases[i])},
                                  {QStringLiteral("description"), rules::skinDescription(cases[i])}});
    }
    return result;
}

QVariantMap ShellRules::vaultNotice(const QVariant &coordinatorMessage, bool keyringAnswers)
{
    std::optional<QString> message;
    // Null and undefined both become no message, which the rule then treats like empty text.
    if (coordinatorMessage.isValid() && !coordinatorMessage.isNull())
        message = coordinatorMessage.toString();
    const rules::VaultNotice notice = rules::vaultNotice(message, keyringAnswers);
    return {{QStringLiteral("title"), notice.title},
            {QStringLiteral("message"), notice.message},
            {QStringLiteral("hint"), notice.hint}};
}

QVariantMap ShellRules::selectionColours(const QString &skin, bool schemeDark, bool increasedContrast)
{
    const rules::AccentFill colours =
        rules::selectionColours(rules::skinFromSetting(skin), schemeDark, increasedContrast);
    return {{QStringLiteral("fill"), colours.fill}, {QStringLiteral("label"), colours.label}};
}

QString ShellRules::sectionTitle(int section)
{
    const auto which = caseAt<OrvuSection>(section);
    // Reads the title from the case itself, so unlike sectionKey() it needs no table kept in step.
    return which ? rawValue(*which) : QString();
}

} // namespace orvu::ui
