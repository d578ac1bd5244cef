pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The panel's left column: the product mark and name, the profile card, the thirteen section
// entries in three groups (only they scroll), the vault and AI status card and the version line.
// It changes nothing but the selected section.
Item {
    id: root

    // Whether the strip draws its own material; the root view draws it instead, rounded.
    property bool filled: true

    readonly property var counts: ({
        reports: AppModel.reports.count,
        reviewItems: AppModel.reviewItems.count,
        biomarkers: AppModel.sourceLinkedBiomarkerCount,
        analyzed: AppModel.analyzedCount,
        scanned: AppModel.scannedCount,
        reviewedSheets: AppModel.reviewedSheetCount
    })
    readonly property var status: ShellRules.sidebarStatus(AppModel.isLocalVaultReady, AppModel.connectedProviderCount)

    implicitWidth: Units.sidebarWidth

    Rectangle {
        anchors.fill: parent
        visible: root.filled
        color: Theme.thinMaterial
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 28
        anchors.bottomMargin: 18
        spacing: 0

        // Brand header.
        RowLayout {
            Layout.leftMargin: 17
            Layout.rightMargin: 17
            Layout.bottomMargin: 18
            spacing: 11

            OrvuLogoMark {
                size: 37
                showsBackground: true
            }
            ColumnLayout {
                spacing: 3
                KitText {
                    objectName: "sidebar.name"
                    text: "Orvu"
                    size: 22
                    weight: Font.DemiBold
                    tracking: -1
                }
                KitText {
                    text: "HEALTH INTELLIGENCE"
                    textStyle: Units.caption
                    tracking: 1.05
                    color: Theme.secondaryText
                }
            }
        }

        // Profile card.
        Item {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.bottomMargin: 14
            implicitHeight: profileRow.implicitHeight + 20

            Rectangle {
                anchors.fill: parent
                radius: 13
                color: Theme.thinMaterial
                border.width: 1
                border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.28)
            }
            RowLayout {
                id: profileRow
                anchors.fill: parent
                anchors.margins: 10
                spacing: 10

                ProfileAvatar {
                    size: 32
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    KitText {
                        Layout.fillWidth: true
                        text: "PRIVATE WORKSPACE"
                        textStyle: Units.caption
                        color: Theme.secondaryText
                        elide: Text.ElideRight
                    }
                    KitText {
                        objectName: "sidebar.displayName"
                        Layout.fillWidth: true
                        text: AppModel.displayName
                        textStyle: Units.label
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
            }
        }

        // Section entries: the only part that scrolls. Compact enough that all thirteen fit at the
        // window's default size; below that the list scrolls, and a cue at the cut edge says that
        // more entries lie beyond it.
        Flickable {
            id: navList
            objectName: "sidebar.navigation"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 40
            contentHeight: navColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: navColumn
                width: navList.width
                spacing: Units.hairSpacing

                Repeater {
                    model: ShellRules.navigationGroups()

                    Column {
                        id: group
                        required property var modelData
                        required property int index
                        width: navColumn.width
                        spacing: Units.hairSpacing

                        Item {
                            visible: group.index > 0
                            width: parent.width
                            height: 13
                            Rectangle {
                                x: 14
                                y: 6
                                width: parent.width - 28
                                height: 1
                                color: ViewRules.withAlpha(Theme.primaryText, 0.07)
                            }
                        }
                        Repeater {
                            model: group.modelData
                            SideNavButton {
                                required property var modelData
                                width: group.width
                                section: modelData.section
                                title: modelData.title
                                symbol: modelData.symbol
                                scroller: navList
                                counts: root.counts
                            }
                        }
                    }
                }
            }
        }

        // What lies beyond the list's edges: a chevron and a faint line at the cut edge.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 20
            Rectangle {
                objectName: "sidebar.moreBelowLine"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.top: parent.top
                height: 1
                visible: moreBelow.visible
                color: ViewRules.withAlpha(Theme.primaryText, 0.12)
            }
            Symbol {
                id: moreBelow
                objectName: "sidebar.moreBelow"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                anchors.topMargin: 1
                visible: navList.contentY + navList.height < navList.contentHeight - 1
                name: "chevron.down"
                size: 14
                color: Theme.secondaryText
            }
        }

        // Vault and AI status.
        Item {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            implicitHeight: statusColumn.implicitHeight + 24

            Rectangle {
                anchors.fill: parent
                radius: Units.tileRadius
                color: ViewRules.withAlpha(OrvuPalette.accentForeground, Theme.dark ? 0.14 : 0.08)
            }
            ColumnLayout {
                id: statusColumn
                anchors.fill: parent
                anchors.margins: Units.mediumSpacing
                spacing: 7

                RowLayout {
                    spacing: 7
                    Rectangle {
                        objectName: "sidebar.statusDot"
                        implicitWidth: 6
                        implicitHeight: 6
                        radius: 3
                        color: root.status.urgent ? OrvuPalette.urgentForeground : OrvuPalette.accentForeground
                    }
                    KitText {
                        objectName: "sidebar.statusTitle"
                        Layout.fillWidth: true
                        text: root.status.title
                        textStyle: Units.sheetKicker
                        tracking: 0.8
                        elide: Text.ElideRight
                    }
                }
                KitText {
                    objectName: "sidebar.statusMessage"
                    Layout.fillWidth: true
                    text: root.status.message
                    size: 11
                    extraLineSpacing: 2
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
        }

        KitText {
            objectName: "sidebar.version"
            Layout.fillWidth: true
            Layout.topMargin: Units.largeSpacing
            text: ShellRules.versionLabel(Qt.application.version)
            textStyle: Units.caption
            tracking: 1
            color: Theme.tertiaryText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
    }
}
