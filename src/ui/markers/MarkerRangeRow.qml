import QtQuick
import QtQuick.Layouts
import Orvu

// One marker of the range map: its name and result, a bar whose middle half is the printed
// interval with a dot at the result, and the bounds under it.
ColumnLayout {
    id: root

    property string name: "rangeMap.row"
    property string markerName
    property string resultWithUnit
    property string interpretedFlag
    // Numbers or null.
    property var value: null
    property var low: null
    property var high: null

    readonly property bool critical: AnalysisViewRules.flagUrgent(interpretedFlag)
    // The dot's centre as a fraction of the bar, or -1 (no dot).
    readonly property real position: AnalysisViewRules.rangePosition(value, low, high)

    objectName: name
    spacing: 7

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        KitText {
            objectName: root.name + ".name"
            Layout.fillWidth: true
            text: root.markerName
            size: 11
            weight: Font.DemiBold
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        KitText {
            objectName: root.name + ".result"
            text: root.resultWithUnit
            size: 11
            weight: Font.Medium
            mono: true
            color: root.critical ? OrvuPalette.urgentForeground : Theme.secondaryText
        }
    }

    Item {
        id: bar
        objectName: root.name + ".bar"
        Layout.fillWidth: true
        implicitHeight: 10

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: ViewRules.withAlpha(Theme.primaryText, 0.07)
        }
        Rectangle {
            objectName: root.name + ".band"
            x: bar.width * 0.25
            width: bar.width * 0.5
            height: parent.height
            radius: height / 2
            color: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.28)
        }
        Rectangle {
            objectName: root.name + ".dot"
            visible: root.position >= 0
            x: root.position * bar.width - 5
            width: 10
            height: 10
            radius: 5
            color: root.critical ? OrvuPalette.urgentForeground : Theme.primaryText
            border.width: 2
            border.color: ViewRules.withAlpha(Theme.textBackground, 0.9)
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        KitText {
            objectName: root.name + ".low"
            text: AnalysisViewRules.boundText(root.low)
            size: 11
            weight: Font.Medium
            mono: true
            color: Theme.tertiaryText
        }
        Item { Layout.fillWidth: true }
        KitText {
            text: "LAB RANGE"
            size: 11
            weight: Font.Medium
            mono: true
            color: Theme.tertiaryText
        }
        Item { Layout.fillWidth: true }
        KitText {
            objectName: root.name + ".high"
            text: AnalysisViewRules.boundText(root.high)
            size: 11
            weight: Font.Medium
            mono: true
            color: Theme.tertiaryText
        }
    }
}
