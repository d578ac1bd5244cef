import QtQuick

// One workspace sheet of the sheet host: presents a fresh instance of `component` while `active`
// is true, replaces it with another fresh one when `key` (the presented item's identity) changes,
// and removes it when `active` turns false. When the person closes the sheet, `dismissed` fires
// so the owner clears the flag or item that keeps it open. The host shows one sheet at a time: a
// slot that becomes active while another slot's sheet is shown waits until that one is gone.
// While `dismissable` is false the person cannot close the sheet (Escape does nothing).
QtObject {
    id: slot

    // The SheetHost (a var: the host declares the slots, so the types cannot name each other).
    property var host: null
    property bool active: false
    property string key: ""
    property Component component
    property var properties: ({})
    property bool dismissable: true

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
            // Another sheet is up: wait for it.
            if (host.current !== null && host.current !== slot)
                return
            const created = component.createObject(host, properties)
            if (created === null)
                return
            _shownKey = key
            sheet = created
            host.current = slot
            created.dismissable = Qt.binding(() => slot.dismissable)
            created.closed.connect(() => {
                if (slot === null) // the host is going away with the window
                    return
                const wasShown = slot.sheet === created
                if (wasShown)
                    slot.sheet = null
                created.destroy()
                if (wasShown)
                    slot.dismissed()
                if (slot.sheet === null && slot.host !== null && slot.host.current === slot) {
                    slot.host.current = null
                    slot.host.presentWaiting()
                }
            })
            created.open()
        }
    }

    onActiveChanged: sync()
    onKeyChanged: sync()
    Component.onCompleted: sync()
}
