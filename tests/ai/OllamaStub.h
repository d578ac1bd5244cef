#pragma once

#include "LoopbackServer.h"

#include <QList>
#include <QString>

#include <utility>

// A stand-in for an Ollama runtime on a loopback server.
namespace orvu::test {

// The runtime's model list: name → remote host (empty: served locally).
using OllamaTags = QList<std::pair<QString, QString>>;

// The model list at /api/tags; at /api/chat, for a model it serves, a chat answer of `reply`
// (404 "model not found" for another model); 404 for everything else.
LoopbackServer::Handler ollamaHandler(const OllamaTags &tags, const QString &reply = QStringLiteral("OK"));

} // namespace orvu::test
