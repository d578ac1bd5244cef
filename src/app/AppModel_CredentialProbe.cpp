// The saved-credential probe: which providers have a credential, and which count as connected.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

void AppModel::refreshSavedCredentialProviders()
{
}

void AppModel::invalidateCredentialRefresh()
{
    m_credentialRefreshOperation.cancel();
}

} // namespace orvu::app
