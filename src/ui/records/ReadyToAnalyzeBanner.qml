import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The dark call to action above the records for the first listed report that waits for an
// analysis: extract privately first (once extracted, look at the report's local trend, or at its
// values when it has no report date), and start an AI analysis. `model` is the report's row of the coordinator's report list.
Item {
    id: root

    required property var model

    objectName: "banner"
    implicitHeight: Math.max(150, content.implicitHeight + 46)

    Shadow {
        anchors.fill: parent
        radius: 22
        blur: 18
        offsetY: 10
        color: ViewRules.withAlpha(OrvuPalette.deepBlue, 0.2)
    }

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 22
        clip: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: OrvuPalette.ink }
            GradientStop { position: 0.5; color: OrvuPalette.deepBlue }
            GradientStop { position: 1; color: OrvuPalette.blue }
        }

        // The faint ring, cut off near the top right.
        Rectangle {
            x: 810 - 12
            y: (card.height - 210) / 2 - 105 - 12
            width: 210 + 24
            height: 210 + 24
            radius: width / 2
            color: "transparent"
            border.width: 24
            border.color: Qt.rgba(1, 1, 1, 0.1)
        }
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 23
        spacing: 24

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 7

            KitText {
                objectName: "banner.kicker"
                text: "YOUR REPORT IS READY"
                size: 11
                weight: Font.DemiBold
                mono: true
                tracking: 1.05
                color: Qt.rgba(1, 1, 1, 0.58)
            }
            KitText {
                objectName: "banner.headline"
                Layout.fillWidth: true
                text: RecordsRules.bannerHeadline(root.model.hasLocalScan, root.model.localMarkerCount,
                                                  root.model.localScanDated)
                size: 24
                weight: Font.DemiBold
                tracking: -0.8
                color: "white"
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: "banner.body"
                Layout.fillWidth: true
                text: RecordsRules.bannerBody(root.model.fileName, root.model.sourceSummary, root.model.hasLocalScan,
                                              root.model.localMarkerCount, root.model.localScanDated)
                size: 11
                extraLineSpacing: 3
                color: Qt.rgba(1, 1, 1, 0.66)
                wrapMode: Text.Wrap
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
            spacing: 8

            StyledButton {
                objectName: "banner.local"
                Layout.alignment: Qt.AlignRight
                buttonStyle: "light"
                text: RecordsRules.bannerLocalAction(root.model.sourceKind, root.model.hasLocalScan,
                                                     root.model.localMarkerCount, root.model.localScanDated)
                onClicked: {
                    switch (RecordsRules.bannerLocalStep(root.model.hasLocalScan, root.model.localMarkerCount,
                                                         root.model.localScanDated)) {
                    case "trend":
                        AppModel.showLocalTrend(root.model.id)
                        break
                    case "values":
                        // The report's page lists its values.
                        AppModel.viewInsights(root.model.id)
                        break
                    default:
                        AppModel.scanReport(root.model.id, AppModel.Section.History)
                    }
                }
            }
            StyledButton {
                objectName: "banner.ai"
                Layout.alignment: Qt.AlignRight
                buttonStyle: "darkSecondary"
                text: RecordsRules.bannerAIAction(AppModel.connectedProviderCount)
                onClicked: AppModel.requestAnalysis(root.model.id)
            }
        }
    }
}
