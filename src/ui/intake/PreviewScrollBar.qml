import QtQuick
import QtQuick.Templates as T
import Orvu

// The preview's visible scroll indicator.
T.ScrollBar {
    id: control

    policy: T.ScrollBar.AsNeeded
    minimumSize: 0.05
    implicitWidth: 10
    padding: 2

    contentItem: Rectangle {
        implicitWidth: 6
        radius: 3
        color: ViewRules.withAlpha(Theme.primaryText, control.pressed ? 0.45 : 0.28)
        opacity: control.size < 1 ? 1 : 0
    }
}
