// The provider picker's rows and the local model chooser (see ProviderPickerRules.h).

#include "ProviderPickerRules.h"

#include "model/PlatformWording.h"

namespace orvu::ui::rules {

// --- provider picker -----------------------------------------------------------------------------

Readiness readiness(bool connected, bool savedKey)
{
    // Tested first, so savedKey makes no difference once the provider is connected.
    if (connected)
        return Readiness::connected;
    return savedKey ? Readiness::savedKey : Readiness::notConnected;
}

Badge pickerBadge(bool connected, bool savedKey)
{
    // Goes through readiness instead of testing the flags again, so the badge keeps the same
    // precedence. notConnected falls to the last return.
    switch (readiness(connected, savedKey)) {
    case Readiness::connected: return {QStringLiteral("CONNECTED & TESTED"), true};
    case Readiness::savedKey: return {QStringLiteral("SAVED KEY · REPAIR REQUIRED"), false};
    case Readiness::notConnected: break;
    }
    return {QStringLiteral("CONNECTION REQUIRED"), false};
}

QString resultBadge(bool hasResult, bool reviewed)
{
    // Without a result, reviewed is ignored.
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
    // One sentence serves all local runtimes; only the cloud text names the provider's API.
    if (provider::isLocal(provider))
        return QStringLiteral("Private loopback analysis using text and on-device OCR.");
    return QStringLiteral("Structured document analysis with the ") + provider::apiName(provider) + QLatin1Char('.');
}

// A cloud provider gets no chooser even when connected.
bool pickerShowsChooser(AIProvider provider, bool connected)
{
    return provider::isLocal(provider) && connected;
}

// --- local model chooser -------------------------------------------------------------------------

QList<LocalModelOption> modelChoices(const QList<LocalModelOption> &listed, const QString &configuredModel,
                                     bool configuredIsRemote)
{
    // The listing is returned as it stands. A configured model that is missing from it is not
    // added, so the choices may not contain the current model.
    if (!listed.isEmpty())
        return listed;
    // The stored flag goes into the entry so that modelEntryText can still mark the model as
    // remote before any listing has run.
    return {LocalModelOption{configuredModel, configuredIsRemote}};
}

// The suffix belongs to the displayed text only; option.name remains the model's plain name, so
// this text must not be used in its place.
QString modelEntryText(const LocalModelOption &option)
{
    return option.isRemote ? option.name + QStringLiteral(" · REMOTE") : option.name;
}

QString remoteModelWarning(AIProvider provider)
{
    return QStringLiteral("REMOTE MODEL · Questions and attached verified context may leave ")
           + wording::thisComputer() + QStringLiteral(" through ") + provider::displayName(provider) + QLatin1Char('.');
}

QString refreshModelsTitle(bool discovering)
{
    return discovering ? QStringLiteral("Refreshing…") : QStringLiteral("Refresh models");
}

} // namespace orvu::ui::rules
