import QtQuick
import QtQuick.Layouts
import Orvu

// The head of a section screen: kicker, title and description, and at the trailing edge a
// primary button only when both `actionTitle` and `action` are given.
RowLayout {
    id: root

    property string kicker
    property string title
    property string description
    // Both absent by default; the button needs a title and a function.
    property var actionTitle: undefined
    property var action: null

    readonly property bool hasAction: actionTitle !== undefined && actionTitle !== null
                                      && typeof action === "function"

    spacing: Units.screenSpacing

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignLeft | Qt.AlignBottom
        spacing: Units.smallSpacing

        KitText {
            objectName: "pageHeader.kicker"
            Layout.fillWidth: true
            text: root.kicker
            textStyle: Units.pageKicker
            color: Theme.secondaryText
        }
        KitText {
            objectName: "pageHeader.title"
            Layout.fillWidth: true
            text: root.title
            textStyle: Units.screenTitle
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "pageHeader.description"
            Layout.fillWidth: true
            text: root.description
            textStyle: Units.description
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
    }

    StyledButton {
        objectName: "pageHeader.action"
        Layout.alignment: Qt.AlignRight | Qt.AlignBottom
        visible: root.hasAction
        buttonStyle: "primary"
        text: root.hasAction ? String(root.actionTitle) : ""
        onClicked: {
            const action = root.action // a function
            action()
        }
    }
}
