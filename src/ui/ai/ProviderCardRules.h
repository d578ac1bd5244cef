#pragma once

// The cards that speak of one provider's state: the issue card of a failed request (its heading,
// request id and the provider pages it offers), the account hand-off card, and the AI model
// settings cards with the columns of their grid.

#include "ai/ProviderAPIError.h"
#include "model/Enumerations.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace orvu::ui::rules {

// --- provider issue card -------------------------------------------------------------------------

// A page an issue card can open (the coordinator's AppModel::ProviderPage, in the same order).
enum class ProviderPage { console, dataControls, billing, limits, usage, accountChat };
QUrl pageURL(AIProvider provider, ProviderPage page);
struct PageButton
{
    QString title;
    ProviderPage page;
    bool primary = false;
};
// The buttons for a failure kind, left to right: billing and quota failures "Open API billing"
// (primary), "Open limits"; key and permission failures "Open provider console"; always last
// "View usage".
QList<PageButton> issueButtons(ProviderAPIErrorKind kind);
// The kind's title in capitals.
QString issueHeading(ProviderAPIErrorKind kind);
// "REQUEST ID · <id>", or "" when there is none or it is empty.
QString requestIdLine(const std::optional<QString> &requestID);

// --- account hand-off card -----------------------------------------------------------------------

QString handoffKicker(AIProvider provider);
QString handoffTitle(AIProvider provider);
QString handoffExplanation(AIProvider provider);
QString handoffButton(AIProvider provider);

// --- AI model settings ---------------------------------------------------------------------------

struct SettingsCardStatus
{
    QString title;
    QString label;
    QString button;
    bool accentDot = false; // the accent, else the secondary colour at 35 %
};
SettingsCardStatus settingsCardStatus(AIProvider provider, bool connected, bool savedKey);
// The card's description; a cloud provider's names its configured model as stored.
QString settingsCardDescription(AIProvider provider, const QString &model);
// Columns of an adaptive grid: as many cells of at least `minimum` with `spacing` between them as
// fit in `width`; at least one.
int adaptiveColumns(qreal width, qreal minimum, qreal spacing);

} // namespace orvu::ui::rules
