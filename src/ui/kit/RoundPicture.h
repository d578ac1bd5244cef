#pragma once

#include <QByteArray>
#include <QImage>

namespace orvu::ui {

// A stored photo drawn as a round picture of `side` × `side` pixels: decoded upright through the
// record image reader (so a picture over 50 megapixels is refused before its bitmap exists) at
// the smallest size whose shorter side fills the square, centred, cut to a circle. A null image
// when the photo does not decode or `side` is not positive.
QImage roundPicture(const QByteArray &data, int side);

} // namespace orvu::ui
