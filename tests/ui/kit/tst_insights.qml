import QtQuick
import QtTest
import Orvu

// The insight builders called from QML on points made in JavaScript: the values arrive whole,
// dates as dates and absent values as null.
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
}
