#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace orvu::ui {

// Without a graphics processor the display can use, OpenGL is itself a software rasteriser
// (Mesa's llvmpipe) that loads a compiler and compiles every shader before the first frame; Qt
// Quick's own software renderer draws the same window without either, in less than half the
// time to the first frame. Wanted on a desktop display (X11 or Wayland) with no render node
// that this user may open (`renderNodes`: the paths of /dev/dri/renderD*), unless the
// environment names a scene-graph backend or graphics API itself.
bool softwareSceneGraphWanted(const QString &platform, const QProcessEnvironment &environment,
                              const QStringList &renderNodes);

// The render nodes (/dev/dri/renderD*) this process may open for reading and writing.
QStringList usableRenderNodes();

// Once per process, after the application object exists and before the first window: draws
// with the software renderer, on a render thread of its own, when softwareSceneGraphWanted.
// Returns whether it did.
bool chooseSceneGraph();

} // namespace orvu::ui
