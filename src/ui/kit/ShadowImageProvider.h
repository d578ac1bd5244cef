#pragma once

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>

namespace orvu::ui {

// Soft shadows as images, so they render in the software scene graph (offscreen tests,
// screenshots) and under OpenGL alike. Registered as "orvu-shadow"; kit/Shadow.qml builds the ids.
//
// "image://orvu-shadow/R/B/AARRGGBB" is a 9-slice image: a rounded rectangle of corner radius R
// blurred with blur radius B in the given colour, with a margin of shadowMargin(B) around it and
// borders of 2 × margin + R; its middle row and column stretch.
// "image://orvu-shadow/R/B/AARRGGBB/W/H" is the shadow of a W × H shape drawn whole, for shapes
// too small to slice.
class ShadowImageProvider : public QQuickImageProvider
{
public:
    ShadowImageProvider();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The shadow of a w × h rounded rectangle of radius r, blurred by `blur`, in `colour`; the image
    // is larger than the shape by shadowMargin(blur) on every side. Empty for invalid input.
    static QImage render(qreal w, qreal h, qreal r, qreal blur, const QColor &colour);
};

} // namespace orvu::ui
