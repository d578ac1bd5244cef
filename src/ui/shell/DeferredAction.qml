import QtQuick
import Orvu.App

// A quick action of a closing sheet (the command palette's), run 0.22 s after the sheet began to
// close so that the sheet it opens does not meet the one going away. It runs only if the
// workspace is still the one it was chosen in: not locked, and neither locked nor emptied and
// started afresh meanwhile. Scheduling another action replaces a pending one.
Timer {
    id: root

    property string _action: ""
    property real _generation: -1

    // "addReport", "addMeasurement", "openReview" or "askAI".
    function schedule(action: string) {
        _action = action
        _generation = AppModel.workspaceGeneration
        restart()
    }

    interval: 220
    repeat: false

    onTriggered: {
        const action = _action
        _action = ""
        if (AppModel.isPrivacyLocked || AppModel.workspaceGeneration !== _generation)
            return
        switch (action) {
        case "addReport":
            AppModel.showingAddReport = true
            break
        case "addMeasurement":
            AppModel.showingQuickEntry = true
            break
        case "openReview":
            AppModel.selection = AppModel.Section.Review
            break
        case "askAI":
            AppModel.showingQuickChat = true
            break
        }
    }
}
