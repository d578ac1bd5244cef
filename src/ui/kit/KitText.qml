import QtQuick
import Orvu

// Text in the kit's fonts. Plain text only: what a file, a provider or the user wrote is never
// read as markup. `textStyle` (one of the Units text styles) sets size, weight, font, tracking
// and line spacing; each can still be set alone. `extraLineSpacing` adds points between wrapped
// lines.
Text {
    id: root

    property TextStyle textStyle: null
    property real size: textStyle ? textStyle.size : 11
    property int weight: textStyle ? textStyle.weight : Font.Normal
    property bool mono: textStyle ? textStyle.mono : false
    property real tracking: textStyle ? textStyle.tracking : 0
    property real extraLineSpacing: textStyle ? textStyle.lineSpacing : 0

    color: Theme.primaryText
    textFormat: Text.PlainText
    font.family: mono ? Theme.monoFamily : Theme.fontFamily
    font.pixelSize: size
    font.weight: weight
    font.letterSpacing: tracking
    lineHeightMode: extraLineSpacing > 0 ? Text.FixedHeight : Text.ProportionalHeight
    // Read only where lines are spaced apart: most texts do without the font's measures.
    lineHeight: extraLineSpacing > 0 ? Math.ceil(ViewRules.fontHeight(font) + extraLineSpacing) : 1.0
}
