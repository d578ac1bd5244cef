import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// One value of a report's local extraction as its card and page list it: the marker, the result
// as used, the page, and under them the line it was read from. A value marked for review carries
// the mark and a "Check" button, which opens the correction sheet on it (confirm or correct).
ColumnLayout {
    id: root

    // The report's identifier and the value's row (LocalValueList.rows roles).
    required property string reportId
    required property string valueKey
    required property string name
    required property string resultCell
    required property string page
    required property string sourceText
    required property bool needsReview

    spacing: 3

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        KitText {
            objectName: root.objectName + ".name"
            Layout.fillWidth: true
            text: root.name
            size: 11.5
            weight: Font.DemiBold
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        KitText {
            objectName: root.objectName + ".result"
            Layout.preferredWidth: 170
            text: root.resultCell
            size: 11.5
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        KitText {
            objectName: root.objectName + ".page"
            Layout.preferredWidth: 44
            text: root.page
            size: 11
            mono: true
            color: Theme.secondaryText
        }
        KitText {
            objectName: root.objectName + ".mark"
            visible: root.needsReview
            text: "MARKED FOR REVIEW"
            size: 10
            weight: Font.DemiBold
            mono: true
            tracking: 0.5
            color: OrvuPalette.urgentForeground
        }
        StyledButton {
            objectName: root.objectName + ".check"
            visible: root.needsReview
            text: "Check"
            onClicked: AppModel.markerCorrection = { reportID: root.reportId, provider: "ocr", markerKey: root.valueKey }
        }
    }
    KitText {
        objectName: root.objectName + ".source"
        Layout.fillWidth: true
        visible: root.sourceText !== ""
        text: "\u201C" + root.sourceText + "\u201D"
        size: 10.5
        mono: true
        color: Theme.secondaryText
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
