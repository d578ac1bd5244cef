/*
 * Maps a provider to its outside web pages, with one switch per purpose. Hosted providers have
 * their own case in each public function; everything else falls through to runtimeDocumentation(),
 * which knows the local runtimes and returns an empty URL for the rest. Nothing is stored or
 * opened here.
 */
#include "ProviderPages.h"

namespace orvu::provider {

namespace {

QUrl page(const char *address)
{
    // Strict mode makes a mistyped address an invalid QUrl instead of letting Qt correct it
    // silently. The text is read as Latin-1, so other characters must already be percent-encoded.
    return QUrl(QString::fromLatin1(address), QUrl::StrictMode);
}

// A local runtime's server documentation; its only outside page.
QUrl runtimeDocumentation(AIProvider provider)
{
    // Reached from the default branch of each public function. A hosted provider added to the
    // enumeration but not to those switches ends in the default here and gets an empty URL, with
    // no compiler warning because of the defaults.
    switch (provider) {
    case AIProvider::ollama: return page("https://docs.ollama.com/api/introduction");
    case AIProvider::llamaCpp: return page("https://github.com/ggml-org/llama.cpp/tree/master/tools/server");
    case AIProvider::lmStudio: return page("https://lmstudio.ai/docs/developer/core/server");
    default: return QUrl();
    }
}

// Shared by the billing, limits and usage pages of gemini, so changing it moves all three.
const char *const aiStudioHome = "https://aistudio.google.com/";

} // namespace

QUrl consoleURL(AIProvider provider)
{
    // For example, ollama matches no case here, reaches the default and gets its server
    // documentation, while claude gets its key settings page.
    switch (provider) {
    case AIProvider::openAI: return page("https://platform.openai.com/api-keys");
    case AIProvider::claude: return page("https://console.anthropic.com/settings/keys");
    case AIProvider::gemini: return page("https://aistudio.google.com/app/apikey");
    default: return runtimeDocumentation(provider);
    }
}

QUrl dataControlsURL(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return page("https://platform.openai.com/settings/organization/data-controls");
    case AIProvider::claude: return page("https://privacy.anthropic.com/");
    // This opens the API terms, not a settings page as for openAI.
    case AIProvider::gemini: return page("https://ai.google.dev/gemini-api/terms");
    default: return runtimeDocumentation(provider);
    }
}

QUrl billingURL(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return page("https://platform.openai.com/settings/organization/billing");
    case AIProvider::claude: return page("https://console.anthropic.com/settings/billing");
    case AIProvider::gemini: return page(aiStudioHome);
    default: return runtimeDocumentation(provider);
    }
}

QUrl limitsURL(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return page("https://platform.openai.com/settings/organization/limits");
    case AIProvider::claude: return page("https://console.anthropic.com/settings/limits");
    case AIProvider::gemini: return page(aiStudioHome);
    default: return runtimeDocumentation(provider);
    }
}

QUrl usageURL(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return page("https://platform.openai.com/usage");
    case AIProvider::claude: return page("https://console.anthropic.com/settings/usage");
    case AIProvider::gemini: return page(aiStudioHome);
    default: return runtimeDocumentation(provider);
    }
}

QUrl accountChatURL(AIProvider provider)
{
    // The consumer chat sites, separate from the developer consoles used above. A local runtime
    // has no such site, so it gets its documentation again.
    switch (provider) {
    case AIProvider::openAI: return page("https://chatgpt.com/");
    case AIProvider::claude: return page("https://claude.ai/");
    case AIProvider::gemini: return page("https://gemini.google.com/");
    default: return runtimeDocumentation(provider);
    }
}

} // namespace orvu::provider
