pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// "Quick measurements": the first four of the user's measurements as entered (newest added
// first), a way to add one, and with five or more a way to all of them in History. Each row's
// "…" menu (a Tab stop; Space or Return opens it on its one command) deletes its measurement at
// once.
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
                        focusPolicy: Qt.StrongFocus
                        hoverEnabled: true
                        Accessible.name: "More"
                        Accessible.description: row.model.displayName ?? ""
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
                            border.width: menuButton.visualFocus ? Units.focusRingWidth : 0
                            border.color: Theme.focusRing
                        }
                        onClicked: menu.open()

                        PopupMenu {
                            id: menu
                            objectName: "measurements.row." + row.index + ".menu.popup"
                            x: menuButton.width - width
                            PopupMenuEntry {
                                objectName: "measurements.row." + row.index + ".delete"
                                text: "Delete measurement"
                                textColor: OrvuPalette.urgentForeground
                                tint: OrvuPalette.urgentForeground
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
            focusPolicy: Qt.StrongFocus
            contentItem: KitText {
                text: "View all measurements"
                size: 11
                weight: Font.DemiBold
                color: OrvuPalette.accentForeground
            }
            background: Item {
                FocusRing { shown: viewAll.visualFocus }
            }
            onClicked: AppModel.selection = AppModel.Section.History
        }
    }
}
