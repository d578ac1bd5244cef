#pragma once

#include <QString>

class QQuickWindow;

namespace orvu::harness {

// The focus dump (--dump-focus): where the keyboard is and what a person sees of it, one line
// "key<TAB>value" each:
//   focus           the objectName of the item that holds the keyboard; "-" when it has none,
//                   "(none)" when no item holds it
//   focus.type      its type ("StyledButton", "QQuickTextInput", …)
//   focus.within    the objectName of its nearest named ancestor ("-" for none)
//   focus.tabStop   "yes" when Tab stops at it, else "no"
//   focus.box       its box in window coordinates, "x,y,w,h"
//   focus.shown     the part of that box that shows (as the visible-text dump decides)
//   focus.highlighted  "yes" for an entry drawn highlighted (a menu's), else "no"
//   focus.ring      how many pixels inside its box, or up to 16 around it, change when the
//                   keyboard leaves it for another item of its pop-up (else of the window) (by 40
//                   or more of 255 in a channel): what shows that it holds the keyboard (its
//                   ring, or the frame of the field it is the text of)
// The keyboard is taken from the item and given back (with the reason it had) to read the last;
// nothing else changes. Where the window draws its frames on the GUI thread (the software scene
// graph on X11), each of the two pictures is a frame of what changed, read back from the screen
// around the item only; elsewhere each is a picture of the whole window drawn for the purpose.
QString focusDump(QQuickWindow *window);

} // namespace orvu::harness
