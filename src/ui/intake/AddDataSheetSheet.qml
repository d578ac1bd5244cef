import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Orvu
import Orvu.App

// The sheet that adds one health data sheet (CSV, TSV, JSON or XLSX): the file goes to the
// coordinator's data-sheet import whatever its name, and the sheet closes when it was imported
// (it stays open after a refusal, whose toast says why).
Sheet {
    id: root

    // The import the sheet waits for, while it runs.
    property ImportBatch importing: null

    // Imports the first chosen file as a data sheet; the sheet closes when it was imported.
    function finish(urls) {
        if (urls.length === 0)
            return
        root.importing = ImportRouter.importDataSheet(AppModel, urls[0])
    }

    Connections {
        target: root.importing
        function onFinished(importedCount) {
            root.importing = null
            if (importedCount > 0)
                root.close()
        }
    }

    sheetWidth: 500
    // The keyboard starts on the choice of files, the sheet's purpose.
    firstField: chooseButton

    ColumnLayout {
        spacing: 20

        SheetHeader {
            Layout.fillWidth: true
            kicker: "PRIVATE DATA IMPORT"
            title: "Add a health data sheet"
            dismiss: () => root.close()
        }
        KitText {
            objectName: "addDataSheet.intro"
            Layout.fillWidth: true
            text: "Orvu reads CSV, TSV, JSON, and modern Excel .xlsx files locally. The original is encrypted unchanged; "
                  + "detected rows stay unverified until you compare them with the source."
            size: 11
            extraLineSpacing: 4
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        ChoosePanel {
            Layout.fillWidth: true
            minimumHeight: 210
            ColumnLayout {
                spacing: 12
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 52
                    implicitHeight: 52
                    radius: 15
                    color: OrvuPalette.accentFill
                    KitText {
                        anchors.centerIn: parent
                        text: "DATA"
                        size: 11
                        weight: Font.DemiBold
                        mono: true
                        color: OrvuPalette.onAccent
                    }
                }
                KitText {
                    Layout.alignment: Qt.AlignHCenter
                    text: "CSV \u00b7 TSV \u00b7 JSON \u00b7 XLSX"
                    size: 12
                    weight: Font.DemiBold
                }
                KitText {
                    Layout.alignment: Qt.AlignHCenter
                    text: "One file \u00b7 up to 25 MB \u00b7 parsed on this computer"
                    size: 11
                    mono: true
                    color: Theme.secondaryText
                }
                StyledButton {
                    id: chooseButton
                    objectName: "addDataSheet.choose"
                    Layout.alignment: Qt.AlignHCenter
                    buttonStyle: "primary"
                    text: "Choose a data sheet"
                    // No second choice while the chosen files are imported.
                    enabled: root.importing === null
                    onClicked: panel.open()
                }
                KitText {
                    objectName: "addDataSheet.progress"
                    Layout.alignment: Qt.AlignHCenter
                    visible: root.importing !== null
                    text: root.importing !== null ? root.importing.progressText : ""
                    size: 11
                    mono: true
                    color: Theme.secondaryText
                }
            }
        }
        KitText {
            Layout.fillWidth: true
            text: "Legacy .xls, Apple Numbers, and OpenDocument files should first be exported as .xlsx or CSV. Orvu "
                  + "never guesses missing units, dates, ranges, or clinical meaning."
            size: 11
            extraLineSpacing: 2
            color: Theme.tertiaryText
            wrapMode: Text.Wrap
        }
    }

    FileDialog {
        id: panel
        objectName: "addDataSheet.panel"
        title: "Choose a data sheet"
        fileMode: FileDialog.OpenFile
        // Drawn inside the window (Qt 6.4's type description of FileDialog lacks the enumeration
        // of its options).
        options: FileDialog.DontUseNativeDialog // qmllint disable type
        nameFilters: [IntakeRules.dataSheetNameFilter()]
        onAccepted: root.finish([selectedFile])
    }
}
