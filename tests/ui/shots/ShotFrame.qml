import QtQuick
import Orvu

// The window stand-in: the ambient backdrop and the screen under test above it.
Item {
    id: root
    width: 1320
    height: 860

    Backdrop {
        anchors.fill: parent
    }

    Loader {
        anchors.fill: parent
        source: shotScreenUrl
        onStatusChanged: if (status === Loader.Error) console.error("screen failed to load: " + shotScreenUrl)
    }
}
