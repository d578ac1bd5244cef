pragma ComponentBehavior: Bound

import QtQuick
import QtTest
import Orvu

// The component host makes its item at once or over the following frames. An item still being
// made when the host goes away, or when the host is given another component, never shows and
// does not outlive it; nothing reads the host after it is gone (the runner fails on a type error).
TestCase {
    id: testCase
    name: "ComponentHost"
    width: 400
    height: 300
    visible: true
    when: windowShown

    // Items of `slowContent` made and destroyed so far.
    property int made: 0
    property int gone: 0

    // Enough content that an incubation takes more than one frame.
    Component {
        id: slowContent
        Item {
            objectName: "host.slow"
            implicitWidth: 120
            implicitHeight: 80
            Component.onCompleted: testCase.made += 1
            Component.onDestruction: testCase.gone += 1
            Repeater {
                model: 3000
                Rectangle { width: 2; height: 2; color: "steelblue" }
            }
        }
    }
    Component {
        id: quickContent
        Item {
            objectName: "host.quick"
            implicitWidth: 60
            implicitHeight: 30
        }
    }
    Component {
        id: hostComponent
        ComponentHost {}
    }

    function init() {
        made = 0
        gone = 0
    }

    function test_madeAtOnceOrOverFrames_data() {
        return [{ tag: "at once", asynchronous: false }, { tag: "over frames", asynchronous: true }]
    }
    function test_madeAtOnceOrOverFrames(data) {
        const host = createTemporaryObject(hostComponent, testCase,
                                           { sourceComponent: quickContent, asynchronous: data.asynchronous })
        verify(host)
        tryVerify(() => host.item !== null)
        compare(host.item.objectName, "host.quick")
        compare(host.implicitWidth, 60)
        compare(host.implicitHeight, 30)
        host.width = 200
        compare(host.item.width, 200)
    }

    // The host destroyed while its item is incubated: the item never arrives anywhere and is gone
    // once the incubation would have ended.
    function test_hostGoneDuringIncubation() {
        const host = createTemporaryObject(hostComponent, testCase, { sourceComponent: slowContent, asynchronous: true })
        verify(host)
        compare(host.item, null, "the item is still being made")
        host.destroy()
        // The incubation may end after the host has gone: what it made is destroyed then.
        wait(1000)
        tryVerify(() => testCase.made === testCase.gone, 5000, "the item made after its host left is destroyed")
    }

    // Another component while the first is incubated: only the new item shows.
    function test_newComponentDuringIncubation() {
        const host = createTemporaryObject(hostComponent, testCase, { sourceComponent: slowContent, asynchronous: true })
        verify(host)
        compare(host.item, null)
        host.sourceComponent = quickContent
        tryVerify(() => host.item !== null && host.item.objectName === "host.quick")
        tryVerify(() => testCase.made === testCase.gone, 5000)
        compare(findChild(host, "host.slow"), null)
    }

    // Made inactive while incubated: no item, and the one under way is dropped.
    function test_inactiveDuringIncubation() {
        const host = createTemporaryObject(hostComponent, testCase, { sourceComponent: slowContent, asynchronous: true })
        verify(host)
        host.active = false
        wait(300)
        compare(host.item, null)
        compare(testCase.made, testCase.gone)
        host.active = true
        tryVerify(() => host.item !== null && host.item.objectName === "host.slow", 5000)
        compare(testCase.made, 1 + testCase.gone)
    }
}
