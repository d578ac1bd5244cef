// The provider issue, account hand-off and model settings cards (see ProviderCardRules.h).

#include "ProviderCardRules.h"

#include "model/PlatformWording.h"
#include "model/ProviderPages.h"

#include <algorithm>
#include <cmath>

namespace orvu::ui::rules {

// --- issue card ----------------------------------------------------------------------------------

QUrl pageURL(AIProvider provider, ProviderPage page)
{
    // accountChat leaves the switch for the return at the end, which also gives a value outside
    // the enumeration a defined result.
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

// The order of the appends is the order of the buttons. A billing failure gives three (billing,
// limits, usage), a key failure two (console, usage) and any other kind usage alone, so the list
// is never empty.
QList<PageButton> issueButtons(ProviderAPIErrorKind kind)
{
    QList<PageButton> buttons;
    if (kind == ProviderAPIErrorKind::billingRequired || kind == ProviderAPIErrorKind::quotaExceeded) {
        // The only button marked primary; for the other kinds no button stands out.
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
    // The optional is tested before it is dereferenced. An empty id counts as none, so the label
    // never appears with nothing after it.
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

// Uses accountName, as the other hand-off texts do, because the card is about the site's login;
// the settings descriptions use apiName for the API connection.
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
    // A connection outranks a saved key. This choice does not look at local, so an unconnected
    // local runtime with a saved credential gets "Repair" beside the label "LOCAL SERVER
    // REQUIRED".
    status.button = connected ? QStringLiteral("Manage") : savedKey ? QStringLiteral("Repair") : QStringLiteral("Connect");
    status.accentDot = connected;
    if (connected) {
        status.title = QStringLiteral("Connected & tested");
        status.label = local ? QStringLiteral("LOOPBACK READY") : QStringLiteral("KEYRING READY");
    } else if (local) {
        // Tested before savedKey, so a local runtime never gets the texts about a key, billing or
        // limits.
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
    // The model argument is not used in this branch; a local runtime's card speaks of a
    // configurable model without naming one.
    if (provider::isLocal(provider)) {
        return provider::apiName(provider)
               + QStringLiteral(" · configurable loaded model. Only loopback addresses are accepted; an optional token "
                                "stays in ")
               + wording::keyring() + QLatin1Char('.');
    }
    return provider::apiName(provider) + QStringLiteral(" · ") + model + QStringLiteral(". The API key stays in ")
           + wording::keyring() + QStringLiteral("; browser account sessions are never captured.");
}

// n cells need n * minimum + (n - 1) * spacing, which fits while n <= (width + spacing) / (minimum
// + spacing). With minimum 220 and spacing 20, a width of 700 gives 720 / 240 = 3 columns, and 699
// gives 2.
int adaptiveColumns(qreal width, qreal minimum, qreal spacing)
{
    // Written as a negated comparison so that a NaN minimum is caught along with zero and negative
    // ones. A NaN or infinite width must not reach the conversion to int, which is undefined for
    // it.
    if (!(minimum > 0) || !std::isfinite(width))
        return 1;
    const int columns = int(std::floor((width + spacing) / (minimum + spacing)));
    // A width below one cell rounds down to 0, as 100 does in the example above (120 / 240), and
    // is raised to 1.
    return std::max(1, columns);
}

} // namespace orvu::ui::rules
