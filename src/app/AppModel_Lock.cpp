// The privacy lock: switching it on and off, locking, the automatic lock and unlocking.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

void AppModel::setPrivacyLockEnabled(bool, const QString &)
{
}

void AppModel::lockPrivacy()
{
}

void AppModel::schedulePrivacyLock()
{
}

void AppModel::cancelScheduledPrivacyLock()
{
}

void AppModel::unlockPrivacy(const QString &)
{
}

void AppModel::unloadWorkspace()
{
}

} // namespace orvu::app
