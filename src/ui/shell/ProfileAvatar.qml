import QtQuick
import Orvu
import Orvu.App

// The profile's round picture, `size` × `size`: the stored photo when it decodes, otherwise the
// initials in white on the accent colour. A thin white ring outlines it.
Item {
    id: root

    required property real size

    property int _photoRevision: 0
    readonly property var _accent: ShellRules.selectionColours(Theme.skin, Theme.schemeDark, Theme.increaseContrast)
    readonly property bool _hasPhoto: AppModel.profilePhotoData !== null && AppModel.profilePhotoData !== undefined
    readonly property bool _showsPhoto: _hasPhoto && photo.status === Image.Ready

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Accessible.role: Accessible.Graphic
    Accessible.name: AppModel.displayName

    Connections {
        target: AppModel
        function onProfilePhotoDataChanged() { root._photoRevision += 1 }
    }

    Rectangle {
        objectName: "avatar.initialsBackground"
        anchors.fill: parent
        radius: width / 2
        color: root._accent.fill
        visible: !root._showsPhoto

        KitText {
            objectName: "avatar.initials"
            anchors.fill: parent
            text: AppModel.initials
            // Never under 11 px, however small the circle.
            size: Math.max(11, root.size * 0.28)
            weight: Font.DemiBold
            mono: true
            color: root._accent.label
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    // The provider decodes the photo afresh on every change and returns it scaled to fill the
    // square, cropped, and cut to the circle.
    Image {
        id: photo
        objectName: "avatar.photo"
        anchors.fill: parent
        visible: root._showsPhoto
        source: root._hasPhoto ? "image://orvu-profile/" + root._photoRevision : ""
        sourceSize.width: Math.ceil(root.size * 2)
        sourceSize.height: Math.ceil(root.size * 2)
        cache: false
        smooth: true
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.4)
    }
}
