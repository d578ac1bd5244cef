#pragma once

#include "Enumerations.h"

#include <QUrl>

// The outside web pages of each provider, opened in the user's browser. For a local runtime
// all six are the page documenting its server.
namespace orvu::provider {

// Where the user creates an API key.
QUrl consoleURL(AIProvider provider);
// The provider's data handling and terms.
QUrl dataControlsURL(AIProvider provider);
QUrl billingURL(AIProvider provider);
QUrl limitsURL(AIProvider provider);
QUrl usageURL(AIProvider provider);
// The provider's own consumer chat (the account hand-off).
QUrl accountChatURL(AIProvider provider);

} // namespace orvu::provider
