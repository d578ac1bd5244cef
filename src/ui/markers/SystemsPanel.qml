import QtQuick
import QtQuick.Layouts
import Orvu

// The shown analysis grouped by body system: each system the provider reported (except those
// naming no marker with the status "no_result"), its status and its plain-language summary, in
// the provider's order.
GlassCard {
    id: root

    // The page's report and analysis.
    property ReportDetail detail: null
    readonly property int systemCount: detail ? detail.systems.count : 0

    objectName: "systems"
    padding: 20

    ColumnLayout {
        spacing: 16

        SectionLabel {
            Layout.fillWidth: true
            title: "Systems view"
            detail: "GROUPED EXPLANATION"
        }

        Repeater {
            model: root.detail ? root.detail.systems : null

            ColumnLayout {
                id: block

                required property int index
                required property string name
                required property string status
                required property string summary
                readonly property string prefix: "systems.row" + (index + 1)

                Layout.fillWidth: true
                Layout.bottomMargin: 4
                spacing: 5

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    KitText {
                        objectName: block.prefix + ".name"
                        Layout.fillWidth: true
                        text: block.name
                        size: 11
                        weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    KitText {
                        objectName: block.prefix + ".status"
                        text: AnalysisViewRules.statusLabel(block.status)
                        size: 11
                        weight: Font.DemiBold
                        mono: true
                        color: AnalysisViewRules.statusUrgent(block.status) ? OrvuPalette.urgentForeground : OrvuPalette.accentForeground
                    }
                }
                KitText {
                    objectName: block.prefix + ".summary"
                    Layout.fillWidth: true
                    text: block.summary
                    size: 11
                    color: Theme.secondaryText
                    extraLineSpacing: 2
                    wrapMode: Text.Wrap
                }
            }
        }

        KitText {
            objectName: "systems.empty"
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.bottomMargin: 24
            visible: root.systemCount === 0
            text: "No body-system grouping was supported by the extracted values."
            size: 11
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }
}
