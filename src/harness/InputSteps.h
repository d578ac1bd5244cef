#pragma once

// Input steps: what a person does with the mouse and the keyboard (sections, clicks, drags,
// typing, keys, focus), and what the desktop does to the window (its size, the application's
// activation).

#include "HarnessSteps.h"

namespace orvu::harness {

bool section(StepContext &context, const QStringList &values);
bool click(StepContext &context, const QStringList &values);
bool type(StepContext &context, const QStringList &values);
bool timeTyping(StepContext &context, const QStringList &values);
bool focus(StepContext &context, const QStringList &values);
bool drag(StepContext &context, const QStringList &values);
bool keys(StepContext &context, const QStringList &values);
bool resize(StepContext &context, const QStringList &values);
bool acceptsAppState(const QStringList &values);
// WIDTHxHEIGHT, both whole numbers above zero.
bool acceptsSize(const QStringList &values);
bool appState(StepContext &context, const QStringList &values);

} // namespace orvu::harness
