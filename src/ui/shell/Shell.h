#pragma once

class QQmlEngine;

namespace orvu::app {
class AppModel;
}

namespace orvu::ui {

// The file of the application window.
inline constexpr const char *mainWindowUrl = "qrc:/qt/qml/Orvu/shell/Main.qml";

// Makes `model` the coordinator of the views (the singleton "AppModel" of `import Orvu.App`),
// lets the theme follow its skin and appearance, and gives `engine` the profile-photo images
// ("image://orvu-profile/…"). Call once per process, after prepareEngine() and before the engine
// reads the window. `model` must outlive `engine`.
void prepareShell(QQmlEngine &engine, app::AppModel &model);

} // namespace orvu::ui
