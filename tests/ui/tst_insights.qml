import QtQuick
import QtTest
import Orvu
import Orvu.App

// The insight builders called from QML on the coordinator's own records and on points made in
// JavaScript: the values arrive whole, dates as dates and absent values as null.
TestCase {
    name: "Insights"

    function point(value, day) {
        return {
            reportID: "0b6f4c1e-3d2a-4f5b-9c8d-7e6f5a4b3c2d", reportName: "Lab " + day,
            date: new Date(Date.UTC(2024, 2, day)), markerName: "Glucose", value: value,
            resultText: String(value), unit: "mmol/L", sourceID: "claude", sourcePage: 1,
            sourceColumn: null
        }
    }

    // The reviewed points of the workspace are those of each provider, the reviewed sheets and
    // the measurements together.
    function test_reviewedPointsOfTheWorkspace() {
        const all = Insights.allReviewedPoints(AppModel.reports, AppModel.dataSheets, AppModel.measurements)
        let parts = Insights.sheetPoints(AppModel.dataSheets, true).length
                + Insights.measurementPoints(AppModel.measurements).length
        for (const provider of ["openai", "claude", "gemini", "ollama", "llama_cpp", "lm_studio"])
            parts += Insights.historyPoints(AppModel.reports, provider).length
        compare(all.length, parts)
        verify(all.length > 0)
        for (const p of all) {
            verify(p.date instanceof Date)
            verify(p.id.startsWith(p.reportID + "|" + p.sourceID + "|"))
            verify(p.sourceColumn === null || typeof p.sourceColumn === "number")
            compare(Insights.comparableSeries(all, p.markerName)[0].markerName, p.markerName)
        }
        compare(Insights.historyPoints(AppModel.reports, "Claude").length, 0)
    }

    function test_latestComparisonOfJavaScriptPoints() {
        const series = [point(5, 9), point(4, 2), point(5, 16)]
        const comparison = Insights.latestComparison(series)
        compare(comparison.previous.value, 5)
        compare(comparison.previous.date.getTime(), series[0].date.getTime())
        compare(comparison.latest.date.getTime(), series[2].date.getTime())
        compare(comparison.absoluteChange, 0)
        compare(comparison.percentageChange, 0)
        compare(comparison.latest.sourceColumn, null)
        compare(Insights.direction(comparison), "Unchanged")
        verify(Insights.comparisonDetail(comparison) !== Insights.comparisonDetail(null))

        const fromZero = Insights.latestComparison([point(0, 2), point(3, 9)])
        compare(fromZero.absoluteChange, 3)
        compare(fromZero.percentageChange, null)
        compare(Insights.direction(fromZero), "Higher")
        compare(Insights.latestComparison([point(3, 9)]), null)
    }

    function test_planActions() {
        const action = { priority: 1, category: "Daily habits", action: "Take a vitamin D tablet",
                         why: "Low level", safetyNote: "" }
        compare(Insights.planDomain(action), "Supplements")
        const id = "0b6f4c1e-3d2a-4f5b-9c8d-7e6f5a4b3c2d"
        const prefix = Insights.actionScopePrefix(id, "claude")
        compare(prefix, id.toUpperCase() + "|claude")
        compare(Insights.actionScopePrefix(id, null), null)
        compare(Insights.actionScopePrefix(null, "claude"), null)
        const key = "1|Daily habits|Take a vitamin D tablet"
        verify(Insights.isActionCompleted(key, [prefix + "|" + key], prefix))
        verify(Insights.isActionCompleted(key, ["unscoped|" + key], null))
        verify(!Insights.isActionCompleted(key, ["unscoped|" + key], prefix))

        const walking = Insights.evidenceSources({ priority: 2, category: "Activity", action: "Walk daily",
                                                   why: "", safetyNote: "" })
        compare(walking.length, 3)
        compare(walking[2].id, walking[2].url)
        verify(walking[2].url.startsWith("https://"))
        verify(Insights.exportErrorText("empty").length > 0)
        compare(Insights.exportErrorText("none"), "")
    }

    // The profile is one of the five steps of the workflow score.
    function test_dashboardOfTheWorkspace() {
        const withProfile = Insights.dashboard(true, AppModel.reports, AppModel.dataSheets, [],
                                               AppModel.selectedActions, AppModel.measurements, null)
        const without = Insights.dashboard(false, AppModel.reports, AppModel.dataSheets, [],
                                           AppModel.selectedActions, AppModel.measurements, null)
        compare(withProfile.workflowScore - without.workflowScore, 20)
        compare(withProfile.needsAttention.length, without.needsAttention.length)
        verify(withProfile.changedMarker === null || typeof withProfile.changedMarker === "string")
        verify(withProfile.pendingActions.length <= 3)
    }
}
