pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// "Quick measurements": the first four of the user's measurements as entered (newest added
// first), a way to add one, and with five or more a way to all of them in History. Each row's
// "…" menu deletes its measurement at once.
GlassCard {
    id: root

    objectName: "measurements.card"
    padding: 20

    FirstRows {
        id: recent
        rows: AppModel.measurements
        limit: LongitudinalRules.recentMeasurementRows()
    }

    ColumnLayout {
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: Units.mediumSpacing
            SectionLabel {
                Layout.fillWidth: true
                title: "Quick measurements"
                detail: "USER-ENTERED \u00b7 NO INTERPRETATION"
            }
            StyledButton {
                objectName: "measurements.add"
                text: "Add"
                onClicked: AppModel.showingQuickEntry = true
            }
        }

        KitText {
            objectName: "measurements.empty"
            Layout.fillWidth: true
            visible: AppModel.measurements.count === 0
            text: "Record weight, blood pressure, resting heart rate, sleep, steps, glucose, waist, or a custom value. "
                  + "Orvu stores the number exactly as entered and does not judge it."
            size: 11
            extraLineSpacing: 3
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }

        Repeater {
            model: recent
            // A row is built over the frames after it arrives (a library read in after the window
            // shows would otherwise build every row in the turn that publishes it); the host
            // takes the row's height once it is there. A row removed while it is built finishes
            // without its values (the model no longer has them) and is dropped.
            delegate: ComponentHost {
                id: row

                required property int index
                required property var model

                Layout.fillWidth: true
                asynchronous: true
                sourceComponent: RowLayout {
                    objectName: "measurements.row." + row.index
                    spacing: 11

                    Rectangle {
                        implicitWidth: 28
                        implicitHeight: 28
                        radius: 9
                        color: ViewRules.withAlpha(OrvuPalette.blue, 0.08)
                        Symbol {
                            anchors.centerIn: parent
                            name: LongitudinalRules.measurementSymbol(row.model.kind)
                            size: 11
                            color: OrvuPalette.accentForeground
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        KitText {
                            objectName: "measurements.row." + row.index + ".name"
                            Layout.fillWidth: true
                            text: row.model.displayName ?? ""
                            textFormat: Text.PlainText
                            size: 11
                            weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        KitText {
                            objectName: "measurements.row." + row.index + ".time"
                            text: row.model.observedAt ? Fmt.dateTime(row.model.observedAt) : ""
                            size: 11
                            color: Theme.secondaryText
                        }
                    }
                    KitText {
                        objectName: "measurements.row." + row.index + ".value"
                        text: LongitudinalRules.measurementValue(row.model.resultText, row.model.unit)
                        textFormat: Text.PlainText
                        size: 11
                        weight: Font.DemiBold
                    }
                    T.Button {
                        id: menuButton
                        objectName: "measurements.row." + row.index + ".menu"
                        implicitWidth: 24
                        implicitHeight: 24
                        Accessible.name: "More"
                        contentItem: Symbol {
                            name: "ellipsis"
                            size: 11
                            color: Theme.secondaryText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            radius: 6
                            color: menuButton.hovered || menu.visible ? ViewRules.withAlpha(Theme.primaryText, 0.06) : "transparent"
                        }
                        hoverEnabled: true
                        onClicked: menu.open()

                        T.Popup {
                            id: menu
                            objectName: "measurements.row." + row.index + ".menu.popup"
                            y: menuButton.height + 4
                            x: menuButton.width - width
                            padding: 5
                            implicitWidth: implicitContentWidth + leftPadding + rightPadding
                            implicitHeight: implicitContentHeight + topPadding + bottomPadding
                            closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
                            background: Rectangle {
                                radius: 9
                                color: Theme.sheetFill
                                border.width: 1
                                border.color: ViewRules.withAlpha(Theme.primaryText, 0.12)
                            }
                            // The popup's one child: it takes the child's size.
                            T.ItemDelegate {
                                id: deleteItem
                                objectName: "measurements.row." + row.index + ".delete"
                                implicitWidth: implicitContentWidth + 24
                                implicitHeight: 28
                                hoverEnabled: true
                                contentItem: KitText {
                                    leftPadding: 12
                                    rightPadding: 12
                                    verticalAlignment: Text.AlignVCenter
                                    text: "Delete measurement"
                                    size: 12
                                    color: OrvuPalette.urgentForeground
                                }
                                background: Rectangle {
                                    radius: 6
                                    color: deleteItem.hovered ? ViewRules.withAlpha(OrvuPalette.urgentForeground, 0.12) : "transparent"
                                }
                                onClicked: {
                                    menu.close()
                                    AppModel.deleteMeasurement(row.model.id)
                                }
                            }
                        }
                    }
                }
            }
        }

        T.Button {
            id: viewAll
            objectName: "measurements.viewAll"
            visible: LongitudinalRules.showsViewAll(AppModel.measurements.count)
            implicitWidth: implicitContentWidth
            implicitHeight: implicitContentHeight
            contentItem: KitText {
                text: "View all measurements"
                size: 11
                weight: Font.DemiBold
                color: OrvuPalette.accentForeground
            }
            background: null
            onClicked: AppModel.selection = AppModel.Section.History
        }
    }
}
