import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// Whether the shown provider's values were marked as reviewed, what the analysis read as the
// report's patient, date and laboratory, and the two steps of verification: opening the original
// and marking the values reviewed. The provider is the report's shown one (the selected provider,
// else the first analysis's), so the mark always lands on the analysis the page shows.
GlassCard {
    id: root

    required property ReportDetail detail
    readonly property bool reviewed: detail.isReviewed

    objectName: "verification"

    RowLayout {
        spacing: 22

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 7
            KitText {
                objectName: "verification.caption"
                text: TrendsRules.verificationCaption(root.reviewed)
                size: 11
                weight: Font.DemiBold
                mono: true
                tracking: 1
                color: root.reviewed ? OrvuPalette.accentForeground : Theme.secondaryText
            }
            KitText {
                objectName: "verification.explanation"
                Layout.fillWidth: true
                text: TrendsRules.verificationExplanation(root.reviewed, root.detail.shownProvider)
                size: 11
                extraLineSpacing: 3
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.topMargin: 5
                spacing: 14
                MetadataText {
                    name: "verification.patient"
                    visible: root.detail.patientName.length > 0
                    label: "PATIENT IN REPORT"
                    value: root.detail.patientName
                }
                MetadataText {
                    name: "verification.reportDate"
                    label: "REPORT DATE"
                    value: TrendsRules.metadataValue(root.detail.reportDate)
                }
                MetadataText {
                    name: "verification.laboratory"
                    label: "LABORATORY"
                    value: TrendsRules.metadataValue(root.detail.laboratory)
                }
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop | Qt.AlignRight
            spacing: 9
            StyledButton {
                objectName: "verification.compare"
                Layout.alignment: Qt.AlignRight
                text: "Compare with original"
                onClicked: AppModel.previewReport(root.detail.id)
            }
            StyledButton {
                objectName: "verification.markReviewed"
                Layout.alignment: Qt.AlignRight
                visible: !root.reviewed
                buttonStyle: "primary"
                text: "I reviewed these values"
                onClicked: AppModel.verifyAnalysis(root.detail.id, root.detail.shownProvider)
            }
        }
    }

    component MetadataText: ColumnLayout {
        property string name
        property string label
        property string value

        Layout.maximumWidth: 210
        spacing: 3
        KitText {
            objectName: parent.name + ".label"
            Layout.maximumWidth: 210
            text: parent.label
            size: 11
            weight: Font.Medium
            mono: true
            color: Theme.tertiaryText
            elide: Text.ElideRight
        }
        KitText {
            objectName: parent.name
            Layout.maximumWidth: 210
            text: parent.value
            size: 11
            weight: Font.Medium
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
