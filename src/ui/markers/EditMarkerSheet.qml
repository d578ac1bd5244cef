import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// Corrects one marker of the analysis on screen after the person compared it with the original;
// or, for a value of the report's local extraction (`correction.provider` "ocr"), confirms it as
// read or corrects it, showing the line it was read from. The texts start from the value as it
// stood when the sheet opened and are handed to the coordinator untouched; the sheet closes only
// when the coordinator stored and saved the change (it says in a toast why it could not). "Open
// original" shows the original above the sheet, which keeps its texts.
Sheet {
    id: root

    // {"reportID", "provider", "markerKey"}: AppModel.markerCorrection when the sheet was built.
    required property var correction
    // A value of the report's local extraction rather than a provider's marker.
    readonly property bool local: correction.provider === "ocr"
    // The marker's identifier as it stood when the sheet opened (what the save names).
    property string markerID: ""
    // The local value's source line, and whether it is marked for review.
    property string sourceText: ""
    property bool marked: false
    readonly property bool canSave: AnalysisViewRules.canSaveCorrection(nameField.text, resultField.text)

    function save() {
        if (!canSave || markerID === "")
            return
        const saved = local
                ? AppModel.updateLocalValue(correction.reportID, markerID, nameField.text, resultField.text,
                                            numericField.text, unitField.text, pageField.text)
                : AppModel.updateMarker(correction.reportID, AnalysisViewRules.providerValue(correction.provider),
                                        markerID, nameField.text, resultField.text, numericField.text, unitField.text,
                                        referenceField.text, labFlagField.text, explanationArea.text, pageField.text)
        if (saved)
            close()
    }

    function confirm() {
        if (markerID !== "" && AppModel.confirmLocalValue(correction.reportID, markerID))
            close()
    }

    objectName: "sheet.editMarker"
    sheetWidth: 560

    onOpened: nameField.field.forceActiveFocus()

    // The analysis on screen when Edit was pressed, or the report's local values when Check was;
    // the value's texts are read from it once.
    ReportDetail {
        id: detail
        reportID: root.local ? "" : root.correction.reportID
        provider: root.local ? "" : root.correction.provider
    }
    LocalValueList {
        id: localValues
        reportId: root.local ? root.correction.reportID : ""
    }
    Component.onCompleted: {
        if (local) {
            const values = localValues.correctionTexts(correction.markerKey)
            if (values.name === undefined)
                return
            markerID = correction.markerKey
            nameField.text = values.name
            resultField.text = values.resultText
            numericField.text = values.numericText
            unitField.text = values.unit
            pageField.text = values.sourcePageText
            sourceText = values.sourceText
            marked = values.needsReview
            return
        }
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
            kicker: root.local ? "LOCAL EXTRACTION · CHECK" : "VERIFY & EDIT"
            title: root.local ? "Check extracted value" : "Correct extracted value"
            dismiss: () => root.close()
        }

        KitText {
            objectName: "editMarker.notice"
            Layout.fillWidth: true
            text: !root.local
                  ? "Use this only after comparing the value with the original report. Saving clears the reviewed badge for this provider until you review again."
                  : root.marked
                    ? "The reading of this value was in doubt, so it stays off trend lines. Compare it with the original: confirm it when it reads as extracted, or correct it to what the original states."
                    : "Compare this value with the original report and correct it to what the original states."
            size: 11
            color: Theme.secondaryText
            extraLineSpacing: 3
            wrapMode: Text.Wrap
        }

        // The line the local value was read from, as read.
        ColumnLayout {
            Layout.fillWidth: true
            visible: root.local && root.sourceText !== ""
            spacing: 4

            KitText {
                text: "SOURCE TEXT"
                size: 11
                weight: Font.DemiBold
                mono: true
                color: Theme.secondaryText
            }
            KitText {
                objectName: "editMarker.sourceText"
                Layout.fillWidth: true
                text: root.sourceText
                size: 11
                mono: true
                wrapMode: Text.Wrap
            }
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
                visible: !root.local
                label: "Reference text"
            }
            EditField {
                id: labFlagField
                fieldName: "editMarker.labFlag"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                visible: !root.local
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
            visible: !root.local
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
                objectName: "editMarker.confirm"
                visible: root.local && root.marked
                buttonStyle: "secondary"
                text: "Confirm as read"
                onClicked: root.confirm()
            }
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
