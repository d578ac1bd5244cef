import QtQuick
import Orvu

// The small monospaced caption over a field ("LOCAL SERVER", "MODEL ID").
KitText {
    size: 11
    weight: Font.DemiBold
    mono: true
    color: Theme.secondaryText
}
