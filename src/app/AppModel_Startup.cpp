// Start-up: opening the vault behind the keyring probe and publishing the library.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

void AppModel::beginWorkspaceLoad()
{
}

void AppModel::loadWorkspace()
{
}

} // namespace orvu::app
