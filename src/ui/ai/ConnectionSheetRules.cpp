// The provider connection sheet's rules (see ConnectionSheetRules.h).

#include "ConnectionSheetRules.h"

#include "model/ChatValues.h"
#include "model/PlatformWording.h"
#include "model/TextRules.h"

namespace orvu::ui::rules {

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
    return QStringLiteral("Connect ") + provider::displayName(provider);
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
    return QStringLiteral("Start the server in ") + provider::displayName(provider)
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

} // namespace orvu::ui::rules
