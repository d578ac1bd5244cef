import QtQuick
import Orvu

// One column heading of the marker table, in a frame of its column's width.
KitText {
    size: 11
    weight: Font.DemiBold
    mono: true
    tracking: 0.65
    color: Theme.secondaryText
    elide: Text.ElideRight
}
