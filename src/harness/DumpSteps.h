#pragma once

// Dump steps: what the window shows, written to a file or standard output ("-"): its picture, its
// texts, their boxes, where the keyboard is (FocusDump.h), how well each text reads
// (LegibilityDump.h); and the section and toast changes that --report-changes prints.

#include "HarnessSteps.h"

namespace orvu::harness {

bool screenshot(StepContext &context, const QStringList &values);
bool dumpVisibleText(StepContext &context, const QStringList &values);
bool dumpFocus(StepContext &context, const QStringList &values);
bool tabWalk(StepContext &context, const QStringList &values);
bool dumpLegibility(StepContext &context, const QStringList &values);
bool dumpGeometry(StepContext &context, const QStringList &values);

// The lines of --dump-visible-text: the window's size and id, the focus and every text shown.
QString visibleTextDump(QQuickWindow *window);

// Prints each change of the shown section and each toast, from now on.
void reportChanges(StepContext &context);

} // namespace orvu::harness
