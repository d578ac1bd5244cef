#pragma once

#include "app/AppModel.h"

namespace orvu::app {

// Makes `model` the QML singleton "AppModel" of the module `uri` (version 1.0), enumerations
// included (AppModel.Section.Today, AppModel.Provider.OpenAI, …). The coordinator stays owned by
// the caller and must outlive every engine that uses it. Call before loading QML.
//
// A QML module built with qt_add_qml_module can register it declaratively instead, with a
// gadget of its own: QML_FOREIGN(orvu::app::AppModel) QML_SINGLETON QML_NAMED_ELEMENT(AppModel)
// and a static create() that returns the instance with C++ ownership.
void registerAppModelSingleton(AppModel *model, const char *uri = "Orvu.App");

// The coordinator last registered (the typed screen objects read it), or null.
AppModel *registeredAppModel();

} // namespace orvu::app
