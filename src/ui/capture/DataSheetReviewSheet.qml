pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The source review of one data sheet: its figures, the rows through a filter and a search, a
// correction sheet per row, and "Mark rows reviewed" once the person confirmed that they compared
// the rows with the source. It shows the sheet's live copy, so a saved correction appears at once
// in its place, with the search, the filter, the acknowledgement and the scroll position kept.
// The coordinator closes it after a successful review; "Close" and "Cancel" change nothing.
Sheet {
    id: root

    required property string sheetId
    property var _correction: null
    // A window too low for the sheet's 700: its parts closer together, so the table keeps room
    // for at least eight whole rows.
    readonly property bool compact: roomHeight < 700

    function edit(filteredRow: int) {
        if (_correction !== null || AppModel.refuseWhileReadOnly())
            return
        const row = review.rowAt(filteredRow)
        if (Object.keys(row).length === 0) // no such row
            return
        const sheet = correctionComponent.createObject(root.contentItem, { sheetId: root.sheetId, row: row })
        sheet.closed.connect(() => {
            if (!root)
                return
            if (root._correction === sheet)
                root._correction = null
            sheet.destroy()
        })
        _correction = sheet
        sheet.open()
    }

    objectName: "sheet.dataSheetReview"
    sheetWidth: Math.min(920, parent ? parent.width - 40 : 920)

    DataSheetReview {
        id: review
        workspace: AppModel
        sheetId: root.sheetId
    }

    // At least 700 high, and as high as its parts with the rows' scroll area at 330; in a window
    // too low for that, what the window allows, the scroll area giving up the difference.
    Item {
        implicitHeight: Math.min(Math.max(700, reviewColumn.implicitHeight + 2 * Units.sheetMargin), root.roomHeight)
                        - 2 * Units.sheetMargin

        ColumnLayout {
            id: reviewColumn
            anchors.fill: parent
            spacing: root.compact ? 8 : 18

            SheetHeader {
                Layout.fillWidth: true
                kicker: "SOURCE VERIFICATION"
                title: review.title
                dismiss: () => root.close()
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                ReviewMetric { objectName: "review.detected"; Layout.fillWidth: true; Layout.preferredWidth: 1; inset: root.compact ? 8 : 12; value: review.detectedRows; label: "Detected rows" }
                ReviewMetric { objectName: "review.missingDate"; Layout.fillWidth: true; Layout.preferredWidth: 1; inset: root.compact ? 8 : 12; value: review.missingDate; label: "Missing date" }
                ReviewMetric { objectName: "review.missingUnit"; Layout.fillWidth: true; Layout.preferredWidth: 1; inset: root.compact ? 8 : 12; value: review.missingUnit; label: "Missing unit" }
                ReviewMetric { objectName: "review.reviewed"; Layout.fillWidth: true; Layout.preferredWidth: 1; inset: root.compact ? 8 : 12; value: review.reviewed; label: "Reviewed" }
            }

            KitText {
                Layout.fillWidth: true
                text: "Only rows with a stated date, numeric result, and stated unit can enter longitudinal charts. "
                      + "Orvu no longer substitutes the file-import date for missing clinical dates."
                size: 11
                color: Theme.secondaryText
                extraLineSpacing: 3
                wrapMode: Text.Wrap
            }

            // What the import left out, and the rows whose numbers need a look.
            KitText {
                objectName: "review.leftOut"
                Layout.fillWidth: true
                visible: review.leftOutText !== ""
                text: review.leftOutText
                size: 11
                color: Theme.secondaryText
                extraLineSpacing: 3
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: "review.marked"
                Layout.fillWidth: true
                visible: review.markedRows !== ""
                text: review.markedRows
                size: 11
                weight: Font.Medium
                color: OrvuPalette.urgentForeground
                wrapMode: Text.Wrap
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                EntryField {
                    id: searchField
                    objectName: "review.search"
                    Layout.fillWidth: true
                    implicitHeight: 32
                    textSize: 12
                    radius: 8
                    placeholderText: "Search marker, result, sheet, or row\u2026"
                    onTextEdited: review.query = text
                }
                MenuPicker {
                    objectName: "review.filter"
                    Layout.preferredWidth: 170
                    label: "Rows"
                    model: CaptureRules.rowFilters()
                    currentIndex: review.filter
                    onActivated: index => review.filter = index
                }
                KitText {
                    objectName: "review.shownCount"
                    text: review.shownCount
                    size: 11
                    weight: Font.Medium
                    mono: true
                    color: Theme.secondaryText
                }
            }

            // The table.
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 120
                Layout.preferredHeight: tableColumn.implicitHeight + 2
                Layout.maximumHeight: tableColumn.implicitHeight + 2
                radius: 14
                color: ViewRules.withAlpha(Theme.primaryText, 0.025)
                border.width: 1
                border.color: ViewRules.withAlpha(Theme.primaryText, 0.08)

                ColumnLayout {
                    id: tableColumn
                    anchors.fill: parent
                    anchors.margins: 1
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        Layout.topMargin: root.compact ? 7 : 10
                        Layout.bottomMargin: root.compact ? 7 : 10
                        spacing: 8
                        Repeater {
                            model: [{ t: "MARKER", w: -1 }, { t: "RESULT", w: 150 }, { t: "DATE", w: 120 },
                                    { t: "SOURCE", w: 130 }, { t: "", w: 48 }]
                            KitText {
                                required property var modelData
                                Layout.fillWidth: modelData.w < 0
                                Layout.preferredWidth: modelData.w < 0 ? 100 : modelData.w
                                text: modelData.t
                                size: 11
                                weight: Font.DemiBold
                                mono: true
                                color: Theme.secondaryText
                            }
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        color: ViewRules.withAlpha(Theme.primaryText, 0.08)
                    }
                    ListView {
                        id: table
                        objectName: "review.table"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredHeight: 330
                        Layout.maximumHeight: 330
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: review.rows
                        reuseItems: true

                        delegate: Item {
                            id: line
                            required property int index
                            required property string name
                            required property string resultCell
                            required property string dateCell
                            required property bool dateMissing
                            required property string source
                            required property bool needsReview

                            width: table.width
                            // 10 above and below the texts; the Edit button's box may reach into
                            // that padding.
                            implicitHeight: Math.max(nameCell.implicitHeight, resultCell.implicitHeight) + 20

                            RowLayout {
                                id: cells
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                spacing: 8

                                KitText {
                                    id: nameCell
                                    objectName: "review.cell.name"
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 100
                                    text: line.name
                                    size: 11
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                }
                                RowLayout {
                                    Layout.preferredWidth: 150
                                    Layout.maximumWidth: 150
                                    spacing: 4
                                    KitText {
                                        id: resultCell
                                        objectName: "review.cell.result"
                                        Layout.fillWidth: true
                                        text: line.resultCell
                                        size: 11
                                        elide: Text.ElideRight
                                    }
                                    // A number that reads two ways: the user checks it.
                                    KitText {
                                        objectName: "review.cell.check"
                                        visible: line.needsReview
                                        text: "CHECK"
                                        size: 9
                                        weight: Font.DemiBold
                                        mono: true
                                        color: OrvuPalette.urgentForeground
                                    }
                                }
                                KitText {
                                    objectName: "review.cell.date"
                                    Layout.preferredWidth: 120
                                    text: line.dateCell
                                    size: 11
                                    color: line.dateMissing ? OrvuPalette.urgentForeground : Theme.secondaryText
                                    elide: Text.ElideRight
                                }
                                KitText {
                                    objectName: "review.cell.source"
                                    Layout.preferredWidth: 130
                                    text: line.source
                                    size: 11
                                    elide: Text.ElideRight
                                }
                                T.AbstractButton {
                                    id: editButton
                                    objectName: "review.edit"
                                    Layout.preferredWidth: 48
                                    implicitHeight: 22
                                    focusPolicy: Qt.StrongFocus
                                    Accessible.name: "Edit " + line.name
                                    onClicked: root.edit(line.index)
                                    contentItem: KitText {
                                        text: "Edit"
                                        size: 11
                                        weight: Font.DemiBold
                                        color: OrvuPalette.accentForeground
                                        horizontalAlignment: Text.AlignHCenter
                                        verticalAlignment: Text.AlignVCenter
                                    }
                                    background: Rectangle {
                                        radius: 6
                                        color: "transparent"
                                        border.width: editButton.visualFocus ? 2 : 0
                                        border.color: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.85)
                                    }
                                }
                            }
                            Rectangle {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: 1
                                color: ViewRules.withAlpha(Theme.primaryText, 0.04)
                            }
                        }

                        T.ScrollBar.vertical: T.ScrollBar {
                            id: tableBar
                            objectName: "review.tableBar"
                            policy: table.contentHeight > table.height ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
                            // The template draws its handle whatever the policy.
                            visible: policy === T.ScrollBar.AlwaysOn
                            width: 8
                            // A handle that can be seen and taken however many rows there are.
                            minimumSize: height > 0 ? Math.min(1, 24 / height) : 0
                            contentItem: Rectangle {
                                objectName: "review.tableHandle"
                                implicitWidth: 8
                                implicitHeight: 24
                                radius: 4
                                color: ViewRules.withAlpha(Theme.primaryText, tableBar.pressed ? 0.35 : 0.2)
                            }
                        }
                    }
                }
            }

            LabeledToggle {
                id: acknowledgement
                toggleName: "review.acknowledge"
                Layout.fillWidth: true
                text: "I compared the detected rows with the source sheet and understand that undated or unitless rows stay out of trends."
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                KitText {
                    Layout.fillWidth: true
                    text: "Editing any row clears the reviewed state until this check is completed again."
                    size: 11
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
                StyledButton {
                    objectName: "review.cancel"
                    buttonStyle: "secondary"
                    text: "Cancel"
                    onClicked: root.close()
                }
                StyledButton {
                    objectName: "review.markReviewed"
                    buttonStyle: "primary"
                    text: review.reviewButtonTitle
                    enabled: acknowledgement.checked
                    onClicked: AppModel.markDataSheetReviewed(root.sheetId)
                }
            }
        }
    }

    Component {
        id: correctionComponent
        DataSheetMarkerEditSheet {}
    }
}
