pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu

// Six segments, one per provider, choosing which provider the chat talks to. It shows nothing
// but the selection: pressing a segment emits `chosen`, and the host writes its own binding.
Rectangle {
    id: root

    property int selection: 0

    signal chosen(int provider)

    implicitWidth: row.implicitWidth + 6
    implicitHeight: row.implicitHeight + 6
    radius: 11
    color: ViewRules.withAlpha(Theme.primaryText, 0.045)

    RowLayout {
        id: row
        x: 3
        y: 3
        spacing: 4
        Repeater {
            model: AiRules.providers()
            T.Button {
                id: segment
                required property int modelData
                readonly property bool selected: modelData === root.selection
                objectName: "chatProvider." + AiRules.rawValue(modelData)
                implicitHeight: 30
                implicitWidth: implicitContentWidth + 24
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                checkable: false
                Accessible.name: AiRules.displayName(modelData)
                Accessible.role: Accessible.RadioButton
                Accessible.checked: selected
                onClicked: root.chosen(modelData)
                contentItem: KitText {
                    text: AiRules.displayName(segment.modelData)
                    size: 11
                    weight: Font.DemiBold
                    color: segment.selected ? OrvuPalette.onAccent : Theme.secondaryText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 9
                    color: segment.selected ? OrvuPalette.accentFill
                                            : segment.hovered ? ViewRules.withAlpha(Theme.primaryText, 0.05) : "transparent"
                    // The ring stands clear of the fill, so it shows on the chosen (filled) one too.
                    FocusRing { shown: segment.visualFocus; inset: 4; cornerRadius: 9 }
                }
            }
        }
    }
}
