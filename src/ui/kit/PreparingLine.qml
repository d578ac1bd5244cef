import QtQuick
import Orvu

// What a page shows in place of values that are still being built for the current workspace:
// one quiet line, never the page's empty state and never the values of an earlier state.
KitText {
    objectName: "preparing"
    text: "Preparing\u2026"
    size: 13
    color: Theme.secondaryText
}
