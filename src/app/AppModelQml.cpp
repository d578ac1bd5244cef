#include "app/AppModelQml.h"

#include <QQmlEngine>

namespace orvu::app {

void registerAppModelSingleton(AppModel *model, const char *uri)
{
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    qmlRegisterSingletonInstance<AppModel>(uri, 1, 0, "AppModel", model);
}

} // namespace orvu::app
