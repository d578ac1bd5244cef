import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// Corrects one marker of the analysis on screen after the person compared it with the original.
// The eight texts start from the marker as it stood when the sheet opened and are handed to the
// coordinator untouched; the sheet closes only when the coordinator stored and saved the
// correction (it says in a toast why it could not). "Open original" shows the original above the
// sheet, which keeps its texts.
Sheet {
    id: root

    // {"reportID", "provider", "markerKey"}: AppModel.markerCorrection when the sheet was built.
    required property var correction
    // The marker's identifier as it stood when the sheet opened (what the save names).
    property string markerID: ""
    readonly property bool canSave: AnalysisViewRules.canSaveCorrection(nameField.text, resultField.text)

    function save() {
        if (!canSave || markerID === "")
            return
        if (AppModel.updateMarker(correction.reportID, AnalysisViewRules.providerValue(correction.provider), markerID,
                                  nameField.text, resultField.text, numericField.text, unitField.text,
                                  referenceField.text, labFlagField.text, explanationArea.text, pageField.text))
            close()
    }

    objectName: "sheet.editMarker"
    sheetWidth: 560

    onOpened: nameField.field.forceActiveFocus()

    // The analysis on screen when Edit was pressed; the marker's texts are read from it once.
    ReportDetail {
        id: detail
        reportID: root.correction.reportID
        provider: root.correction.provider
    }
    Component.onCompleted: {
        const texts = detail.correctionTexts(correction.markerKey)
        if (texts.markerID === undefined)
            return
        markerID = texts.markerID
        nameField.text = texts.name
        resultField.text = texts.resultText
        numericField.text = texts.numericText
        unitField.text = texts.unit
        referenceField.text = texts.referenceText
        labFlagField.text = texts.laboratoryFlag
        explanationArea.text = texts.explanation
        pageField.text = texts.sourcePageText
    }

    ColumnLayout {
        spacing: 18

        SheetHeader {
            Layout.fillWidth: true
            kicker: "VERIFY & EDIT"
            title: "Correct extracted value"
            dismiss: () => root.close()
        }

        KitText {
            objectName: "editMarker.notice"
            Layout.fillWidth: true
            text: "Use this only after comparing the value with the original report. Saving clears the reviewed badge for this provider until you review again."
            size: 11
            color: Theme.secondaryText
            extraLineSpacing: 3
            wrapMode: Text.Wrap
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 12
            rowSpacing: 12

            EditField {
                id: nameField
                fieldName: "editMarker.name"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Marker"
            }
            EditField {
                id: resultField
                fieldName: "editMarker.result"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Result text"
            }
            EditField {
                id: numericField
                fieldName: "editMarker.numeric"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Numeric value"
            }
            EditField {
                id: unitField
                fieldName: "editMarker.unit"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Unit"
            }
            EditField {
                id: referenceField
                fieldName: "editMarker.reference"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Reference text"
            }
            EditField {
                id: labFlagField
                fieldName: "editMarker.labFlag"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Lab flag"
            }
            EditField {
                id: pageField
                fieldName: "editMarker.page"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Source page"
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 7

            KitText {
                objectName: "editMarker.explanation.caption"
                Layout.fillWidth: true
                text: "Explanation"
                size: 11
                weight: Font.DemiBold
                mono: true
                color: Theme.secondaryText
            }
            Rectangle {
                Layout.fillWidth: true
                // Three to five lines, then the text scrolls.
                implicitHeight: Math.max(3, Math.min(5, explanationArea.lineCount)) * explanationArea.lineHeight + 24
                radius: 11
                color: ViewRules.withAlpha(Theme.primaryText, 0.045)
                border.width: explanationArea.activeFocus ? 1.5 : 0
                border.color: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.7)

                Flickable {
                    id: explanationScroller
                    anchors.fill: parent
                    anchors.margins: 12
                    clip: true
                    contentWidth: width
                    contentHeight: explanationArea.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds

                    T.TextArea.flickable: T.TextArea {
                        id: explanationArea

                        readonly property real lineHeight: fontMetrics.height

                        objectName: "editMarker.explanation"
                        width: explanationScroller.width
                        padding: 0
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        selectByMouse: true
                        color: Theme.primaryText
                        selectionColor: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.35)
                        selectedTextColor: Theme.primaryText
                        placeholderText: "Explanation"
                        placeholderTextColor: Theme.secondaryText
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        Accessible.name: "Explanation"
                        // A field of the form: Tab and Shift+Tab move on, as from the fields above
                        // (an explanation has no use for a tab character).
                        Keys.onTabPressed: event => {
                            event.accepted = true
                            explanationArea.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                        }
                        Keys.onBacktabPressed: event => {
                            event.accepted = true
                            explanationArea.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                        }

                        FontMetrics {
                            id: fontMetrics
                            font: explanationArea.font
                        }

                        Text {
                            objectName: "editMarker.explanation.placeholder"
                            width: parent.width
                            text: explanationArea.placeholderText
                            textFormat: Text.PlainText
                            font: explanationArea.font
                            color: explanationArea.placeholderTextColor
                            visible: !explanationArea.length && !explanationArea.preeditText
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            StyledButton {
                objectName: "editMarker.original"
                buttonStyle: "secondary"
                text: "Open original"
                onClicked: AppModel.previewReport(root.correction.reportID)
            }
            Item { Layout.fillWidth: true }
            StyledButton {
                objectName: "editMarker.save"
                buttonStyle: "primary"
                text: "Save correction"
                enabled: root.canSave
                onClicked: root.save()
            }
        }
    }
}
