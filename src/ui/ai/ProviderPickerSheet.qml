pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// Who analyses one report: every provider with its readiness, whether it already has a result
// for the report and whether that was reviewed, and under a connected local runtime its model
// chooser. A choice goes to the coordinator, which closes this sheet and opens the consent or
// the connection sheet; the sheet never closes itself after a choice. `report` is the copy
// handed over when the sheet was presented.
Sheet {
    id: root

    required property var report

    readonly property var _analysed: (report && report.analyses ? report.analyses : []).map(a => a.provider)
    readonly property var _reviewed: report && report.verifiedProviders ? report.verifiedProviders : []

    sheetWidth: 560

    // As tall as its entries, up to 720 or what the window leaves below the menu bar; more scroll,
    // with a scroll bar in the sheet's margin beside them.
    Flickable {
        id: scroller
        objectName: "picker.scroll"
        implicitHeight: Math.min(column.implicitHeight, 720, Math.max(200, root.roomHeight - 2 * Units.sheetMargin))
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        T.ScrollBar.vertical: VisibleScrollBar {
            objectName: "picker.scrollBar"
            parent: scroller.parent
            x: scroller.x + scroller.width + 9
            y: scroller.y
            height: scroller.height
        }

        ColumnLayout {
            id: column
            width: scroller.width
            spacing: 20

            SheetHeader {
                Layout.fillWidth: true
                kicker: "CLOUD OR LOCAL AI"
                title: "Choose who analyzes"
                dismiss: () => root.close()
            }

            GlassCard {
                Layout.fillWidth: true
                padding: 14

                ColumnLayout {
                    spacing: 5
                    KitText {
                        objectName: "picker.reportName"
                        Layout.fillWidth: true
                        text: AiRules.reportName(root.report.fileName)
                        size: 13
                        weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    KitText {
                        objectName: "picker.meta"
                        Layout.fillWidth: true
                        text: AiRules.pickerMetaLine(root.report.sourceKind, root.report.sourceSummary,
                                                     root.report.byteCount)
                        size: 11
                        mono: true
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10

                // One entry per row of the coordinator's providers model, in provider order.
                Repeater {
                    model: AppModel.providers

                    delegate: ColumnLayout {
                        id: entry

                        required property int provider
                        required property string id
                        required property bool isConnected
                        required property bool hasSavedCredential
                        required property string endpoint
                        required property string modelName
                        required property bool isRemoteLocalModel
                        readonly property string raw: id
                        readonly property bool hasResult: root._analysed.indexOf(raw) >= 0
                        readonly property bool reviewed: root._reviewed.indexOf(raw) >= 0
                        readonly property var badge: AiRules.pickerBadge(isConnected, hasSavedCredential)

                        Layout.fillWidth: true
                        spacing: 0

                        T.Button {
                            id: row
                            objectName: "picker." + entry.raw
                            implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
                            implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
                            Layout.fillWidth: true
                            padding: 16
                            hoverEnabled: true
                            focusPolicy: Qt.StrongFocus
                            Accessible.name: AiRules.displayName(entry.provider) + ", " + entry.badge.text
                            onClicked: AppModel.chooseAnalysisProvider(entry.provider, root.report.id)

                            contentItem: RowLayout {
                                spacing: 16
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 5
                                    RowLayout {
                                        spacing: 8
                                        KitText {
                                            objectName: "picker." + entry.raw + ".name"
                                            text: AiRules.displayName(entry.provider)
                                            size: 17
                                            weight: Font.DemiBold
                                        }
                                        KitText {
                                            objectName: "picker." + entry.raw + ".model"
                                            Layout.fillWidth: true
                                            text: entry.modelName.toUpperCase()
                                            size: 11
                                            weight: Font.Medium
                                            mono: true
                                            color: Theme.secondaryText
                                            elide: Text.ElideRight
                                        }
                                    }
                                    KitText {
                                        objectName: "picker." + entry.raw + ".description"
                                        Layout.fillWidth: true
                                        text: AiRules.pickerDescription(entry.provider)
                                        size: 11
                                        color: Theme.secondaryText
                                        wrapMode: Text.Wrap
                                    }
                                    RowLayout {
                                        spacing: 8
                                        KitText {
                                            objectName: "picker." + entry.raw + ".badge"
                                            text: entry.badge.text
                                            size: 11
                                            weight: Font.DemiBold
                                            mono: true
                                            color: entry.badge.accent ? OrvuPalette.accentForeground : Theme.secondaryText
                                        }
                                        KitText {
                                            visible: entry.hasResult
                                            text: "·"
                                            size: 11
                                            mono: true
                                            color: Theme.secondaryText
                                        }
                                        KitText {
                                            objectName: "picker." + entry.raw + ".result"
                                            visible: entry.hasResult
                                            text: AiRules.resultBadge(entry.hasResult, entry.reviewed)
                                            size: 11
                                            weight: Font.Medium
                                            mono: true
                                            color: Theme.secondaryText
                                        }
                                    }
                                }
                                // The label gives the pill its width; its fill lies behind it.
                                KitText {
                                    objectName: "picker." + entry.raw + ".pill"
                                    Layout.alignment: Qt.AlignVCenter
                                    Layout.preferredHeight: 34
                                    leftPadding: 13
                                    rightPadding: 13
                                    verticalAlignment: Text.AlignVCenter
                                    text: AiRules.pickerPill(entry.hasResult)
                                    size: 11
                                    weight: Font.DemiBold
                                    color: OrvuPalette.onAccent

                                    Rectangle {
                                        z: -1
                                        anchors.fill: parent
                                        radius: 9
                                        color: OrvuPalette.accentFill
                                    }
                                }
                            }

                            background: Rectangle {
                                radius: 15
                                color: ViewRules.withAlpha(Theme.primaryText, row.down ? 0.06 : row.hovered ? 0.05 : 0.035)
                                border.width: row.visualFocus ? 2 : 1
                                border.color: row.visualFocus ? OrvuPalette.accentForeground
                                                              : ViewRules.withAlpha(Theme.primaryText, 0.07)
                            }
                        }

                        ComponentHost {
                            Layout.fillWidth: true
                            active: AiRules.pickerShowsChooser(entry.provider, entry.isConnected)
                            visible: active
                            sourceComponent: Item {
                                implicitHeight: chooser.implicitHeight + 16
                                clip: true
                                // Square top corners: the rounded shape starts above the strip.
                                Rectangle {
                                    y: -15
                                    width: parent.width
                                    height: parent.height + 15
                                    radius: 15
                                    color: ViewRules.withAlpha(Theme.primaryText, 0.025)
                                }
                                LocalModelChooser {
                                    id: chooser
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.leftMargin: 14
                                    anchors.rightMargin: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                    provider: entry.provider
                                    configuredEndpoint: entry.endpoint
                                    configuredModel: entry.modelName
                                    remoteModel: entry.isRemoteLocalModel
                                }
                            }
                        }
                    }
                }
            }

            KitText {
                objectName: "picker.disclosure"
                Layout.fillWidth: true
                text: "Choosing a provider does not begin analysis yet. Cloud providers receive an in-memory PDF representation only after consent. Local providers receive page-linked extracted text through a loopback-only server connection."
                size: 11
                color: Theme.secondaryText
                extraLineSpacing: 3
                wrapMode: Text.Wrap
            }
        }
    }
}
