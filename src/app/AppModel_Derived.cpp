// Values derived from the workspace, and navigation.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

QVariant AppModel::latestReport() const
{
    return view::null();
}

QVariant AppModel::selectedReport() const
{
    return view::null();
}

QVariantList AppModel::analyzedReports() const
{
    return {};
}

QVariantList AppModel::selectedActions() const
{
    return {};
}

int AppModel::analyzedCount() const
{
    return 0;
}

int AppModel::verifiedCount() const
{
    return 0;
}

int AppModel::scannedCount() const
{
    return 0;
}

int AppModel::reviewedSheetCount() const
{
    return 0;
}

int AppModel::sheetBiomarkerCount() const
{
    return 0;
}

int AppModel::sourceLinkedBiomarkerCount() const
{
    return 0;
}

int AppModel::connectedProviderCount() const
{
    return 0;
}

QVariantList AppModel::reviewItems() const
{
    return {};
}

QVariant AppModel::nextBestAction() const
{
    return view::null();
}

QVariantList AppModel::workspaceSearchResults() const
{
    return {};
}

QVariant AppModel::dashboard() const
{
    return view::null();
}

QVariantList AppModel::timelineEvents() const
{
    return {};
}

void AppModel::perform(const QVariantMap &)
{
}

void AppModel::performNextBestAction()
{
}

void AppModel::openSearchResult(const QVariantMap &)
{
}

void AppModel::startUseCase(UseCase)
{
}

void AppModel::viewInsights(const QString &)
{
}

} // namespace orvu::app
