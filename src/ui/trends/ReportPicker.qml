pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// Switches the page between the reports that have an analysis: choosing one writes its identifier
// into AppModel.selectedReportID (nothing is saved). While no identifier is chosen, no entry is.
// Tab stops at the menu; a click does not take the keyboard, and a choice made with the pointer
// leaves it with the page (Home and End then scroll the page rather than choose a report).
Rectangle {
    id: root

    objectName: "reportPicker"
    implicitHeight: 48
    radius: 14
    color: Theme.thinMaterial

    AnalyzedReports {
        id: entries
        source: AppModel.reports
        selectedID: AppModel.selectedReportID
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16

        KitText {
            objectName: "reportPicker.caption"
            text: "VIEWING REPORT"
            size: 11
            weight: Font.DemiBold
            mono: true
            tracking: 0.8
            color: Theme.secondaryText
        }
        Item { Layout.fillWidth: true }
        T.ComboBox {
            id: picker
            objectName: "reportPicker.menu"
            implicitWidth: 300
            implicitHeight: 32
            leftPadding: 11
            rightPadding: 11
            model: entries
            textRole: "title"
            currentIndex: entries.selectedRow
            focusPolicy: Qt.TabFocus
            Accessible.name: "Report"
            onActivated: index => {
                if (!KeyboardFocus.keyboardInUse)
                    focus = false
                AppModel.selectedReportID = entries.idAt(index)
            }

            contentItem: RowLayout {
                spacing: 6
                KitText {
                    objectName: "reportPicker.value"
                    Layout.fillWidth: true
                    text: picker.displayText
                    size: 11
                    weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Symbol {
                    name: "chevron.down"
                    size: 9
                    color: Theme.secondaryText
                }
            }
            background: Rectangle {
                radius: 9
                color: Theme.thinMaterial
                border.width: picker.visualFocus ? 2 : 1
                border.color: picker.visualFocus ? ViewRules.withAlpha(OrvuPalette.accentForeground, 0.85)
                                                 : ViewRules.withAlpha(Theme.primaryText, 0.09)
            }
            delegate: T.ItemDelegate {
                id: entry
                required property string title
                required property int index

                objectName: "reportPicker.entry." + index
                width: ListView.view ? ListView.view.width : implicitWidth
                implicitHeight: 28
                leftPadding: 9
                rightPadding: 9
                highlighted: picker.highlightedIndex === index
                contentItem: KitText {
                    objectName: "reportPicker.entry." + entry.index + ".title"
                    text: entry.title
                    size: 11
                    weight: picker.currentIndex === entry.index ? Font.DemiBold : Font.Normal
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    radius: 6
                    color: entry.highlighted || entry.hovered ? ViewRules.withAlpha(OrvuPalette.accentForeground, 0.14) : "transparent"
                }
            }
            popup: T.Popup {
                y: picker.height + 4
                width: picker.width
                implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 320)
                padding: 4
                contentItem: ListView {
                    clip: true
                    implicitHeight: contentHeight
                    model: picker.popup.visible ? picker.delegateModel : null
                    currentIndex: picker.highlightedIndex
                    boundsBehavior: Flickable.StopAtBounds
                }
                background: Rectangle {
                    radius: 9
                    color: Theme.sheetFill
                    border.width: 1
                    border.color: ViewRules.withAlpha(Theme.primaryText, 0.12)
                }
            }
        }
    }
}
