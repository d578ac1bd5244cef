import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The plan: the suggested actions of the analysis the selected report shows, as action cards
// under a strip of four domain filters, with the boundary note that the plan is no treatment
// instruction. The filter starts empty every time the screen is built and changes only through
// the strip; the counts always count every action of the plan.
ColumnLayout {
    id: root

    // The domain filter ("Prevention", …), or empty for every action.
    property string selectedDomain: ""

    objectName: "screen.plan"
    spacing: 24

    PlanActions {
        id: plan
        domain: root.selectedDomain
    }

    PageHeader {
        Layout.fillWidth: true
        kicker: "SMALLEST USEFUL NEXT STEPS"
        title: "A plan that fits real life."
        description: "Actions come only from the selected report analysis. They are education and follow-up prompts, not treatment instructions."
    }

    PlanDomainStrip {
        Layout.fillWidth: true
        counts: plan.domainCounts
        selection: root.selectedDomain
        onPicked: domain => root.selectedDomain = root.selectedDomain === domain ? "" : domain
    }

    // The plan's completed actions and those of other plans: together what Progress
    // counts.
    KitText {
        objectName: "plan.completion"
        Layout.fillWidth: true
        visible: text !== ""
        text: plan.completionText
        size: 11
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }

    EmptyState {
        objectName: "plan.empty"
        Layout.fillWidth: true
        visible: plan.totalCount === 0
        title: "No report-based plan yet."
        detail: "Analyze a report first. Orvu limits the first plan to a few practical steps so it stays usable."
        buttonTitle: AppModel.reports.count > 0 ? "Open reports" : "Add report"
        action: () => {
            if (AppModel.reports.count > 0)
                AppModel.selection = AppModel.Section.Records
            else
                AppModel.showingAddReport = true
        }
    }

    GlassCard {
        objectName: "plan.boundary"
        Layout.fillWidth: true
        visible: plan.totalCount > 0
        padding: 20

        ColumnLayout {
            spacing: 4

            KitText {
                objectName: "plan.boundary.title"
                Layout.fillWidth: true
                text: "PLAN BOUNDARY"
                size: 11
                weight: Font.DemiBold
                mono: true
                tracking: 0.8
                color: OrvuPalette.accentForeground
            }
            KitText {
                objectName: "plan.boundary.text"
                Layout.fillWidth: true
                text: "Do not start, stop, or change medication or supplements from this plan. Use it to prepare decisions with a qualified professional."
                size: 11
                color: Theme.secondaryText
                extraLineSpacing: 3
                wrapMode: Text.Wrap
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: plan.totalCount > 0
        spacing: 12

        GlassCard {
            objectName: "plan.noDomainActions"
            Layout.fillWidth: true
            visible: plan.actions.count === 0 && root.selectedDomain !== ""
            padding: 20

            KitText {
                objectName: "plan.noDomainActions.text"
                text: AnalysisViewRules.emptyDomainText(root.selectedDomain)
                size: 11
                color: Theme.secondaryText
                wrapMode: Text.Wrap
            }
        }

        Repeater {
            model: plan.actions

            ActionCard {
                required property int index
                required property var model
                Layout.fillWidth: true
                name: "plan.action" + (index + 1)
                actionID: model.id
                priority: model.priority
                category: model.category
                action: model.action
                why: model.why
                safetyNote: model.safetyNote
                isComplete: model.isComplete
            }
        }
    }
}
