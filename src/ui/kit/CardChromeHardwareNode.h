#pragma once

// The chrome of a card in a hardware scene graph (OpenGL and the like): a transform-less parent
// holding at most two geometry nodes, the shadow and, over it, the fill and the border. The fill
// and border are one vertex-coloured geometry that batches with every other card's, and every
// shadow of the same radius, blur, colour and scale shares one nine-slice texture per window,
// released with the window's scene graph.

#include "CardChromeGeometry.h"

#include <QSGNode>

class QQuickWindow;
class QSGGeometryNode;

namespace orvu::ui {

class CardChromeHardwareNode : public QSGNode
{
public:
    // Brings the node's children up to `look` in `window` at device pixel ratio `dpr`: adds the
    // parts the look draws and removes those it no longer does.
    void update(QQuickWindow *window, const ChromeLook &look, qreal dpr);

private:
    QSGGeometryNode *m_shadow = nullptr;
    QSGGeometryNode *m_chrome = nullptr;
};

} // namespace orvu::ui
