import QtQuick
import Orvu

// An icon by its symbol name ("doc.text", "checkmark"…), drawn from the symbol table: a glyph of
// the icon font, or for the few names the font has nothing fitting for, a painting of the same
// size in the same colour where the glyph would be.
Text {
    id: root

    property string name
    // The point size of the text the icon stands beside.
    property real size: 11

    readonly property bool drawn: Symbols.drawn(name)

    color: Theme.primaryText
    text: Symbols.glyph(name)
    textFormat: Text.PlainText
    font.family: Theme.symbolFamily
    font.pixelSize: Math.round(size * 1.3)
    // A glyph of the font is one em wide; a drawn symbol keeps that room.
    leftPadding: drawn ? font.pixelSize : 0
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true

    SymbolPainting {
        visible: root.drawn
        width: root.font.pixelSize
        height: width
        x: Math.round((root.width - width) / 2)
        y: Math.round((root.height - height) / 2)
        name: root.drawn ? root.name : ""
        color: root.color
    }
}
