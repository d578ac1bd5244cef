import QtQuick
import QtQuick.Layouts
import Orvu

// The context of the shown analysis: which provider and model produced it and when, its
// extraction confidence, and the page-quality notes and limitations it stated.
GlassCard {
    id: root

    required property ReportDetail detail

    objectName: "provenance"

    ColumnLayout {
        spacing: 15

        SectionLabel {
            Layout.fillWidth: true
            title: "Provenance & limits"
            detail: "KEEP THE CONTEXT"
        }
        ProvenanceRow {
            name: "provenance.provider"
            label: "PROVIDER"
            value: TrendsRules.provenanceProvider(root.detail.serviceName, root.detail.model)
        }
        ProvenanceRow {
            name: "provenance.generated"
            label: "GENERATED"
            value: Fmt.dateTime(root.detail.generatedAt)
        }
        ProvenanceRow {
            name: "provenance.confidence"
            label: "EXTRACTION CONFIDENCE"
            value: TrendsRules.confidencePercent(root.detail.extractionConfidence)
        }
        ListCaption {
            objectName: "provenance.pageQuality"
            visible: root.detail.pageQualityNotes.length > 0
            text: "PAGE QUALITY"
        }
        Repeater {
            model: root.detail.pageQualityNotes
            delegate: SummaryBullet {
                required property string modelData
                objectName: "provenance.pageQuality.item"
                Layout.fillWidth: true
                text: modelData
            }
        }
        ListCaption {
            objectName: "provenance.limitations"
            visible: root.detail.limitations.length > 0
            text: "LIMITATIONS"
        }
        Repeater {
            model: root.detail.limitations
            delegate: SummaryBullet {
                required property string modelData
                objectName: "provenance.limitations.item"
                Layout.fillWidth: true
                text: modelData
            }
        }
    }

    component ListCaption: KitText {
        size: 11
        weight: Font.DemiBold
        mono: true
        color: Theme.secondaryText
    }

    component ProvenanceRow: RowLayout {
        id: provenanceRow
        property string name
        property string label
        property string value

        Layout.fillWidth: true
        KitText {
            objectName: provenanceRow.name + ".label"
            Layout.alignment: Qt.AlignTop
            text: provenanceRow.label
            size: 11
            weight: Font.Medium
            mono: true
            color: Theme.secondaryText
        }
        Item { Layout.fillWidth: true }
        KitText {
            objectName: provenanceRow.name
            Layout.alignment: Qt.AlignTop | Qt.AlignRight
            Layout.maximumWidth: 220
            text: provenanceRow.value
            size: 11
            weight: Font.Medium
            horizontalAlignment: Text.AlignRight
            wrapMode: Text.Wrap
        }
    }
}
