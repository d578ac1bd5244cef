import QtQuick

// Makes its `sourceComponent` while `active`, as a Loader does, for files whose components are
// bound (pragma ComponentBehavior: Bound) so that they may name the file's ids: Qt 6.4's Loader
// refuses such components. The item is made in the component's own context, fills the host when
// the host is given a size (a layout's), and gives the host its implicit size otherwise.
Item {
    id: host

    property Component sourceComponent: null
    property bool active: true
    readonly property Item item: _item

    property Item _item: null
    property bool _completed: false

    function _rebuild() {
        if (!_completed)
            return
        if (_item !== null) {
            _item.destroy()
            _item = null
        }
        if (!active || sourceComponent === null)
            return
        _item = sourceComponent.createObject(host, {
            width: Qt.binding(() => host.width),
            height: Qt.binding(() => host.height)
        })
    }

    implicitWidth: _item !== null ? _item.implicitWidth : 0
    implicitHeight: _item !== null ? _item.implicitHeight : 0

    onSourceComponentChanged: _rebuild()
    onActiveChanged: _rebuild()
    Component.onCompleted: {
        _completed = true
        _rebuild()
    }
}
