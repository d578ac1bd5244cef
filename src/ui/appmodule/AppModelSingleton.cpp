/*
 * Hands QML the registered coordinator, first marking it as owned by C++ so the engine never
 * deletes it.
 */
#include "AppModelSingleton.h"

#include "app/AppModelQml.h"

#include <QQmlEngine>

namespace orvu::ui {

app::AppModel *AppModelSingleton::create(QQmlEngine *, QJSEngine *)
{
    app::AppModel *model = app::registeredAppModel();
    if (model)
        QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

} // namespace orvu::ui
