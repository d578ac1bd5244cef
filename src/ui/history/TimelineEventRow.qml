import QtQuick
import QtQuick.Layouts
import Orvu

// One event of the health timeline: its symbol on an accent circle, and under it, when
// `showsLine`, the line down to the next event; beside them the kind, the date, the title and the
// detail. Titles and details wrap in full. Tab stops on each event, which reads out as one text and
// shows a focus ring, so the keyboard walks the timeline (and the page scrolls along).
Item {
    id: root

    required property var date
    required property string kind
    required property string title
    required property string detail
    property bool showsLine: false

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: HistoryRules.timelineLabel(kind) + ", " + Fmt.date(date) + ": " + title
    Accessible.description: detail
    Accessible.focusable: true

    // The focus ring around the event's texts.
    Rectangle {
        objectName: "timeline.focusRing"
        x: textColumn.x - 8
        y: -6
        width: textColumn.width + 16
        height: textColumn.height + 12
        radius: 8
        color: "transparent"
        border.width: Units.focusRingWidth
        border.color: Theme.focusRing
        visible: root.activeFocus
    }

    RowLayout {
        id: row
        width: parent.width
        spacing: 16

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 0

            Rectangle {
                Layout.preferredWidth: 30
                Layout.preferredHeight: 30
                radius: 15
                color: OrvuPalette.accentFill

                Symbol {
                    anchors.centerIn: parent
                    name: HistoryRules.timelineSymbol(root.kind)
                    size: 11
                    font.weight: Font.DemiBold
                    color: OrvuPalette.onAccent
                }
            }
            Rectangle {
                objectName: "timeline.line"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 1
                Layout.preferredHeight: 48
                visible: root.showsLine
                color: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.18)
            }
        }

        ColumnLayout {
            id: textColumn
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            Layout.bottomMargin: root.showsLine ? 16 : 0
            spacing: 5

            RowLayout {
                Layout.fillWidth: true

                KitText {
                    objectName: "timeline.kind"
                    text: HistoryRules.timelineLabel(root.kind)
                    size: 11
                    weight: Font.DemiBold
                    mono: true
                    color: OrvuPalette.accentForeground
                }
                Item {
                    Layout.fillWidth: true
                }
                KitText {
                    objectName: "timeline.date"
                    text: Fmt.date(root.date)
                    size: 11
                    mono: true
                    color: Theme.secondaryText
                }
            }
            KitText {
                objectName: "timeline.title"
                Layout.fillWidth: true
                text: root.title
                size: 13
                weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: "timeline.detail"
                Layout.fillWidth: true
                text: root.detail
                size: 11
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }
    }
}
