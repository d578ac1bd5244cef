import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The one-time consent before one report goes to one provider: the record, the provider and its
// model, what leaves the computer and under whose terms, three standing caveats, the consent box
// (off each time the sheet opens) and the analyze button, the only place an analysis starts.
// `request` is the copy handed over when the sheet was presented ({"id", "provider" (raw
// value), "report"}).
Sheet {
    id: root

    required property var request

    readonly property int provider: AiRules.providerNamed(request.provider)
    readonly property var report: request.report
    readonly property bool isLocal: AiRules.isLocal(provider)
    readonly property bool remoteModel: isLocal && configuration.isRemoteLocalModel

    sheetWidth: 540

    ProviderState {
        id: configuration
        provider: root.provider
    }

    ColumnLayout {
        spacing: 20

        SheetHeader {
            Layout.fillWidth: true
            kicker: AiRules.consentKicker(root.provider)
            title: "Review before analysis"
            dismiss: () => root.close()
        }

        GlassCard {
            Layout.fillWidth: true
            padding: 15

            RowLayout {
                spacing: 8
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 5
                    KitText {
                        objectName: "consent.fileName"
                        Layout.fillWidth: true
                        text: AiRules.reportName(root.report.fileName)
                        size: 13
                        weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    KitText {
                        objectName: "consent.meta"
                        Layout.fillWidth: true
                        text: AiRules.consentMetaLine(root.report.sourceKind, root.report.sourceSummary,
                                                      root.report.byteCount)
                        size: 11
                        mono: true
                        color: Theme.secondaryText
                        elide: Text.ElideRight
                    }
                }
                ColumnLayout {
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 3
                    KitText {
                        objectName: "consent.provider"
                        Layout.alignment: Qt.AlignRight
                        text: AiRules.displayName(root.provider)
                        size: 12
                        weight: Font.DemiBold
                    }
                    KitText {
                        objectName: "consent.model"
                        Layout.alignment: Qt.AlignRight
                        text: configuration.modelName.toUpperCase()
                        size: 11
                        mono: true
                        color: Theme.secondaryText
                    }
                }
            }
        }

        KitText {
            objectName: "consent.disclosure"
            Layout.fillWidth: true
            text: AiRules.consentDisclosure(root.provider, root.report.sourceKind, root.remoteModel)
            size: 11
            color: Theme.secondaryText
            extraLineSpacing: 4
            wrapMode: Text.Wrap
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: AiRules.consentCaveats()
                SummaryBullet {
                    required property string modelData
                    required property int index
                    objectName: "consent.caveat" + index
                    Layout.fillWidth: true
                    text: modelData
                    blue: true
                }
            }
        }

        ConsentBox {
            id: consent
            objectName: "consent.checkbox"
            Layout.fillWidth: true
            text: AiRules.consentText(root.provider, root.report.sourceKind, root.remoteModel)
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            StyledButton {
                objectName: "consent.dataInformation"
                visible: !root.isLocal
                buttonStyle: "secondary"
                text: AiRules.dataInformationTitle(root.provider)
                onClicked: AppModel.openProviderPage(root.provider, AppModel.ProviderPage.DataControls)
            }
            Item { Layout.fillWidth: true }
            StyledButton {
                objectName: "consent.analyze"
                buttonStyle: "primary"
                text: AiRules.analyzeTitle(root.provider)
                enabled: consent.checked
                onClicked: {
                    AppModel.confirmAnalysis(root.request)
                    root.close()
                }
            }
        }
    }
}
