pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The values of a marker marked for review, whatever their unit (`history`, a HistorySeries): why
// they are off the line, and each with its date, result, source and the line it was read from, and a "Check"
// button that opens the correction sheet on it, where the person confirms or corrects it against
// the original.
ColumnLayout {
    id: root

    required property HistorySeries history

    visible: history.markedCount > 0
    spacing: 8

    KitText {
        objectName: root.objectName + ".why"
        Layout.fillWidth: true
        text: HistoryRules.markedValuesWhy(root.history.markedCount, root.history.markedElsewhereCount)
        size: 11
        weight: Font.Medium
        color: OrvuPalette.urgentForeground
        wrapMode: Text.Wrap
    }

    Repeater {
        model: root.history.marked
        delegate: ColumnLayout {
            id: entry

            required property int index
            required property var date
            required property string resultText
            required property real value
            required property string unit
            required property string reportID
            required property string reportName
            required property var sourcePage
            required property string sourceText
            required property string valueKey

            objectName: root.objectName + ".point." + index
            Layout.fillWidth: true
            spacing: 3

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                KitText {
                    Layout.preferredWidth: 110
                    text: Fmt.date(entry.date)
                    size: 11
                }
                KitText {
                    objectName: entry.objectName + ".result"
                    Layout.preferredWidth: 170
                    text: HistoryRules.resultWithUnit(entry.resultText, entry.value, entry.unit)
                    size: 11
                    weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                KitText {
                    Layout.fillWidth: true
                    text: entry.reportName + " \u00B7 p. " + Number(entry.sourcePage)
                    size: 11
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                StyledButton {
                    objectName: entry.objectName + ".check"
                    visible: entry.valueKey !== ""
                    text: "Check"
                    onClicked: AppModel.markerCorrection = { reportID: entry.reportID, provider: "ocr",
                                                             markerKey: entry.valueKey }
                }
            }
            KitText {
                objectName: entry.objectName + ".source"
                Layout.fillWidth: true
                visible: entry.sourceText !== ""
                text: "\u201C" + entry.sourceText + "\u201D"
                size: 10.5
                mono: true
                color: Theme.secondaryText
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }
}
