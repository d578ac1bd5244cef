import QtQuick
import Orvu

// An icon by its symbol name ("doc.text", "checkmark"…), drawn from the symbol table.
Text {
    id: root

    property string name
    // The point size of the text the icon stands beside.
    property real size: 11

    color: Theme.primaryText
    text: Symbols.glyph(name)
    textFormat: Text.PlainText
    font.family: Theme.symbolFamily
    font.pixelSize: Math.round(size * 1.3)
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
