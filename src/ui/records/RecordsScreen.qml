pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// The Records section: the encrypted library as one column of cards, narrowed by record type and
// name, the three ways of adding something, the ready banner for the first listed report that
// waits for an analysis, and the recent measurements. The filter and the query are this screen's
// own state and start again each time the section is shown.
ColumnLayout {
    id: root

    property string filter: "All"
    property string query: ""

    readonly property bool libraryEmpty: AppModel.reports.count === 0 && AppModel.dataSheets.count === 0
                                         && AppModel.measurements.count === 0

    // The open "Delete this report?" question. The screen keeps it, not the card that asked:
    // cards come and go as the page scrolls, the question stays until it is answered.
    property DeleteReportAlert deleteQuestion: null

    // Asks whether to delete the report `id`; deletes it the moment "Delete" is pressed, not once
    // the question has finished closing, so that a window closed meanwhile still deletes it. The
    // question belongs to this screen, not to the card, so the card may go while it closes.
    function askToDeleteReport(id: string) {
        // A later version's library: refused before the question, not after the answer.
        if (AppModel.refuseWhileReadOnly())
            return
        const alert = deleteQuestionComponent.createObject(root, { reportID: id })
        deleteQuestion = alert
        alert.confirmed.connect(() => AppModel.deleteReport(id))
        alert.closed.connect(() => {
            // The page going away (the window quitting with the question open) takes the
            // question with it.
            if (!root)
                return
            if (root.deleteQuestion === alert)
                root.deleteQuestion = null
            alert.destroy()
        })
        alert.open()
    }

    objectName: "screen.records"
    spacing: 24

    Component {
        id: deleteQuestionComponent
        DeleteReportAlert {
            objectName: "alert.deleteReport"
        }
    }

    RecordFilterModel {
        id: listedReports
        source: AppModel.reports
        records: "reports"
        filter: root.filter
        query: root.query
    }
    RecordFilterModel {
        id: listedSheets
        source: AppModel.dataSheets
        records: "sheets"
        filter: root.filter
        query: root.query
    }
    RecordFilterModel {
        id: bannerReport
        source: AppModel.reports
        records: "reports"
        filter: root.filter
        query: root.query
        firstAwaitingAnalysis: true
    }

    PageHeader {
        Layout.fillWidth: true
        kicker: "ENCRYPTED HEALTH RECORDS"
        title: "Your source of truth."
        description: "Original PDFs, report images, Markdown/text reports, and data sheets stay intact and encrypted. "
                     + "Every extracted value remains linked to its source."
        actionTitle: "Add report"
        action: () => AppModel.showingAddReport = true
    }

    // The toolbar: picker, name field and the three add buttons in a row at the leading edge;
    // what does not fit beside them goes on the next line.
    Flow {
        objectName: "records.toolbar"
        Layout.fillWidth: true
        spacing: 10

        RecordTypePicker {
            objectName: "records.filter"
            current: root.filter
            onChosen: title => root.filter = title
        }
        T.TextField {
            id: queryField
            objectName: "records.query"
            implicitWidth: 190
            implicitHeight: 32
            leftPadding: 11
            rightPadding: 11
            text: root.query
            placeholderText: "Filter by name"
            color: Theme.primaryText
            selectionColor: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.35)
            verticalAlignment: TextInput.AlignVCenter
            font.family: Theme.fontFamily
            font.pixelSize: 11
            onTextEdited: root.query = text
            // The template draws no placeholder of its own.
            KitText {
                objectName: queryField.objectName + ".placeholder"
                x: queryField.leftPadding
                anchors.verticalCenter: parent.verticalCenter
                visible: queryField.text.length === 0 && !queryField.preeditText
                text: queryField.placeholderText
                size: queryField.font.pixelSize
                color: Theme.tertiaryText
            }
            background: Rectangle {
                radius: 9
                color: ViewRules.withAlpha(Theme.primaryText, 0.04)
                border.width: queryField.activeFocus ? 1 : 0
                border.color: ViewRules.withAlpha(OrvuPalette.accentForeground, 0.5)
            }
        }
        StyledButton {
            objectName: "records.addRecord"
            text: "Add health record"
            onClicked: AppModel.showingAddReport = true
        }
        StyledButton {
            objectName: "records.addDataSheet"
            text: "Add data sheet"
            onClicked: AppModel.showingAddDataSheet = true
        }
        StyledButton {
            objectName: "records.addMeasurement"
            text: "Add measurement"
            onClicked: AppModel.showingQuickEntry = true
        }
    }

    // The two empty states are made only while they show.
    ComponentHost {
        Layout.fillWidth: true
        active: root.libraryEmpty
        visible: active
        sourceComponent: EmptyState {
            objectName: "records.empty"
            title: "No health records yet."
            detail: "Add a medical PDF, report image, Markdown/text report, or CSV, TSV, JSON, or XLSX data sheet. "
                    + "Orvu encrypts the original before processing."
            buttonTitle: "Choose a health record"
            action: () => AppModel.showingAddReport = true
        }
    }

    Repeater {
        model: root.libraryEmpty ? null : bannerReport
        delegate: ReadyToAnalyzeBanner {
            Layout.fillWidth: true
        }
    }

    ColumnLayout {
        objectName: "records.cards"
        Layout.fillWidth: true
        // Shown only with cards in it: a column emptied by the filter would keep its last height
        // in the page's layout and push the no-match state down.
        visible: !root.libraryEmpty && listedReports.count + listedSheets.count > 0
        spacing: 12

        // Cards are made as they come into the page's view and reused as it scrolls.
        ViewportList {
            objectName: "records.reportCards"
            Layout.fillWidth: true
            visible: count > 0
            spacing: 12
            firstPageOverFrames: true
            model: listedReports
            delegate: ReportCard {
                width: ListView.view.width
                deleteQuestion: root.deleteQuestion
                onDeleteRequested: id => root.askToDeleteReport(id)
                // Hidden and nameless once its row is gone or while it waits in the list's pool.
                objectName: visible && model.index >= 0 ? name : ""
                ListView.onPooled: visible = false
                ListView.onReused: visible = true
            }
        }
        ViewportList {
            objectName: "records.sheetCards"
            Layout.fillWidth: true
            visible: count > 0
            spacing: 12
            model: listedSheets
            delegate: DataSheetRecordCard {
                width: ListView.view.width
                objectName: visible && model.index >= 0 ? name : ""
                ListView.onPooled: visible = false
                ListView.onReused: visible = true
            }
        }
    }

    RecentMeasurementsCard {
        Layout.fillWidth: true
        visible: !root.libraryEmpty && RecordsRules.showsMeasurements(root.filter)
    }

    ComponentHost {
        Layout.fillWidth: true
        active: !root.libraryEmpty
                && RecordsRules.showsNoMatch(listedReports.count, listedSheets.count, root.filter,
                                             AppModel.measurements.count > 0)
        visible: active
        sourceComponent: EmptyState {
            objectName: "records.noMatch"
            title: "No matching records."
            detail: "Change the filter or search text to see another part of your library."
            buttonTitle: "Clear filter"
            action: () => {
                root.filter = "All"
                root.query = ""
            }
        }
    }
}
