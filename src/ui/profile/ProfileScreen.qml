import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The "Profile & privacy" page: the name and photo, the appearance, the privacy lock, the vault's
// health, the skin, how a record travels, and deleting everything. Every change goes through the
// coordinator. The name field starts from the saved name each time the page is built and is not
// rewritten afterwards (also not after deleting everything).
ColumnLayout {
    id: root

    property var _alert: null

    function confirmDeleteAll() {
        if (_alert !== null || AppModel.refuseWhileReadOnly())
            return
        const alert = deleteAlertComponent.createObject(root)
        alert.confirmed.connect(() => AppModel.deleteAllData())
        alert.closed.connect(() => {
            if (!root)
                return
            if (root._alert === alert)
                root._alert = null
            alert.destroy()
        })
        _alert = alert
        alert.open()
    }

    objectName: "screen.privacy"
    spacing: 24

    Component.onCompleted: nameField.text = AppModel.clientName

    PageHeader {
        Layout.fillWidth: true
        kicker: "PROFILE & PRIVACY"
        title: "Your identity. Your choices."
        description: "The client enters their own name. Appearance, data flow, and deletion controls stay visible. "
                     + "AI model settings live in their own section."
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 14

        // The profile card.
        GlassCard {
            objectName: "profile.card"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            padding: 20

            ColumnLayout {
                spacing: 14

                SectionLabel {
                    Layout.fillWidth: true
                    title: "Client profile"
                    detail: "STORED LOCALLY"
                }
                RowLayout {
                    spacing: 12

                    ProfileAvatar {
                        objectName: "profile.avatar"
                        size: 58
                    }
                    ColumnLayout {
                        spacing: 6

                        StyledButton {
                            objectName: "profile.choosePhoto"
                            buttonStyle: "secondary"
                            text: "Choose profile photo"
                            onClicked: if (!AppModel.refuseWhileReadOnly()) photoDialog.open()
                        }
                        StyledButton {
                            readonly property string title: PrivacyRules.photoRemoverTitle(AppModel.profilePhotoData,
                                                                                            AppModel.profilePhotoError)
                            objectName: "profile.removePhoto"
                            visible: title.length > 0
                            buttonStyle: "plainDanger"
                            text: title
                            onClicked: AppModel.removeProfilePhoto()
                        }
                    }
                }
                KitText {
                    objectName: "profile.photoError"
                    Layout.fillWidth: true
                    visible: AppModel.profilePhotoError !== null && AppModel.profilePhotoError !== undefined
                    text: visible ? String(AppModel.profilePhotoError) : ""
                    size: 11
                    color: OrvuPalette.urgentForeground
                    wrapMode: Text.Wrap
                }
                KitText {
                    Layout.fillWidth: true
                    text: "What should Orvu call you?"
                    size: 12
                    weight: Font.DemiBold
                }
                EntryField {
                    id: nameField
                    objectName: "profile.name"
                    Layout.fillWidth: true
                    placeholderText: "Enter your name"
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10

                    KitText {
                        Layout.fillWidth: true
                        text: "No random profile name is generated."
                        size: 11
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                    }
                    StyledButton {
                        objectName: "profile.saveName"
                        buttonStyle: "primary"
                        text: "Save name"
                        enabled: !AppModel.isLibraryReadOnly && PrivacyRules.canSaveName(nameField.text)
                        onClicked: AppModel.saveProfileName(nameField.text)
                    }
                }
            }
        }

        // The appearance card.
        GlassCard {
            objectName: "appearance.card"
            Layout.preferredWidth: 350
            Layout.alignment: Qt.AlignTop
            padding: 20

            ColumnLayout {
                spacing: 14

                SectionLabel {
                    Layout.fillWidth: true
                    title: "Appearance"
                    detail: "SYSTEM-QUALITY CONTRAST"
                }
                KitText {
                    objectName: "appearance.heading"
                    Layout.fillWidth: true
                    text: PrivacyRules.appearanceHeading(AppModel.appearance)
                    size: 18
                    weight: Font.DemiBold
                }
                KitText {
                    Layout.fillWidth: true
                    text: "Blue, white, and black remain the visual foundation in both appearances."
                    size: 11
                    color: Theme.secondaryText
                    extraLineSpacing: 3
                    wrapMode: Text.Wrap
                }
                // The segmented picker.
                Rectangle {
                    objectName: "appearance.picker"
                    Layout.fillWidth: true
                    implicitHeight: 30
                    radius: 8
                    color: ViewRules.withAlpha(Theme.primaryText, 0.06)
                    Accessible.role: Accessible.PageTabList
                    Accessible.name: "Appearance"

                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 2
                        spacing: 2

                        Repeater {
                            model: PrivacyRules.appearanceSegments()

                            T.AbstractButton {
                                id: segment
                                required property var modelData
                                readonly property bool selected: AppModel.appearance === modelData.appearance

                                objectName: "appearance." + modelData.title.toLowerCase()
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                focusPolicy: Qt.StrongFocus
                                checkable: false
                                Accessible.role: Accessible.PageTab
                                Accessible.name: modelData.title
                                Accessible.checked: selected
                                onClicked: AppModel.setAppearance(modelData.appearance)

                                background: Rectangle {
                                    radius: 6
                                    color: segment.selected ? Theme.textBackground : "transparent"
                                    border.width: segment.visualFocus ? 2 : (segment.selected ? 0.5 : 0)
                                    border.color: segment.visualFocus ? ViewRules.withAlpha(OrvuPalette.accentForeground, 0.85)
                                                                      : ViewRules.withAlpha(Theme.primaryText, 0.12)
                                }
                                contentItem: Item {
                                    Row {
                                        anchors.centerIn: parent
                                        spacing: 5
                                        Symbol {
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: segment.modelData.symbol
                                            size: 11
                                            color: Theme.primaryText
                                        }
                                        KitText {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: segment.modelData.title
                                            size: 11
                                            weight: segment.selected ? Font.DemiBold : Font.Medium
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    PrivacyLockSettingsCard {
        Layout.fillWidth: true
    }

    VaultHealthCard {
        Layout.fillWidth: true
    }

    SkinPicker {
        Layout.fillWidth: true
    }

    // How a record travels.
    GlassCard {
        objectName: "dataFlow.card"
        Layout.fillWidth: true
        padding: 20

        ColumnLayout {
            spacing: 14

            SectionLabel {
                Layout.fillWidth: true
                title: "Data flow"
                detail: "CLEAR BEFORE CLEVER"
            }
            Repeater {
                model: PrivacyRules.dataFlowRows

                PrivacyFlowRow {
                    required property var modelData
                    Layout.fillWidth: true
                    number: modelData.number
                    title: modelData.title
                    detail: modelData.detail
                }
            }
        }
    }

    // Deleting everything.
    GlassCard {
        objectName: "deleteAll.card"
        Layout.fillWidth: true
        padding: 20

        RowLayout {
            spacing: 16

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6

                KitText {
                    objectName: "deleteAll.kicker"
                    Layout.fillWidth: true
                    text: "DELETE ALL ORVU DATA"
                    size: 11
                    weight: Font.DemiBold
                    mono: true
                    tracking: 0.8
                    color: OrvuPalette.urgentForeground
                }
                KitText {
                    objectName: "deleteAll.description"
                    Layout.fillWidth: true
                    text: PrivacyRules.deleteAllDescription
                    size: 11
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                }
            }
            StyledButton {
                objectName: "profile.deleteAll"
                Layout.alignment: Qt.AlignVCenter
                buttonStyle: "danger"
                text: "Delete all data"
                onClicked: root.confirmDeleteAll()
            }
        }
    }

    // The photo chooser, drawn inside the window so that choosing does not leave the application.
    FileDialog {
        id: photoDialog
        objectName: "profile.photoDialog"
        title: "Choose profile photo"
        fileMode: FileDialog.OpenFile
        // Qt 6.4's type description of FileDialog lacks the enumeration of its options.
        options: FileDialog.DontUseNativeDialog // qmllint disable type
        nameFilters: ["Images (*.png *.jpg *.jpeg *.heic *.heif *.tif *.tiff *.gif *.bmp *.webp)"]
        onAccepted: {
            if (String(selectedFile).length > 0)
                AppModel.importProfilePhoto(selectedFile)
            else
                AppModel.showToast("No profile image was selected.")
        }
    }

    Component {
        id: deleteAlertComponent
        ConfirmationAlert {
            objectName: "deleteAll.alert"
            title: PrivacyRules.deleteAllAlertTitle
            message: PrivacyRules.deleteAllAlertMessage
            confirmTitle: "Delete everything"
            destructive: true
        }
    }
}
