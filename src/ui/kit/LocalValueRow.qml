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
    // Keep the mark's place in every row of a list that has marked values, so that the columns
    // line up.
    property bool reserveMark: needsReview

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
        RowLayout {
            Layout.preferredWidth: markWidth.implicitWidth
            visible: root.reserveMark
            spacing: 10

            KitText {
                objectName: root.objectName + ".mark"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                visible: root.needsReview
                text: "MARKED FOR REVIEW"
                size: 10
                weight: Font.DemiBold
                mono: true
                tracking: 0.5
                color: OrvuPalette.urgentForeground
            }
            StyledButton {
                id: check
                objectName: root.objectName + ".check"
                Layout.alignment: Qt.AlignRight
                opacity: root.needsReview ? 1 : 0
                enabled: root.needsReview
                text: "Check"
                onClicked: AppModel.markerCorrection = { reportID: root.reportId, provider: "ocr", markerKey: root.valueKey }
            }
        }
    }
    // The width of the mark and its button, which rows without a mark keep free.
    RowLayout {
        id: markWidth
        visible: false
        spacing: 10
        KitText {
            text: "MARKED FOR REVIEW"
            size: 10
            weight: Font.DemiBold
            mono: true
            tracking: 0.5
        }
        StyledButton {
            text: "Check"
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
