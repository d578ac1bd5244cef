#pragma once

#include <QString>

class QQmlEngine;
class QQuickWindow;

namespace orvu::harness {

// The legibility dump (--dump-legibility): for every text the visible-text dump would write that
// is in front (on the topmost modal pop-up while one shows, else not under a pop-up), the page in
// front (its largest scrolling list) scrolled through from top to bottom and back, one line
// "objectName<TAB>text<TAB>ratio<TAB>enabled|disabled<TAB>pixelSize<TAB>weight":
//   ratio       the WCAG contrast (1 to 21) of the text, at its opacity, over the window's picture
//               along the edge of the box of its lines (inside what shows of the item); for a text
//               that a see-through fill drawn after it covers in part (an edge fade, a shadow),
//               read from the picture instead: the text's colour laid over its lines under that
//               fill against the picture without the text, column by column, the worst column's
//               median
//   enabled     whether the item is enabled
//   pixelSize   the font's pixel size (a size set in points taken at the screen's resolution)
//   weight      the font's weight (400 regular, 600 semibold, …)
// The page goes back to where it was; `engine` makes the stand-in of a covered text's strokes.
QString legibilityDump(QQuickWindow *window, QQmlEngine *engine);

} // namespace orvu::harness
