#pragma once

// What the coach and the quick chat show: the context line, the composer's button, the bubbles'
// captions, the empty transcript and the disclosure, the scope menu's entries and the use-case
// tiles.

#include "model/ChatValues.h"
#include "model/Enumerations.h"

#include <QString>

namespace orvu::ui::rules {

// --- chat ----------------------------------------------------------------------------------------

// Whether the chat context label says reviewed context goes with the next question.
bool contextAttachesData(const QString &contextLabel);
// The sentence under the context label.
QString contextNote(const QString &contextLabel);
// The composer's button.
enum class ComposerAction { cancel, ask, connect };
struct ComposerButton
{
    ComposerAction action = ComposerAction::ask;
    QString title;
    bool enabled = true;
};
// `quickChat`: the quick chat sheet's connect button reads only "Connect".
ComposerButton composerButton(AIProvider provider, bool connected, bool sending, const QString &draft,
                              bool quickChat);
// Whether a draft holds anything to send (not only white space and newlines).
bool draftIsSendable(const QString &draft);
// The caption over a bubble: "YOU" for the user's question, the provider's display name in
// capitals for an answer.
QString bubbleCaption(ChatRole role, AIProvider provider);
// "<display name> is thinking…".
QString thinkingText(AIProvider provider);
// "Ask <display name>".
QString chatEmptyTitle(AIProvider provider);
// The coach's disclosure under the composer.
QString coachDisclosure(AIProvider provider);
// "NATIVE API READY" / "NATIVE API NOT READY".
QString nativeApiLine(bool connected);
// "Use <account name> account instead" for a cloud provider that is not connected; "" otherwise.
QString accountInsteadTitle(AIProvider provider, bool connected);
// The scope menu's entries: the title and symbol of each scope.
QString scopeTitle(ChatContextScope scope);
QString scopeSymbol(ChatContextScope scope);
QString scopeHelp(ChatContextScope scope);

// --- use-case grid -------------------------------------------------------------------------------

// The tile's one-line description and symbol name.
QString useCaseDescription(HealthUseCase useCase);
QString useCaseSymbol(HealthUseCase useCase);

} // namespace orvu::ui::rules
