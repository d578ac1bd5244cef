/*
 * Binds one model to the theme and the photo provider, pushing the photo once at the start and
 * again on each change signal.
 */
#include "Shell.h"

#include "app/AppModel.h"
#include "app/AppModelQml.h"
#include "ui/kit/ProfilePhotoProvider.h"
#include "ui/kit/Theme.h"

#include <QQmlEngine>

namespace orvu::ui {

void prepareShell(QQmlEngine &engine, app::AppModel &model)
{
    app::registerAppModelSingleton(&model);
    Theme::instance()->followWorkspace(&model);

    auto *photos = new ProfilePhotoProvider; // owned by the engine
    const auto publish = [photos, &model] {
        const QVariant data = model.profilePhotoData();
        photos->setPhoto(data.isNull() ? QByteArray() : data.toByteArray());
    };
    publish();
    // The engine is the context object, so the connection ends with the provider's owner.
    QObject::connect(&model, &app::AppModel::profilePhotoDataChanged, &engine, publish);
    engine.addImageProvider(QStringLiteral("orvu-profile"), photos);
}

} // namespace orvu::ui
