#pragma once

#include "app/AppModel.h"

namespace orvu::app {

// Makes `model` the instance of the QML singleton "AppModel" of the module Orvu.App (registered
// declaratively in src/ui/appmodule; enumerations included: AppModel.Section.Today, …) and the
// coordinator the typed screen objects read. The coordinator stays owned by the caller and must
// outlive every engine that uses it. Call before an engine first reads AppModel.
void registerAppModelSingleton(AppModel *model);

// The coordinator last registered (the typed screen objects read it), or null.
AppModel *registeredAppModel();

} // namespace orvu::app
