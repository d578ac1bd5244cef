#pragma once

// File steps: files handed to the imports, dragged onto the window, or given to the open and
// save panels in place of a person choosing them.

#include "HarnessSteps.h"

namespace orvu::app {
struct Ports;
}

namespace orvu::harness {

bool import(StepContext &context, const QStringList &values);
bool pickFiles(StepContext &context, const QStringList &values);
bool drop(StepContext &context, const QStringList &values);
bool dragOver(StepContext &context, const QStringList &values);
bool saveTo(StepContext &context, const QStringList &values);

// Puts the scripted save panel in front of the real one when a step answers it.
void scriptSavePanel(StepContext &context, const QList<Step> &steps, app::Ports &ports);

} // namespace orvu::harness
