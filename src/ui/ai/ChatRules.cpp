// The coach's and the quick chat's rules (see ChatRules.h).

#include "ChatRules.h"

#include "model/TextRules.h"

namespace orvu::ui::rules {

// --- chat ----------------------------------------------------------------------------------------

bool contextAttachesData(const QString &contextLabel)
{
    return contextLabel.startsWith(QLatin1String("Reviewed"));
}

QString contextNote(const QString &contextLabel)
{
    return contextAttachesData(contextLabel)
               ? QStringLiteral("Only the reviewed structured summary is attached.")
               : QStringLiteral("Questions are answered without report data until you verify an analysis.");
}

ComposerButton composerButton(AIProvider provider, bool connected, bool sending, const QString &draft,
                              bool quickChat)
{
    if (!connected) {
        const QString title =
            quickChat ? QStringLiteral("Connect") : QStringLiteral("Connect ") + provider::displayName(provider);
        return {ComposerAction::connect, title, true};
    }
    if (sending)
        return {ComposerAction::cancel, QStringLiteral("Cancel"), true};
    return {ComposerAction::ask, QStringLiteral("Ask"), draftIsSendable(draft)};
}

bool draftIsSendable(const QString &draft)
{
    return !text::isBlank(draft);
}

QString bubbleCaption(ChatRole role, AIProvider provider)
{
    return role == ChatRole::user ? QStringLiteral("YOU") : provider::displayName(provider).toUpper();
}

QString thinkingText(AIProvider provider)
{
    return provider::displayName(provider) + QStringLiteral(" is thinking…");
}

QString chatEmptyTitle(AIProvider provider)
{
    return QStringLiteral("Ask ") + provider::displayName(provider);
}

QString coachDisclosure(AIProvider provider)
{
    return QStringLiteral("Sending shares this question and, when shown above, the verified summary with ")
           + provider::displayName(provider)
           + QStringLiteral(". Chats live in memory only and clear when Orvu closes. Educational guidance—not "
                            "diagnosis or emergency care.");
}

QString nativeApiLine(bool connected)
{
    return connected ? QStringLiteral("NATIVE API READY") : QStringLiteral("NATIVE API NOT READY");
}

QString accountInsteadTitle(AIProvider provider, bool connected)
{
    if (connected || provider::isLocal(provider))
        return QString();
    return QStringLiteral("Use ") + provider::accountName(provider) + QStringLiteral(" account instead");
}

QString scopeTitle(ChatContextScope scope)
{
    switch (scope) {
    case ChatContextScope::none: return QStringLiteral("No health data");
    case ChatContextScope::currentReport: return QStringLiteral("Current report");
    case ChatContextScope::verifiedHistory: break;
    }
    return QStringLiteral("Verified history");
}

QString scopeSymbol(ChatContextScope scope)
{
    return scope == ChatContextScope::none ? QStringLiteral("lock") : QStringLiteral("doc.text");
}

QString scopeHelp(ChatContextScope scope)
{
    switch (scope) {
    case ChatContextScope::none: return QStringLiteral("Only your question is sent.");
    case ChatContextScope::currentReport: return QStringLiteral("Attach the selected provider's reviewed summary.");
    case ChatContextScope::verifiedHistory: break;
    }
    return QStringLiteral("Attach up to five reviewed summaries from the selected provider.");
}

// --- use-case grid -------------------------------------------------------------------------------

QString useCaseDescription(HealthUseCase useCase)
{
    switch (useCase) {
    case HealthUseCase::explain: return QStringLiteral("Turn reviewed values into plain language.");
    case HealthUseCase::compare: return QStringLiteral("Describe direction across verified history.");
    case HealthUseCase::doctor: return QStringLiteral("Create a concise appointment agenda.");
    case HealthUseCase::nutrition: return QStringLiteral("Discuss realistic meals and substitutions.");
    case HealthUseCase::training: return QStringLiteral("Adapt movement to ability and constraints.");
    case HealthUseCase::supplements: return QStringLiteral("Review duplication, uncertainty, and questions.");
    case HealthUseCase::symptoms: break;
    }
    return QStringLiteral("Organize symptoms and decide the next care level.");
}

QString useCaseSymbol(HealthUseCase useCase)
{
    switch (useCase) {
    case HealthUseCase::explain: return QStringLiteral("text.book.closed");
    case HealthUseCase::compare: return QStringLiteral("arrow.left.arrow.right");
    case HealthUseCase::doctor: return QStringLiteral("person.text.rectangle");
    case HealthUseCase::nutrition: return QStringLiteral("leaf");
    case HealthUseCase::training: return QStringLiteral("figure.run");
    case HealthUseCase::supplements: return QStringLiteral("pills");
    case HealthUseCase::symptoms: break;
    }
    return QStringLiteral("cross.case");
}

} // namespace orvu::ui::rules
