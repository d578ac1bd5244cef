import QtQuick
import QtQuick.Layouts
import Orvu

// The question asked before deleting the report `reportID`: "Cancel" (also Escape) keeps the
// report; "Delete" fires `confirmed` once and sets `confirmedDeletion`. Built fresh for each
// question and destroyed once closed.
Sheet {
    id: root

    property string reportID
    property bool confirmedDeletion: false

    signal confirmed()

    onConfirmed: confirmedDeletion = true

    sheetWidth: 440

    ColumnLayout {
        spacing: 12

        KitText {
            objectName: "alert.title"
            Layout.fillWidth: true
            text: "Delete this report?"
            size: 17
            weight: Font.DemiBold
            tracking: -0.3
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "alert.message"
            Layout.fillWidth: true
            text: "The encrypted original and its analysis will be permanently removed from this computer."
            size: 12
            color: Theme.secondaryText
            extraLineSpacing: 3
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            spacing: 10

            Item { Layout.fillWidth: true }
            StyledButton {
                objectName: "alert.cancel"
                text: "Cancel"
                focus: true
                onClicked: root.close()
            }
            StyledButton {
                objectName: "alert.delete"
                buttonStyle: "danger"
                text: "Delete"
                onClicked: {
                    // A second press while the question closes asks nothing more.
                    if (!root.confirmedDeletion)
                        root.confirmed()
                    root.close()
                }
            }
        }
    }
}
