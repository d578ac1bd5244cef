pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu

// The records library's segmented record-type picker: one segment per filter title, the chosen
// one filled. `current` is the chosen title; `chosen(title)` fires when the person picks one.
Rectangle {
    id: root

    property string current: "All"

    signal chosen(string title)

    implicitWidth: Math.min(390, row.implicitWidth + 6)
    implicitHeight: 32
    radius: 9
    color: ViewRules.withAlpha(Theme.primaryText, 0.05)

    Accessible.role: Accessible.PageTabList
    Accessible.name: "Record type"

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 3
        spacing: 2

        Repeater {
            model: RecordsRules.filterTitles()
            delegate: T.Button {
                id: segment
                required property string modelData
                readonly property bool selected: root.current === segment.modelData
                objectName: "records.filter." + modelData
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitWidth: implicitContentWidth + 22
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                checkable: true
                checked: selected
                Accessible.name: modelData
                contentItem: KitText {
                    text: segment.modelData
                    size: 11
                    weight: segment.selected ? Font.DemiBold : Font.Medium
                    color: segment.selected ? OrvuPalette.onAccent : Theme.primaryText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 7
                    color: segment.selected ? OrvuPalette.accentFill
                                            : segment.hovered ? ViewRules.withAlpha(Theme.primaryText, 0.06) : "transparent"
                    // The ring stands clear of the fill, so it shows on the chosen (filled) one too.
                    FocusRing { shown: segment.visualFocus; inset: 4; cornerRadius: 7 }
                }
                onClicked: root.chosen(segment.modelData)
            }
        }
    }
}
