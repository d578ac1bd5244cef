import QtQuick
import Orvu

// The product mark, `size` × `size`: in white on a rounded gradient tile, or alone in the accent
// colour. Both are painted antialiased into small textures (no multisampled layer).
Item {
    id: root

    property real size: 32
    property bool showsBackground: true

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Accessible.role: Accessible.Graphic
    Accessible.name: "Orvu"

    LogoTilePainting {
        id: tile
        objectName: "logo.tile"
        // Room for the outline, centred on the tile's edge.
        margin: 2
        anchors.fill: parent
        anchors.margins: -margin
        visible: root.showsBackground
        stops: [OrvuPalette.ink, OrvuPalette.deepBlue, OrvuPalette.blue]
    }

    LogoMarkPainting {
        objectName: "logo.mark"
        anchors.fill: parent
        color: root.showsBackground ? "white" : OrvuPalette.accentForeground
    }
}
