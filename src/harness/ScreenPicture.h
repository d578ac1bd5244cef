#pragma once

#include <QImage>
#include <QRect>

class QQuickWindow;

namespace orvu::harness {

// Draws what changed since the window's last frame and puts it on the screen now, without running
// the event loop (no timer fires in between). Whether a frame was swapped meanwhile: the software
// scene graph on the GUI thread swaps before this returns; a render thread does not.
bool drawNow(QQuickWindow *window);

// What the window shows in `area` (window coordinates), in device pixels, as opaque colours:
// where the window draws its frames on the GUI thread (the software scene graph on X11) and the
// area is all on the screen, the window draws what changed and the area alone is read back from
// the screen; elsewhere the area of a picture of the whole window drawn for the purpose.
QImage windowPicture(QQuickWindow *window, const QRect &area);

} // namespace orvu::harness
