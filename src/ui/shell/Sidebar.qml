pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The panel's left column: the product mark and name, the profile card, the thirteen section
// entries in three groups (only they scroll), the vault and AI status card and the version line.
// It changes nothing but the selected section. In a window too short for all of that at its
// full spacing the column turns compact: less room around the header and the cards, lower
// entries and dividers, and the status card folded to its title line, so that every entry still
// shows whole at the window's minimum size.
Item {
    id: root

    // Whether the strip draws its own material; the root view draws it instead, rounded.
    property bool filled: true

    // An entry was chosen with the pointer: the page it opens takes the keys.
    signal pageKeyboardWanted()

    // Gives the keyboard to the selected section's entry (for `reason`); false when none shows.
    function focusSelectedEntry(reason: int): bool {
        const stack = [navColumn]
        while (stack.length > 0) {
            const item = stack.pop()
            for (let i = 0; i < item.children.length; ++i)
                stack.push(item.children[i])
            if (item instanceof SideNavButton && item.selected && item.visible) {
                item.forceActiveFocus(reason)
                return true
            }
        }
        return false
    }

    readonly property var counts: ({
        reports: AppModel.reports.count,
        dataSheets: AppModel.dataSheets.count,
        reviewItems: AppModel.reviewItems.count,
        sourceValues: AppModel.sourceValueCount,
        reportsWithResults: AppModel.reportsWithResultsCount,
        sourcePoints: AppModel.sourcePointCounts
    })
    readonly property var status: ShellRules.sidebarStatus(AppModel.isLocalVaultReady, AppModel.connectedProviderCount,
                                                          AppModel.isLibraryReadOnly)

    // The height every part takes at its full spacing (the navigation list at its full length),
    // worked out from those parts' own sizes, never from the compact ones, so the choice below
    // cannot feed back on itself.
    readonly property real fullHeight: 28 + 18 + brand.implicitHeight + 18 + profileCard.implicitHeight + 14
                                       + navigationHeight(31, 13) + 20
                                       + statusRow.implicitHeight + 7 + statusMessage.implicitHeight + 24
                                       + Units.largeSpacing + version.implicitHeight
    readonly property bool compact: height > 0 && height < fullHeight
    // Whether the compact column shows every entry (it does from the window's minimum size up).
    readonly property bool compactFits: height >= 16 + 12 + brand.implicitHeight + 12 + profileCard.implicitHeight + 10
                                        + navigationHeight(28, 9) + statusRow.implicitHeight + 24
                                        + Units.mediumSpacing + version.implicitHeight
    readonly property int entryHeight: compact ? 28 : 31
    readonly property int dividerHeight: compact ? 9 : 13

    // The navigation list's height with entries and dividers of these heights: the entries and
    // the dividers between the groups, 2 apart.
    function navigationHeight(entry: int, divider: int): int {
        const groups = ShellRules.navigationGroups()
        let entries = 0
        for (const group of groups)
            entries += group.length
        return entries * entry + (entries - groups.length) * Units.hairSpacing
               + (groups.length - 1) * (divider + 2 * Units.hairSpacing)
    }

    implicitWidth: Units.sidebarWidth

    Rectangle {
        anchors.fill: parent
        visible: root.filled
        color: Theme.thinMaterial
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: root.compact ? 16 : 28
        anchors.bottomMargin: root.compact ? 12 : 18
        spacing: 0

        // Brand header.
        RowLayout {
            id: brand
            Layout.leftMargin: 17
            Layout.rightMargin: 17
            Layout.bottomMargin: root.compact ? 12 : 18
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
            id: profileCard
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.bottomMargin: root.compact ? 10 : 14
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

        // Section entries: the only part that scrolls. All thirteen fit down to the window's
        // minimum size (compact there); in anything shorter the list scrolls, and a cue at the cut
        // edge says that more entries lie beyond it.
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
                            height: root.dividerHeight
                            Rectangle {
                                x: 14
                                y: Math.floor(parent.height / 2)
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
                                height: root.entryHeight
                                scroller: navList
                                counts: root.counts
                                onChosenByPointer: root.pageKeyboardWanted()
                            }
                        }
                    }
                }
            }
        }

        // What lies beyond the list's edges: a chevron and a faint line at the cut edge; no room
        // taken while the whole list shows.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: root.compact && root.compactFits ? 0 : 20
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
                    id: statusRow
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
                    id: statusMessage
                    objectName: "sidebar.statusMessage"
                    Layout.fillWidth: true
                    // Folded away in the compact column; the title line still says the state.
                    visible: !root.compact
                    text: root.status.message
                    size: 11
                    extraLineSpacing: 2
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
        }

        KitText {
            id: version
            objectName: "sidebar.version"
            Layout.fillWidth: true
            Layout.topMargin: root.compact ? Units.mediumSpacing : Units.largeSpacing
            text: ShellRules.versionLabel(Qt.application.version)
            textStyle: Units.caption
            tracking: 1
            color: Theme.tertiaryText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
    }
}
