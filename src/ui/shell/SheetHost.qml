import QtQuick
import Orvu
import Orvu.App

// The one presenter of workspace sheets. Each sheet is tied to one flag or item of the
// coordinator: it is shown while the flag is true or the item is set (a new item identity
// replaces it), built fresh every time, and closing it clears its flag or item. One sheet shows
// at a time; the others wait their turn.
Item {
    id: root

    // Every slot, in the order the sheets are attached.
    readonly property var slots: [addReport, addDataSheet, quickEntry, quickChat, commandPalette, dataSheetReview,
        providerPicker, providerConnection, analysisConsent, markerCorrection, preview, profileSetup]

    // The slot whose sheet is shown, or null: one sheet at a time. A sheet asked for while another
    // is shown waits, and comes up when that one has closed (the first waiting one in the order
    // above).
    property QtObject current: null

    function presentWaiting() {
        for (const slot of slots) {
            if (current !== null)
                return
            slot.sync()
        }
    }

    // Every sheet's file.
    function sheetFiles(): var {
        return slots.map(slot => slot.source)
    }

    function identity(item: var): string {
        if (item === null || item === undefined)
            return ""
        if (typeof item === "object" && item.id !== undefined)
            return String(item.id)
        return String(item)
    }

    // The root view's DeferredAction, for sheets that act after they have closed.
    property var deferredAction: null

    SheetSlot {
        id: addReport
        objectName: "sheets.addReport"
        host: root
        source: Qt.resolvedUrl("../intake/AddReportSheet.qml")
        properties: ({ objectName: "sheet.addReport" })
        active: AppModel.showingAddReport
        onDismissed: AppModel.showingAddReport = false
    }
    SheetSlot {
        id: addDataSheet
        objectName: "sheets.addDataSheet"
        host: root
        source: Qt.resolvedUrl("../intake/AddDataSheetSheet.qml")
        properties: ({ objectName: "sheet.addDataSheet" })
        active: AppModel.showingAddDataSheet
        onDismissed: AppModel.showingAddDataSheet = false
    }
    SheetSlot {
        id: quickEntry
        objectName: "sheets.quickEntry"
        host: root
        source: Qt.resolvedUrl("../capture/QuickMeasurementSheet.qml")
        active: AppModel.showingQuickEntry
        onDismissed: AppModel.showingQuickEntry = false
    }
    SheetSlot {
        id: quickChat
        objectName: "sheets.quickChat"
        host: root
        source: Qt.resolvedUrl("../ai/QuickChatSheet.qml")
        properties: ({ objectName: "sheet.quickChat" })
        active: AppModel.showingQuickChat
        onDismissed: AppModel.showingQuickChat = false
    }
    SheetSlot {
        id: commandPalette
        objectName: "sheets.commandPalette"
        host: root
        source: Qt.resolvedUrl("CommandPaletteSheet.qml")
        properties: ({ deferredAction: root.deferredAction })
        active: AppModel.showingCommandPalette
        onDismissed: AppModel.showingCommandPalette = false
    }
    SheetSlot {
        id: dataSheetReview
        objectName: "sheets.dataSheetReview"
        host: root
        source: Qt.resolvedUrl("../capture/DataSheetReviewSheet.qml")
        properties: ({ sheetId: AppModel.reviewingDataSheetID })
        active: AppModel.reviewingDataSheetID !== ""
        key: AppModel.reviewingDataSheetID
        onDismissed: AppModel.reviewingDataSheet = null
    }
    SheetSlot {
        id: providerPicker
        objectName: "sheets.providerPicker"
        host: root
        source: Qt.resolvedUrl("../ai/ProviderPickerSheet.qml")
        properties: ({ objectName: "sheet.providerPicker", report: AppModel.providerPickerReport })
        active: AppModel.providerPickerReport !== null
        key: root.identity(AppModel.providerPickerReport)
        onDismissed: AppModel.providerPickerReport = null
    }
    SheetSlot {
        id: providerConnection
        objectName: "sheets.providerConnection"
        host: root
        source: Qt.resolvedUrl("../ai/ProviderConnectionSheet.qml")
        properties: ({ objectName: "sheet.providerConnection", provider: Number(AppModel.connectionProvider) })
        active: AppModel.connectionProvider !== null
        key: root.identity(AppModel.connectionProvider)
        onDismissed: AppModel.connectionProvider = null
    }
    SheetSlot {
        id: analysisConsent
        objectName: "sheets.analysisConsent"
        host: root
        source: Qt.resolvedUrl("../ai/AnalysisConsentSheet.qml")
        properties: ({ objectName: "sheet.analysisConsent", request: AppModel.consentRequest })
        active: AppModel.consentRequest !== null
        key: root.identity(AppModel.consentRequest)
        onDismissed: AppModel.consentRequest = null
    }
    SheetSlot {
        id: markerCorrection
        objectName: "sheets.markerCorrection"
        host: root
        source: Qt.resolvedUrl("../markers/EditMarkerSheet.qml")
        properties: ({ correction: AppModel.markerCorrection })
        active: AppModel.markerCorrection !== null
        key: AppModel.markerCorrection === null ? ""
             : AppModel.markerCorrection.reportID + "|" + AppModel.markerCorrection.provider + "|"
               + AppModel.markerCorrection.markerKey
        onDismissed: AppModel.markerCorrection = null
    }
    SheetSlot {
        id: preview
        objectName: "sheets.preview"
        host: root
        // The original opened from the correction sheet shows above it; the sheet keeps its texts.
        over: markerCorrection
        source: Qt.resolvedUrl("../intake/ReportPreviewSheet.qml")
        properties: ({ objectName: "sheet.preview" })
        active: AppModel.showingPreview
        onDismissed: AppModel.showingPreview = false
    }
    SheetSlot {
        id: profileSetup
        objectName: "sheets.profileSetup"
        host: root
        source: Qt.resolvedUrl("../profile/ProfileSetupSheet.qml")
        properties: ({ objectName: "sheet.profileSetup" })
        active: AppModel.showingProfileSetup
        // Until a profile name is stored the first-run sheet closes only through its own
        // "Continue".
        dismissable: AppModel.clientName !== ""
        onDismissed: AppModel.showingProfileSetup = false
    }
}
