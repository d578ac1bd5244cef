pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// One card per provider analysis of the shown report, in provider order, with the same few figures
// for each and whether its values were reviewed; no card is marked as the shown one.
GlassCard {
    id: root

    required property ReportDetail detail

    objectName: "comparison"

    ColumnLayout {
        spacing: 16

        SectionLabel {
            Layout.fillWidth: true
            title: "Multi-AI comparison"
            detail: "COMPARE \u00b7 THEN CHECK THE ORIGINAL"
        }
        GridLayout {
            id: grid
            Layout.fillWidth: true
            // As many columns of at least 250 as fit, 12 apart.
            columns: Math.max(1, Math.floor((width + 12) / (250 + 12)))
            columnSpacing: 12
            rowSpacing: 12

            Repeater {
                model: TrendsRules.analysingProviders(root.detail.analysisProviders)
                delegate: Rectangle {
                    id: card
                    required property string modelData

                    objectName: "comparison." + modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 250
                    Layout.alignment: Qt.AlignTop
                    implicitHeight: cardColumn.implicitHeight + 28
                    radius: 14
                    color: ViewRules.withAlpha(Theme.primaryText, 0.035)

                    ReportDetail {
                        id: analysis
                        reportID: root.detail.id
                        provider: card.modelData
                    }

                    ColumnLayout {
                        id: cardColumn
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 11

                        RowLayout {
                            Layout.fillWidth: true
                            KitText {
                                objectName: card.objectName + ".name"
                                Layout.fillWidth: true
                                text: AiRules.displayName(AiRules.providerNamed(card.modelData))
                                size: 14
                                weight: Font.DemiBold
                                elide: Text.ElideRight
                            }
                            KitText {
                                objectName: card.objectName + ".status"
                                text: TrendsRules.comparisonStatus(analysis.isVerified)
                                size: 11
                                weight: Font.DemiBold
                                mono: true
                                color: OrvuPalette.accentForeground
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            ProviderMetric {
                                name: card.objectName + ".values"
                                value: ViewRules.countNumber(analysis.markerCount)
                                label: "VALUES"
                            }
                            ProviderMetric {
                                name: card.objectName + ".review"
                                value: ViewRules.countNumber(analysis.reviewCount)
                                label: "REVIEW"
                            }
                            ProviderMetric {
                                name: card.objectName + ".confidence"
                                value: TrendsRules.confidencePercent(analysis.extractionConfidence)
                                label: "CONF."
                            }
                        }
                        KitText {
                            objectName: card.objectName + ".urgency"
                            Layout.fillWidth: true
                            text: TrendsRules.comparisonUrgency(analysis.urgencyLevel)
                            size: 11
                            weight: Font.Medium
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
        KitText {
            objectName: "comparison.note"
            Layout.fillWidth: true
            text: "Different counts or labels are a signal to inspect the source. Agreement between models is not "
                  + "proof that any extraction is correct."
            size: 11
            extraLineSpacing: 3
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    // A figure over its caption. The three of a card share its width equally: none asks for more
    // room than the others because of its own text.
    component ProviderMetric: ColumnLayout {
        property string name
        property string value
        property string label

        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.minimumWidth: 0
        Layout.alignment: Qt.AlignTop
        spacing: 2
        KitText {
            objectName: parent.name
            Layout.fillWidth: true
            text: parent.value
            size: 14
            weight: Font.DemiBold
            elide: Text.ElideRight
        }
        KitText {
            objectName: parent.name + ".label"
            Layout.fillWidth: true
            elide: Text.ElideRight
            text: parent.label
            size: 11
            weight: Font.Medium
            mono: true
            color: Theme.secondaryText
        }
    }
}
