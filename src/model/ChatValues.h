#pragma once

#include "Enumerations.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvu {

// How much of the user's health data goes with a coach question, in the order of the scope
// menu. Kept as its raw value under the setting "orvu.chatContextScope".
enum class ChatContextScope { none, currentReport, verifiedHistory };

// The seven ready-made coach tasks, in the order of the Today grid; the coach screen offers
// the first three.
enum class HealthUseCase { explain, compare, doctor, nutrition, training, supplements, symptoms };

ORVU_RAW_VALUES(ChatContextScope, 3,
                {ChatContextScope::none, "none"}, {ChatContextScope::currentReport, "currentReport"},
                {ChatContextScope::verifiedHistory, "verifiedHistory"})
ORVU_RAW_VALUES(HealthUseCase, 7,
                {HealthUseCase::explain, "explain"}, {HealthUseCase::compare, "compare"},
                {HealthUseCase::doctor, "doctor"}, {HealthUseCase::nutrition, "nutrition"},
                {HealthUseCase::training, "training"}, {HealthUseCase::supplements, "supplements"},
                {HealthUseCase::symptoms, "symptoms"})

namespace chatscope {
// The setting key the chosen scope is kept under.
inline QString settingKey() { return QStringLiteral("orvu.chatContextScope"); }
// The scope a stored setting gives: its exact raw value, or currentReport when the setting is
// absent or holds anything else.
ChatContextScope fromSetting(const std::optional<QString> &stored);
} // namespace chatscope

namespace usecase {
// "Explain a report", "Compare check-ups", …
QString title(HealthUseCase useCase);
// The fixed coach question put into the chat draft.
QString prompt(HealthUseCase useCase);
// The use cases the coach screen offers as shortcuts: explain, compare, doctor.
QList<HealthUseCase> coachShortcuts();
} // namespace usecase

// A model choice offered for a provider.
struct CloudModelPreset
{
    QString id;     // the model identifier the provider's interface expects
    QString name;   // display name
    QString detail; // one-line description

    bool operator==(const CloudModelPreset &) const = default;
};

namespace provider {
// The fixed model choices of a provider; every provider has at least one, and the first one's
// id is the model used when none is configured.
QList<CloudModelPreset> cloudModelPresets(AIProvider provider);
} // namespace provider

} // namespace orvu
