import QtQuick

// One workspace sheet of the sheet host: presents a fresh instance of `component` while `active`
// is true, replaces it with another fresh one when `key` (the presented item's identity) changes,
// and removes it when `active` turns false. When the person closes the sheet, `dismissed` fires
// so the owner clears the flag or item that keeps it open.
QtObject {
    id: slot

    property Item host
    property bool active: false
    property string key: ""
    property Component component
    property var properties: ({})

    // The instance shown now, or null.
    property var sheet: null

    signal dismissed()

    property string _shownKey: ""

    function sync() {
        if (sheet !== null && (!active || key !== _shownKey)) {
            const old = sheet
            sheet = null
            old.close()
        }
        if (active && sheet === null && host !== null && component !== null) {
            const created = component.createObject(host, properties)
            if (created === null)
                return
            _shownKey = key
            sheet = created
            created.closed.connect(() => {
                if (slot === null) // the host is going away with the window
                    return
                const wasShown = slot.sheet === created
                if (wasShown)
                    slot.sheet = null
                created.destroy()
                if (wasShown)
                    slot.dismissed()
            })
            created.open()
        }
    }

    onActiveChanged: sync()
    onKeyChanged: sync()
    Component.onCompleted: sync()
}
