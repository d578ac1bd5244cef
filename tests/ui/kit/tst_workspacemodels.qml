import QtQuick
import QtTest
import Orvu
import Orvu.App

// The coordinator's list models and the typed report page object as screens use them: a
// delegate keeps its object (and whatever state it holds) when its record changes, and bindings
// on roles and on ReportDetail follow the change.
TestCase {
    id: testCase
    name: "WorkspaceModels"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Component {
        id: cardsComponent
        Column {
            property alias repeater: cards
            Repeater {
                id: cards
                model: AppModel.reports
                delegate: Item {
                    required property string id
                    required property string fileName
                    required property bool isReviewed
                    required property int markerCount
                    property bool confirming: false // state a card holds, e.g. an open confirmation
                    width: 100
                    height: 10
                }
            }
        }
    }

    Component {
        id: detailComponent
        ReportDetail {}
    }

    function analysedRow(repeater) {
        for (let i = 0; i < repeater.count; ++i)
            if (repeater.itemAt(i).markerCount > 0)
                return i
        return -1
    }

    function test_aCardSurvivesItsRecordChanging() {
        const column = createTemporaryObject(cardsComponent, testCase)
        const cards = column.repeater
        compare(cards.count, AppModel.reports.count)
        const row = analysedRow(cards)
        verify(row >= 0)
        const card = cards.itemAt(row)
        const other = cards.itemAt(row === 0 ? 1 : 0)
        card.confirming = true
        verify(!card.isReviewed)

        const detail = createTemporaryObject(detailComponent, testCase, { reportID: card.id })
        verify(detail.exists)
        compare(detail.fileName, card.fileName)
        verify(detail.hasAnalysis)
        compare(detail.markers.count, card.markerCount)
        verify(!detail.isVerified)
        detailChanged.target = detail
        detailChanged.clear()

        AppModel.verifyAnalysis(card.id, null)

        compare(cards.itemAt(row), card)
        compare(cards.itemAt(row === 0 ? 1 : 0), other)
        verify(card.confirming)
        verify(card.isReviewed)
        verify(detail.isVerified)
        compare(detailChanged.count, 1)
        compare(detail.markers.count, card.markerCount)
    }

    // With no identifier the object shows the coordinator's selected report.
    function test_theDetailFollowsTheSelectedReport() {
        const detail = createTemporaryObject(detailComponent, testCase)
        for (let i = 0; i < AppModel.reports.count; ++i) {
            const cards = createTemporaryObject(cardsComponent, testCase).repeater
            AppModel.selectedReportID = cards.itemAt(i).id
            compare(detail.id, cards.itemAt(i).id)
            compare(detail.fileName, cards.itemAt(i).fileName)
        }
    }

    SignalSpy {
        id: detailChanged
        signalName: "changed"
    }
}
