import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Orvu
import Orvu.App

// The sheet that adds health records of any kind (and data sheets): what happens to a file, the
// accepted formats, the local OCR engine, and the open panel for one or more files. Each chosen
// file goes to the import it belongs to (ImportRouter); while they land the sheet counts them and
// takes no other choice. It closes once at least one was imported and none of several was
// refused; it stays open otherwise. The coordinator reports a single file's outcome itself; the
// files of several that were not imported are listed here, each with its reason, and named
// together in one toast, so that no refusal goes by unseen behind the next file's message.
Sheet {
    id: root

    // The imports the sheet waits for, while they run.
    property ImportBatch importing: null
    // The last batch's refused files under their count, or empty.
    property string refusals: ""

    // Imports the chosen files in order.
    function finish(urls) {
        if (urls.length === 0)
            return
        root.refusals = ""
        root.importing = ImportRouter.importFiles(AppModel, urls)
    }

    Connections {
        target: root.importing
        function onFinished(importedCount) {
            const batch = root.importing
            root.importing = null
            root.refusals = batch !== null ? batch.refusalSummary : ""
            if (importedCount > 0 && root.refusals === "")
                root.close()
        }
    }

    sheetWidth: 560
    // The keyboard starts on the choice of files, the sheet's purpose.
    firstField: chooseButton

    ColumnLayout {
        spacing: 20

        SheetHeader {
            Layout.fillWidth: true
            kicker: "SECURE UNIVERSAL IMPORT"
            title: "Add a health record"
            dismiss: () => root.close()
        }
        KitText {
            objectName: "addReport.intro"
            Layout.fillWidth: true
            text: "Choose a medical report, image, note, or data sheet. Orvu encrypts the original unchanged and "
                  + "extracts locally first. AI analysis remains a separate optional step."
            size: 11
            extraLineSpacing: 4
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 10
            rowSpacing: 10
            Repeater {
                model: [
                    { label: "PDF", detail: "Readable or scanned" },
                    { label: "IMAGE", detail: "PNG \u00b7 JPG \u00b7 HEIC \u00b7 TIFF" },
                    { label: "TEXT", detail: "Markdown \u00b7 TXT" },
                    { label: "SHEET", detail: "CSV \u00b7 TSV \u00b7 JSON \u00b7 XLSX" }
                ]
                delegate: ImportFormatTile {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.preferredWidth: 10
                    label: modelData.label
                    detail: modelData.detail
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: engineRow.implicitHeight + 26
            radius: 13
            color: ViewRules.withAlpha(Theme.primaryText, 0.035)
            RowLayout {
                id: engineRow
                anchors.fill: parent
                anchors.margins: 13
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    KitText {
                        text: "OCR ENGINE"
                        size: 11
                        weight: Font.DemiBold
                        mono: true
                        color: OrvuPalette.accentForeground
                    }
                    KitText {
                        objectName: "addReport.engineDescription"
                        Layout.fillWidth: true
                        text: RecordsRules.ocrHelp(AppModel.ocrMode)
                        size: 11
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
                OCRModeMenu {
                    objectName: "addReport.ocrEngine"
                    compact: false
                }
            }
        }
        ChoosePanel {
            Layout.fillWidth: true
            minimumHeight: 150
            ColumnLayout {
                spacing: 10
                KitText {
                    Layout.alignment: Qt.AlignHCenter
                    text: "LOCAL FIRST"
                    size: 11
                    weight: Font.DemiBold
                    mono: true
                    color: OrvuPalette.accentForeground
                }
                KitText {
                    Layout.alignment: Qt.AlignHCenter
                    text: "One or more files \u00b7 encrypted on this computer"
                    size: 12
                    weight: Font.DemiBold
                }
                KitText {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Reports and images up to 20 MB \u00b7 data sheets up to 25 MB"
                    size: 11
                    mono: true
                    color: Theme.secondaryText
                }
                StyledButton {
                    id: chooseButton
                    objectName: "addReport.choose"
                    Layout.alignment: Qt.AlignHCenter
                    buttonStyle: "primary"
                    text: "Choose a health record"
                    // No second choice while the chosen files are imported.
                    enabled: root.importing === null
                    onClicked: panel.open()
                }
                KitText {
                    objectName: "addReport.progress"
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
            objectName: "addReport.refusals"
            Layout.fillWidth: true
            visible: root.refusals !== ""
            text: root.refusals
            size: 11
            extraLineSpacing: 2
            color: Theme.primaryText
            wrapMode: Text.Wrap
        }
        KitText {
            Layout.fillWidth: true
            text: "The picker grants temporary read-only access and releases it immediately after encryption. Legacy "
                  + ".xls, Numbers, and OpenDocument files should first be exported as XLSX or CSV."
            size: 11
            extraLineSpacing: 2
            color: Theme.tertiaryText
            wrapMode: Text.Wrap
        }
    }

    FileDialog {
        id: panel
        objectName: "addReport.panel"
        title: "Choose a health record"
        fileMode: FileDialog.OpenFiles
        // Drawn inside the window (Qt 6.4's type description of FileDialog lacks the enumeration
        // of its options).
        options: FileDialog.DontUseNativeDialog // qmllint disable type
        nameFilters: [IntakeRules.recordNameFilter()]
        onAccepted: root.finish(selectedFiles)
    }
}
