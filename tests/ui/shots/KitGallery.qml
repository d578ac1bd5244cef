pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu

// Every element of the visual kit on one 1320 × 860 page.
Item {
    id: root

    component Caption: KitText {
        size: 10
        weight: Font.DemiBold
        mono: true
        tracking: 0.8
        color: Theme.tertiaryText
    }

    Column {
        id: page
        anchors.fill: parent
        anchors.margins: 32
        spacing: 24

        PageHeader {
            width: page.width
            kicker: "VISUAL KIT · " + Theme.skin.toUpperCase()
            title: "Kit gallery"
            description: "Every shared element in the current skin and colour scheme: cards, headings, bullets, the sheet frame, toasts, the six button styles, the logo mark, the palette and the symbol table."
            actionTitle: "Add record"
            action: function () {}
        }

        Row {
            id: columns
            width: page.width
            spacing: 24

            Column {
                width: 400
                spacing: 20

                GlassCard {
                    width: parent.width
                    ColumnLayout {
                        spacing: 12
                        SectionLabel { Layout.fillWidth: true; title: "Summary"; detail: Fmt.count(3, "ITEM") }
                        SummaryBullet { Layout.fillWidth: true; blue: true; text: "LDL cholesterol is above the printed reference range." }
                        SummaryBullet { Layout.fillWidth: true; blue: false; text: "Vitamin D was not measured in this report." }
                        SummaryBullet {
                            Layout.fillWidth: true
                            blue: true
                            text: "A long bullet wraps over several lines and keeps its dot level with the first line of the text, however many lines follow."
                        }
                    }
                }

                GlassCard {
                    width: parent.width
                    ColumnLayout {
                        spacing: 12
                        SectionLabel { Layout.fillWidth: true; title: "Buttons"; detail: "SIX STYLES" }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 10
                            StyledButton { buttonStyle: "primary"; text: "Primary" }
                            StyledButton { buttonStyle: "secondary"; text: "Secondary" }
                            StyledButton { buttonStyle: "danger"; text: "Delete all data" }
                            StyledButton { buttonStyle: "plainDanger"; text: "Remove" }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: darkRow.implicitHeight + 28
                            radius: 12
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: OrvuPalette.ink }
                                GradientStop { position: 1; color: OrvuPalette.deepBlue }
                            }
                            Row {
                                id: darkRow
                                x: 14
                                y: 14
                                spacing: 10
                                StyledButton { buttonStyle: "light"; text: "Light" }
                                StyledButton { buttonStyle: "darkSecondary"; text: "Dark secondary" }
                            }
                        }
                        Row {
                            spacing: 16
                            Column {
                                spacing: 4
                                Caption { text: "PRESSED" }
                                StyledButton { buttonStyle: "primary"; text: "Pressed"; down: true }
                            }
                            Column {
                                spacing: 4
                                Caption { text: "KEYBOARD FOCUS" }
                                StyledButton {
                                    id: focused
                                    buttonStyle: "secondary"
                                    text: "Focused"
                                    // Focus arrives once the window is active.
                                    Timer {
                                        interval: 50
                                        running: true
                                        onTriggered: focused.forceActiveFocus(Qt.TabFocusReason)
                                    }
                                }
                            }
                            Column {
                                spacing: 4
                                Caption { text: "DISABLED" }
                                StyledButton { buttonStyle: "primary"; text: "Disabled"; enabled: false }
                            }
                        }
                    }
                }
            }

            Column {
                width: 400
                spacing: 20

                EmptyState {
                    width: parent.width
                    title: "No reports yet"
                    detail: "Add a PDF, image or text record. It is encrypted into the local vault and read on this computer before anything else happens."
                    buttonTitle: "Add health record"
                    action: function () {}
                }

                GlassCard {
                    width: parent.width
                    ColumnLayout {
                        spacing: 12
                        SectionLabel { Layout.fillWidth: true; title: "Toasts"; detail: "" }
                        ToastView { message: "Excel biomarker export saved." }
                        ToastView {
                            Layout.fillWidth: true
                            maximumWidth: 360
                            message: "Marker updated. Review this provider result again before relying on it; the original record holds the printed value."
                        }
                    }
                }
            }

            Column {
                id: third
                width: columns.width - 2 * 400 - 2 * columns.spacing
                spacing: 20

                SheetSurface {
                    sheetWidth: 380
                    ColumnLayout {
                        spacing: 14
                        SheetHeader {
                            Layout.fillWidth: true
                            kicker: "MARKER CORRECTION"
                            title: "Correct a marker"
                            dismiss: function () {}
                        }
                        KitText {
                            Layout.fillWidth: true
                            text: "A sheet is near-opaque over a faint dim, with a luminous line along its top edge."
                            color: Theme.secondaryText
                            wrapMode: Text.Wrap
                            extraLineSpacing: 3
                        }
                        Row {
                            Layout.alignment: Qt.AlignRight
                            spacing: 8
                            StyledButton { buttonStyle: "secondary"; text: "Cancel" }
                            StyledButton { buttonStyle: "primary"; text: "Save" }
                        }
                    }
                }

                GlassCard {
                    width: parent.width
                    padding: 16
                    ColumnLayout {
                        spacing: 10
                        SectionLabel { Layout.fillWidth: true; title: "Logo and palette"; detail: "" }
                        Row {
                            spacing: 14
                            OrvuLogoMark { size: 20; showsBackground: true; anchors.verticalCenter: parent.verticalCenter }
                            OrvuLogoMark { size: 32; showsBackground: true; anchors.verticalCenter: parent.verticalCenter }
                            OrvuLogoMark { size: 56; showsBackground: true; anchors.verticalCenter: parent.verticalCenter }
                            OrvuLogoMark { size: 32; showsBackground: false; anchors.verticalCenter: parent.verticalCenter }
                            OrvuLogoMark { size: 56; showsBackground: false; anchors.verticalCenter: parent.verticalCenter }
                        }
                        Row {
                            spacing: 8
                            Repeater {
                                model: [["blue", OrvuPalette.blue], ["deepBlue", OrvuPalette.deepBlue], ["ink", OrvuPalette.ink], ["urgent", OrvuPalette.urgent]]
                                delegate: Column {
                                    id: swatch
                                    required property var modelData
                                    spacing: 3
                                    Rectangle { width: 64; height: 22; radius: 6; color: swatch.modelData[1]; border.width: 1; border.color: ViewRules.withAlpha(Theme.primaryText, 0.12) }
                                    Caption { text: swatch.modelData[0] }
                                }
                            }
                        }
                    }
                }

                GlassCard {
                    width: parent.width
                    padding: 16
                    ColumnLayout {
                        spacing: 8
                        SectionLabel { Layout.fillWidth: true; title: "Symbols"; detail: Fmt.count(Symbols.names().length, "NAME") }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 6
                            Repeater {
                                model: Symbols.names()
                                delegate: Rectangle {
                                    required property string modelData
                                    width: 26
                                    height: 26
                                    radius: 7
                                    color: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.08)
                                    Symbol { anchors.centerIn: parent; name: parent.modelData; size: 12; color: OrvuPalette.accentForeground }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
