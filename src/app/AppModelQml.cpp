/*
 * Remembers one AppModel in a QPointer, which reads null once that object is destroyed.
 */
#include "app/AppModelQml.h"

#include <QPointer>
#include <QQmlEngine>

namespace orvu::app {

namespace {
QPointer<AppModel> g_registered;
} // namespace

AppModel *registeredAppModel()
{
    return g_registered.data();
}

void registerAppModelSingleton(AppModel *model)
{
    g_registered = model;
    // Keeps the QML engine from deleting the model.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
}

} // namespace orvu::app
