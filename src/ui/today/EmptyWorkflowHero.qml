import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The dark banner the Today page shows while the workspace holds no report: what Orvu accepts
// and one button to choose the first record.
Item {
    id: root

    objectName: "emptyHero"
    implicitHeight: Math.max(270, content.implicitHeight + 60)

    DarkCardBackground {
        anchors.fill: parent
        blueOpacity: 0.82
        ringDiameter: 300
        ringLine: 34
        ringOffsetX: 780
        ringOffsetY: -155
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 30
        spacing: 0

        KitText {
            objectName: "emptyHero.kicker"
            text: "START WITH ONE REPORT"
            size: 11
            weight: Font.DemiBold
            mono: true
            tracking: 1.3
            color: Qt.rgba(1, 1, 1, 0.58)
        }
        KitText {
            objectName: "emptyHero.title"
            Layout.fillWidth: true
            Layout.topMargin: 15
            text: "Upload. Verify. Understand."
            size: 29
            weight: Font.DemiBold
            tracking: -1.2
            color: "white"
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "emptyHero.body"
            Layout.fillWidth: true
            Layout.maximumWidth: 610
            Layout.topMargin: 10
            text: TodayRules.emptyHeroBody()
            size: 12
            extraLineSpacing: 4
            color: Qt.rgba(1, 1, 1, 0.68)
            wrapMode: Text.Wrap
        }
        StyledButton {
            objectName: "emptyHero.choose"
            Layout.topMargin: 24
            buttonStyle: "light"
            text: "Choose a health record"
            onClicked: AppModel.showingAddReport = true
        }
    }
}
