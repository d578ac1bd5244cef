import QtQuick
import Orvu

// The window stand-in: the ambient backdrop and the screen under test above it.
Item {
    id: root

    // The screen under test (set by the tool before the frame loads).
    required property url screenUrl

    width: 1320
    height: 860

    Backdrop {
        anchors.fill: parent
    }

    Loader {
        anchors.fill: parent
        source: root.screenUrl
        onStatusChanged: if (status === Loader.Error) console.error("screen failed to load: " + root.screenUrl)
    }
}
