// Importing records and data sheets into the vault.

#include "app/AppModel.h"

#include "app/ViewValues.h"
#include "model/RawEnum.h"

namespace orvu::app {

bool AppModel::importHealthRecord(const QUrl &)
{
    return false;
}

bool AppModel::importDataSheet(const QUrl &)
{
    return false;
}

} // namespace orvu::app
