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
// environment names a scene-graph backend or graphics API itself. `platform` is the platform
// plugin asked for (the -platform argument, else QT_QPA_PLATFORM), empty when none is: Qt then
// takes its default, X11 or Wayland.
bool softwareSceneGraphWanted(const QString &platform, const QProcessEnvironment &environment,
                              const QStringList &renderNodes);

// The platform plugin the command line (-platform NAME) or else QT_QPA_PLATFORM asks for (its
// first choice), or empty.
QString requestedPlatform(int argc, char **argv, const QProcessEnvironment &environment);

// The render nodes (/dev/dri/renderD*) this process may open for reading and writing.
QStringList usableRenderNodes();

// Once per process, first thing in main(), before the application object. Returns whether the
// software renderer is wanted; pass that to applySceneGraphChoice. The software renderer keeps
// its own render loop, on the GUI thread (QSG_RENDER_LOOP, when set, still chooses).
bool chooseSceneGraph(int argc, char **argv);

// After the application object exists and before the first window: draws with the software
// renderer when `software`.
void applySceneGraphChoice(bool software);

} // namespace orvu::ui
