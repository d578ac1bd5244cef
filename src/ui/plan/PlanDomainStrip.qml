pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu

// The four domain filters of the plan in one row of equal buttons, each with its symbol, its
// name and how many actions of the plan belong to it. Pressing a button hands its domain to
// `picked`; the screen decides what the selection becomes.
RowLayout {
    id: root

    // One count per domain, in the order of `domains`.
    property var counts: [0, 0, 0, 0]
    // The selected domain, or empty.
    property string selection: ""

    readonly property var domains: ["Prevention", "Nutrition", "Training", "Supplements"]
    readonly property var symbols: ["shield", "leaf", "figure.run", "pills"]

    signal picked(string domain)

    spacing: 10

    Repeater {
        model: 4

        T.AbstractButton {
            id: button

            required property int index
            readonly property string domain: root.domains[index]
            readonly property bool selected: root.selection === domain
            readonly property color foreground: selected ? OrvuPalette.onAccent : Theme.primaryText

            objectName: "plan.domain." + domain
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            padding: 12
            focusPolicy: Qt.StrongFocus
            Accessible.name: domain
            onClicked: root.picked(domain)

            contentItem: RowLayout {
                spacing: 10

                Symbol {
                    name: root.symbols[button.index]
                    size: 11
                    color: button.foreground
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    KitText {
                        objectName: button.objectName + ".title"
                        Layout.fillWidth: true
                        text: button.domain
                        size: 11
                        weight: Font.DemiBold
                        color: button.foreground
                        elide: Text.ElideRight
                    }
                    KitText {
                        objectName: button.objectName + ".count"
                        Layout.fillWidth: true
                        text: AnalysisViewRules.actionCountText(root.counts[button.index] ?? 0)
                        size: 11
                        weight: Font.Medium
                        mono: true
                        color: button.foreground
                        opacity: 0.7
                        elide: Text.ElideRight
                    }
                }
            }

            background: Rectangle {
                radius: 12
                color: button.selected ? OrvuPalette.accentFill : ViewRules.withAlpha(Theme.primaryText, 0.035)
                border.width: button.visualFocus ? Units.focusRingWidth : 1
                border.color: button.visualFocus ? Theme.focusRing
                            : button.selected ? OrvuPalette.accentFill : ViewRules.withAlpha(Theme.primaryText, 0.08)
            }
        }
    }
}
