#pragma once

#include "Enumerations.h"
#include "HealthReport.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace orvu {

// One turn of the coach chat; lives only as long as the process.
struct ChatMessage
{
    QUuid id;
    ChatRole role = ChatRole::user;
    AIProvider provider = AIProvider::openAI; // each provider's conversation is its own subset
    QString text;
    QDateTime createdAt;

    bool operator==(const ChatMessage &) const = default;
};

// An analysis waiting for the user's consent or for a connection: a full copy of the report as
// it was when asked for, and the chosen provider.
struct AnalysisRequest
{
    HealthReport report;
    AIProvider provider = AIProvider::openAI;

    // "<REPORT-UUID>|<provider raw value>"; two requests with one id are unequal once the
    // report changed between them.
    QString id() const;

    bool operator==(const AnalysisRequest &) const = default;
};

// A model a local runtime offers. Identified by its name alone; equal only when both fields are.
struct LocalModelOption
{
    QString name;
    bool isRemote = false; // served by the runtime from a remote host

    const QString &id() const { return name; }

    bool operator==(const LocalModelOption &) const = default;
};

inline size_t qHash(const LocalModelOption &option, size_t seed = 0) noexcept
{
    return qHashMulti(seed, option.name, option.isRemote);
}

// The endpoint and model a provider is called with, built from the settings.
struct LocalProviderConfiguration
{
    QString endpoint;
    QString model;
};

} // namespace orvu
