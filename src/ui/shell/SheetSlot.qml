import QtQuick

// One workspace sheet of the sheet host: presents a fresh instance of the sheet in the file
// `source` while `active` is true, replaces it with another fresh one when `key` (the presented
// item's identity) changes, and removes it when `active` turns false. When the person closes the
// sheet, `dismissed` fires so the owner clears the flag or item that keeps it open. The host shows
// one sheet at a time: a slot that becomes active while another slot's sheet is shown waits until
// that one is gone. While `dismissable` is false the person cannot close the sheet (Escape does
// nothing).
QtObject {
    id: slot

    // The SheetHost (a var: the host declares the slots, so the types cannot name each other).
    property var host: null
    property bool active: false
    property string key: ""
    // The sheet's file, read the first time the sheet is shown (unless read ahead).
    property url source
    property Component _component: null
    property var properties: ({})
    property bool dismissable: true
    // A slot whose sheet this one may show above (the shown sheet stays open beneath it); null:
    // this sheet waits for any shown sheet to close.
    property QtObject over: null

    // The instance shown now, or null.
    property var sheet: null

    signal dismissed()

    property string _shownKey: ""
    property QtObject _beneath: null

    function sync() {
        // Made as the item arrived, before the key's binding had caught up with it (the two change
        // together): the same presentation, now known by its key, not another to replace it with.
        if (sheet !== null && active && _shownKey === "" && key !== "")
            _shownKey = key
        if (sheet !== null && (!active || key !== _shownKey)) {
            const old = sheet
            sheet = null
            old.close()
        }
        if (active && sheet === null && host !== null && source.toString() !== "") {
            // Another sheet is up: wait for it, unless this one may show above it.
            const beneath = host.current !== null && host.current === over ? over : null
            if (host.current !== null && host.current !== slot && beneath === null)
                return
            // Made at once; a read ahead of the same file still under way is waited for.
            if (_component === null)
                _component = Qt.createComponent(source, Component.PreferSynchronous, slot)
            if (_component.status !== Component.Ready) {
                console.warn(_component.errorString())
                return
            }
            const created = _component.createObject(host, properties)
            if (created === null)
                return
            _shownKey = key
            _beneath = beneath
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
                    // The sheet beneath, if still shown, is the current one again.
                    const beneath = slot._beneath
                    slot._beneath = null
                    slot.host.current = beneath !== null && beneath.sheet !== null ? beneath : null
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
