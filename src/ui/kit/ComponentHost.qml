import QtQuick

// Makes its `sourceComponent` while `active`, as a Loader does, for files whose components are
// bound (pragma ComponentBehavior: Bound) so that they may name the file's ids: Qt 6.4's Loader
// refuses such components. The item is made in the component's own context, fills the host when
// the host is given a size (a layout's), and gives the host its implicit size otherwise. With
// `asynchronous` the item is incubated over the following frames instead of at once.
Item {
    id: host

    property Component sourceComponent: null
    property bool active: true
    property bool asynchronous: false
    readonly property Item item: _item

    property Item _item: null
    property var _incubator: null
    property bool _completed: false

    // Lets go of an incubation under way: its status callback, which no longer finds it as the
    // host's, drops whatever it makes. A host that stays finishes it at once (and so drops it),
    // so no stale incubation goes on behind the next one; a host that is going away only lets go
    // (what it made, its child, goes with it).
    function _dropIncubation(finish: bool) {
        const incubator = _incubator
        if (incubator === null)
            return
        _incubator = null
        if (finish)
            incubator.forceCompletion()
    }

    function _rebuild() {
        if (!_completed)
            return
        if (_item !== null) {
            _item.destroy()
            _item = null
        }
        _dropIncubation(true)
        if (!active || sourceComponent === null)
            return
        const properties = {
            width: Qt.binding(() => host.width),
            height: Qt.binding(() => host.height)
        }
        if (!asynchronous) {
            _item = sourceComponent.createObject(host, properties)
            return
        }
        const incubator = sourceComponent.incubateObject(host, properties, Qt.Asynchronous)
        if (incubator.status === Component.Ready) {
            _item = incubator.object
            return
        }
        _incubator = incubator
        incubator.onStatusChanged = status => {
            // The host may have let go of this incubation, or be gone (its id then reads null).
            if (host === null || host._incubator !== incubator) {
                const unwanted = status === Component.Ready ? incubator.object : null
                if (unwanted) {
                    if (unwanted instanceof Item)
                        unwanted.visible = false
                    unwanted.destroy()
                }
                return
            }
            host._incubator = null
            if (status === Component.Ready)
                host._item = incubator.object
        }
    }

    implicitWidth: _item !== null ? _item.implicitWidth : 0
    implicitHeight: _item !== null ? _item.implicitHeight : 0

    onSourceComponentChanged: _rebuild()
    onActiveChanged: _rebuild()
    Component.onCompleted: {
        _completed = true
        _rebuild()
    }
    Component.onDestruction: _dropIncubation(false)
}
