/*
 * Turns the coach's enum values into what the user reads and what a chat request starts from: the
 * scope of health data, the titles and questions of the ready-made tasks, and the model choices of
 * a provider. The functions are free functions without shared state; each maps its argument to
 * fixed text or a fixed list, so a caller can use them in any order. Raw values are resolved
 * through the enum tables of the header, while wording and model entries are written out here. The
 * order of those tables and lists carries meaning, because shortcuts and the default model are
 * picked by position.
 */
#include "ChatValues.h"

namespace orvu {

namespace chatscope {

// An absent setting and a text that matches no raw value both end at the fallback. A stored "none"
// is a recognised choice and comes back as none, so it must not be treated like a missing setting.
ChatContextScope fromSetting(const std::optional<QString> &stored)
{
    if (stored) {
        if (const auto scope = fromRawValue<ChatContextScope>(*stored))
            return *scope;
    }
    return ChatContextScope::currentReport;
}

} // namespace chatscope

namespace usecase {

QString title(HealthUseCase useCase)
{
    // The switch has no default label, so a compiler with switch warnings on can point out an
    // enumerator added without a title. The empty string after it serves a value outside the enum.
    switch (useCase) {
    case HealthUseCase::explain: return QStringLiteral("Explain a report");
    case HealthUseCase::compare: return QStringLiteral("Compare check-ups");
    case HealthUseCase::doctor: return QStringLiteral("Prepare a visit");
    case HealthUseCase::nutrition: return QStringLiteral("Food coach");
    case HealthUseCase::training: return QStringLiteral("Training coach");
    case HealthUseCase::supplements: return QStringLiteral("Check supplements");
    case HealthUseCase::symptoms: return QStringLiteral("Symptom guidance");
    }
    return QString();
}

// Adjacent literals are joined with nothing between them, so each piece but the last ends with a
// blank; without it two words would run together.
QString prompt(HealthUseCase useCase)
{
    switch (useCase) {
    case HealthUseCase::explain:
        return QStringLiteral("Explain the reviewed report context in plain language. Separate source facts "
                              "from possible non-diagnostic explanations, and state what remains unknown.");
    case HealthUseCase::compare:
        return QStringLiteral("Compare the available reviewed history. Describe only supported changes with "
                              "dates, units, and source reports. Do not call direction better or worse and do "
                              "not infer causation.");
    case HealthUseCase::doctor:
        return QStringLiteral("Create a concise appointment brief: confirmed report facts, important "
                              "uncertainties, and the smallest useful list of questions for my clinician. Do "
                              "not diagnose or recommend medication changes.");
    case HealthUseCase::nutrition:
        return QStringLiteral("Help me think through realistic food choices. First ask for any missing "
                              "allergies, dietary pattern, food access, budget, schedule, goals, and clinician "
                              "restrictions. Keep suggestions general and do not prescribe a treatment diet.");
    case HealthUseCase::training:
        return QStringLiteral("Help me plan safe movement. First ask about current activity, injury or pain, "
                              "chest symptoms, dizziness or fainting, medical restrictions, equipment, available "
                              "time, and goals. Include clear stop rules and do not provide high-intensity "
                              "training without appropriate readiness information.");
    case HealthUseCase::supplements:
        return QStringLiteral("Help me prepare a supplement review. Ask for product, ingredients, dose, "
                              "frequency, reason, medicines, allergies, pregnancy status, and "
                              "clinician-confirmed kidney or liver concerns. Check for duplication and "
                              "questions for a pharmacist; do not tell me to start, stop, or change a product.");
    case HealthUseCase::symptoms:
        return QStringLiteral("Help me organize symptoms for the right level of care. Ask about onset, "
                              "severity, progression, relevant history, medicines, and red flags. Do not "
                              "diagnose. If there may be an emergency, tell me to contact local emergency "
                              "services immediately.");
    }
    return QString();
}

// Picks by position, not by name: reordering the use cases changes which three are offered, and
// first(3) needs a list of at least three.
QList<HealthUseCase> coachShortcuts()
{
    return allCases<HealthUseCase>().first(3);
}

} // namespace usecase

namespace provider {

// Adding a model in front of a list changes the default for users who configured none, so new
// entries normally belong further down.
QList<CloudModelPreset> cloudModelPresets(AIProvider provider)
{
    const QString providerDefault = QStringLiteral("Provider default");
    const QString localModel = QStringLiteral("Local model");
    switch (provider) {
    case AIProvider::openAI:
        return {
            {QStringLiteral("gpt-5.6-sol"), QStringLiteral("GPT-5.6 Sol"), QStringLiteral("Deep report reasoning")},
            {QStringLiteral("gpt-5.6-terra"), QStringLiteral("GPT-5.6 Terra"), QStringLiteral("Balanced quality and cost")},
            {QStringLiteral("gpt-5.6-luna"), QStringLiteral("GPT-5.6 Luna"), QStringLiteral("Faster, cost-sensitive tasks")},
            {QStringLiteral("gpt-5.4"), QStringLiteral("GPT-5.4"), QStringLiteral("Previous compatible model")},
        };
    case AIProvider::claude:
        return {{QStringLiteral("claude-sonnet-5"), QStringLiteral("Claude Sonnet 5"), providerDefault}};
    case AIProvider::gemini:
        return {{QStringLiteral("gemini-2.5-pro"), QStringLiteral("Gemini 2.5 Pro"), providerDefault}};
    case AIProvider::ollama:
        return {{QStringLiteral("llama3.2"), localModel, providerDefault}};
    // Both providers share one entry, so an edit here changes the model id of both.
    case AIProvider::llamaCpp:
    case AIProvider::lmStudio:
        return {{QStringLiteral("local-model"), localModel, providerDefault}};
    }
    // Reached only by a value outside the enum; the cases above all return at least one entry.
    return {};
}

} // namespace provider

} // namespace orvu
