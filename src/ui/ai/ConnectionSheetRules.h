#pragma once

// What the provider connection sheet shows and allows: its height and title, the key or token
// row, the notes on what leaves the computer, the main button's title and whether it may be
// pressed, and the local runtime's model listing (finding loaded models, and which model the
// sheet keeps after a listing).

#include "model/Enumerations.h"
#include "model/RequestValues.h"

#include <QList>
#include <QString>

namespace orvu::ui::rules {

// The height of the sheet's scroll area: 470 connected, 700 with a saved key or an own issue,
// else 620.
int connectionSheetHeight(bool connected, bool savedKey, bool ownIssue);
// "Connect <display name>".
QString connectionTitle(AIProvider provider);
// The key row: its title, label and placeholder.
struct KeyRow
{
    QString title;
    QString label;
    QString placeholder;
};
KeyRow keyRow(AIProvider provider, bool savedKey);
// The placeholder of a cloud provider's model field: its built-in default model.
QString modelIdPlaceholder(AIProvider provider);
// The text of the connected status box.
QString connectedMessage(AIProvider provider, const QString &model);
// The note above the form: what leaves the computer and through which interface.
QString connectionPrivacyNote(AIProvider provider);
// The text of the security card.
QString securityBoundaryText(AIProvider provider);
// The note beside the main button.
QString testNote(AIProvider provider);
// "2" for a cloud provider's key step, "T" for a local runtime's token step.
QString keyStepBadge(AIProvider provider);
// "Start the server in <display name> first. The model must be loaded before testing."
QString runtimeHint(AIProvider provider);

// The main button of the form.
struct MainButton
{
    bool retest = false;   // "Retest saved key" (retrySavedConnection); else "Test & connect" (connect)
    QString title;         // "Testing connection…" while testing
    bool enabled = false;
};
MainButton connectionMainButton(AIProvider provider, const QString &key, const QString &endpoint,
                                const QString &model, bool savedKey, bool testing);
// "Find loaded models" may run while the endpoint is not empty (untrimmed) and no listing runs.
bool findModelsEnabled(const QString &endpoint, bool discovering);
// "Finding…" while the runtime's listing runs, else "Find loaded models".
QString findModelsTitle(bool discovering);
// The model the sheet keeps after a listing: the first listed model when the list is not empty and
// names no model exactly `current`; otherwise `current`.
QString adoptedModel(const QList<LocalModelOption> &listed, const QString &current);

} // namespace orvu::ui::rules
