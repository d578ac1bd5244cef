import QtQml
import Orvu.App

// Reads every property of the coordinator once, as a view would.
QtObject {
    property var names: []
    property int readCount: 0
    readonly property bool enumsReachable: AppModel.selection === AppModel.Section.Today
                                           && AppModel.skin === AppModel.Skin.Glass
                                           && AppModel.selectedChatProvider === AppModel.Provider.OpenAI
                                           && AppModel.chatContextScope === AppModel.ChatScope.CurrentReport

    function readAll() {
        let count = 0
        for (const name of names) {
            const value = AppModel[name]
            if (value === undefined)
                console.warn("undefined property " + name)
            JSON.stringify(value)
            count++
        }
        readCount = count
        return count
    }
}
