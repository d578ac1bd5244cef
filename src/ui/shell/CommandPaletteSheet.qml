pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The command palette: one search field bound to the coordinator's search text, and under it the
// four quick actions (fewer than two characters typed), the workspace search results, or a line
// saying that nothing matched. A result opens at once; a quick action closes the palette first
// and runs a moment later through the root view's `deferredAction`. Closing the palette, however
// it happens, empties the search text. The keyboard stays in the search field: Down and Up move
// the selected row (the first one at first, again after each keystroke), Return and Enter choose
// it as a click does.
Sheet {
    id: root

    // The root view's DeferredAction that runs a chosen quick action.
    property var deferredAction: null

    readonly property var results: AppModel.workspaceSearchResults
    readonly property int block: PrivacyRules.paletteBlock(AppModel.searchQuery, results.count)

    function runQuickAction(key: string) {
        close()
        if (deferredAction)
            deferredAction.schedule(key)
    }

    function openResult(result: var) {
        AppModel.openSearchResult(result)
        close()
    }

    // The row the keyboard would choose, in the block shown; -1 where the block has none.
    property int selected: 0
    readonly property int _rowCount: block === PrivacyRules.QuickActions ? quickActions.count
                                     : block === PrivacyRules.Results ? resultList.count : 0
    // Shown while the search field holds the keyboard (Return there chooses it).
    readonly property int _selectedRow: _rowCount > 0 && field.activeFocus ? Math.min(selected, _rowCount - 1) : -1
    onBlockChanged: selected = 0
    on_SelectedRowChanged: if (block === PrivacyRules.Results && _selectedRow >= 0)
                               resultList.positionViewAtIndex(_selectedRow, ListView.Contain)

    function _move(by: int) {
        if (_rowCount > 0)
            selected = Math.max(0, Math.min(_rowCount - 1, _selectedRow + by))
    }
    function _choose() {
        const item = _selectedRow < 0 ? null
                   : block === PrivacyRules.QuickActions ? quickActions.itemAt(_selectedRow)
                   : resultList.itemAtIndex(_selectedRow)
        const row = item as CommandRow
        if (row !== null)
            row.clicked()
    }

    objectName: "sheet.commandPalette"
    sheetWidth: 670
    // Placed as if it held the tallest result list, so the search field stays where it is while
    // the block under it changes with every keystroke.
    placementHeight: 2 * Units.sheetMargin + 52 + 16 + 390
    // It searches the content area and stays over it, clear of the sidebar.
    keepsClearOfSidebar: true
    onClosed: AppModel.searchQuery = ""

    ColumnLayout {
        spacing: 0

        // The search row, outlined in the accent colour while its field holds the keyboard.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            radius: 15
            color: ViewRules.withAlpha(Theme.primaryText, 0.045)
            border.width: field.activeFocus ? 1.5 : 1
            border.color: field.activeFocus ? ViewRules.withAlpha(OrvuPalette.accentForeground, 0.7)
                                            : ViewRules.withAlpha(Theme.primaryText, 0.08)

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 11

                Symbol {
                    name: "magnifyingglass"
                    size: 15
                    color: Theme.secondaryText
                }
                T.TextField {
                    id: field
                    objectName: "palette.query"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    focus: true
                    verticalAlignment: TextInput.AlignVCenter
                    selectByMouse: true
                    color: Theme.primaryText
                    selectionColor: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.35)
                    selectedTextColor: Theme.primaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    placeholderText: "Search reports, biomarkers, measurements, or pages\u2026"
                    inputMethodHints: Qt.ImhNoPredictiveText
                    text: AppModel.searchQuery
                    onTextEdited: {
                        root.selected = 0
                        AppModel.searchQuery = text
                    }
                    Accessible.name: placeholderText
                    Keys.onDownPressed: root._move(1)
                    Keys.onUpPressed: root._move(-1)
                    Keys.onReturnPressed: root._choose()
                    Keys.onEnterPressed: root._choose()

                    Text {
                        objectName: "palette.placeholder"
                        anchors.fill: parent
                        text: field.placeholderText
                        textFormat: Text.PlainText
                        font: field.font
                        color: Theme.secondaryText
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        visible: !field.length && !field.preeditText
                        Accessible.ignored: true
                    }
                }
                KitText {
                    objectName: "palette.shortcut"
                    text: ShellRules.searchShortcutHint()
                    size: 11
                    weight: Font.DemiBold
                    mono: true
                    color: Theme.tertiaryText
                }
            }
        }

        // Quick actions.
        ColumnLayout {
            objectName: "palette.quickActions"
            Layout.fillWidth: true
            Layout.topMargin: 18
            visible: root.block === PrivacyRules.QuickActions
            spacing: 10

            KitText {
                objectName: "palette.quickActionsHeader"
                text: "QUICK ACTIONS"
                size: 11
                weight: Font.DemiBold
                mono: true
                color: Theme.secondaryText
            }
            Repeater {
                id: quickActions
                model: PrivacyRules.quickActions(AppModel.reviewItems.count, AppModel.chatContextLabel)

                CommandRow {
                    required property var modelData
                    required property int index
                    objectName: "palette.action." + modelData.key
                    selected: root._selectedRow === index
                    Layout.fillWidth: true
                    title: modelData.title
                    detail: modelData.detail
                    symbol: modelData.symbol
                    onClicked: root.runQuickAction(modelData.key)
                }
            }
        }

        // Nothing matched: the symbol and two lines, centred across the sheet in at least 250.
        Item {
            objectName: "palette.noMatches"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(250, noMatchColumn.implicitHeight)
            visible: root.block === PrivacyRules.NoMatches

            Column {
                id: noMatchColumn
                anchors.centerIn: parent
                width: parent.width
                spacing: 10

                Symbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "magnifyingglass"
                    size: 18
                    color: Theme.secondaryText
                }
                KitText {
                    objectName: "palette.noMatchesTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "No matching workspace item"
                    size: 13
                    weight: Font.DemiBold
                }
                KitText {
                    objectName: "palette.noMatchesHint"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Try a report name, biomarker, measurement, or page name."
                    size: 11
                    color: Theme.secondaryText
                }
            }
        }

        // The results, at most 390 high; more scroll inside.
        ListView {
            id: resultList
            objectName: "palette.results"
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.preferredHeight: Math.min(390, contentHeight)
            visible: root.block === PrivacyRules.Results
            clip: true
            spacing: 8
            boundsBehavior: Flickable.StopAtBounds
            model: visible ? root.results : null

            delegate: CommandRow {
                // A row of AppModel.workspaceSearchResults (its roles).
                required property var model
                required property int index
                objectName: "palette.result." + index
                selected: root._selectedRow === index
                // Clear of the scroll bar when there is one.
                width: resultList.width - (scrollBar.policy === T.ScrollBar.AlwaysOn ? 12 : 0)
                title: model.title
                detail: model.detail
                symbol: model.symbol
                onClicked: root.openResult(model.result)
            }

            T.ScrollBar.vertical: T.ScrollBar {
                id: scrollBar
                // Only when the results are taller than the list's most: a list that shows them
                // all has nothing to scroll.
                policy: resultList.contentHeight > 390 + 0.5 ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
                // The template draws its handle whatever the policy.
                visible: policy === T.ScrollBar.AlwaysOn
                width: 6
                contentItem: Rectangle {
                    implicitWidth: 6
                    radius: 3
                    color: ViewRules.withAlpha(Theme.primaryText, scrollBar.pressed ? 0.35 : 0.2)
                }
            }
        }
    }
}
