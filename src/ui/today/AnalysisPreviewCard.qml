import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// A preview of the analysis the newest report shows: whether it was reviewed against the source,
// its first three summary lines, three figures and the way to the full analysis. `report` is the
// page's ReportDetail of that report; the page shows the card only while it has an analysis.
GlassCard {
    id: root

    required property ReportDetail report

    objectName: "preview"

    ColumnLayout {
        spacing: 17

        SectionLabel {
            objectName: "preview.label"
            Layout.fillWidth: true
            title: "Latest analysis"
            detail: TodayRules.reviewBadge(root.report.isReviewed)
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 28

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 10

                Repeater {
                    model: TodayRules.previewSummary(root.report.simpleSummary)
                    RowLayout {
                        required property string modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 9
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 5
                            implicitWidth: 5
                            implicitHeight: 5
                            radius: 2.5
                            color: OrvuPalette.accentForeground
                        }
                        KitText {
                            objectName: "preview.summary" + parent.index
                            Layout.fillWidth: true
                            text: parent.modelData
                            size: 11
                            extraLineSpacing: 3
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.preferredWidth: 145
                Layout.maximumWidth: 145
                Layout.alignment: Qt.AlignTop
                spacing: 9

                MetricChip {
                    objectName: "preview.values"
                    Layout.fillWidth: true
                    value: ViewRules.countNumber(root.report.markerCount)
                    label: "VALUES"
                }
                MetricChip {
                    objectName: "preview.flagged"
                    Layout.fillWidth: true
                    value: ViewRules.countNumber(root.report.reviewCount)
                    label: "FLAGGED"
                }
                MetricChip {
                    objectName: "preview.extraction"
                    Layout.fillWidth: true
                    value: Fmt.percent(root.report.extractionConfidence)
                    label: "EXTRACTION"
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            KitText {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: "Compare every value with the original report before using or sharing the summary."
                size: 11
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
            StyledButton {
                objectName: "preview.open"
                Layout.alignment: Qt.AlignVCenter
                buttonStyle: "secondary"
                text: "Open analysis"
                onClicked: AppModel.viewInsights(root.report.id)
            }
        }
    }
}
