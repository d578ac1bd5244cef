import QtQuick
import QtTest
import Orvu
import Orvu.App

// One theme source: a skin chosen through the coordinator reaches the palette, the theme and
// every card at once, and whatever listens to the palette's one announcement reads the new skin.
TestCase {
    id: testCase
    name: "Theme"
    width: 400
    height: 300
    visible: true
    when: windowShown

    // The named colours as read when the palette announced its change.
    property var seen: null
    property int announcements: 0

    Connections {
        target: OrvuPalette
        function onChanged() {
            testCase.announcements += 1
            testCase.seen = {
                blue: OrvuPalette.blue,
                deepBlue: OrvuPalette.deepBlue,
                ink: OrvuPalette.ink,
                urgent: OrvuPalette.urgent,
                shadow: Theme.cardShadowColor,
                middleStop: Theme.cardBorderStops[1],
                skin: Theme.skin
            }
        }
    }

    Component {
        id: cardComponent
        GlassCard {
            padding: 0
            Item { implicitWidth: 120; implicitHeight: 60 }
        }
    }

    function cleanup() {
        AppModel.setSkin(AppModel.Skin.Glass)
    }

    function test_skinSwitchReachesEveryColourAtOnce_data() {
        const navy = Qt.rgba(0.01, 0.16, 0.42, 1)
        const ink = Qt.rgba(0.025, 0.035, 0.055, 1)
        return [
            { tag: "terminal", skin: AppModel.Skin.Terminal, title: "CLI Terminal",
              blue: Qt.rgba(0.20, 0.90, 0.48, 1), deepBlue: Qt.rgba(0, 0, 0, 1), ink: ink },
            { tag: "mac os 9", skin: AppModel.Skin.MacOS9, title: "Mac OS 9",
              blue: Qt.rgba(0.18, 0.36, 0.78, 1), deepBlue: navy, ink: ink },
            { tag: "windows 95", skin: AppModel.Skin.Windows95, title: "Windows 95 Zen",
              blue: Qt.rgba(0.0, 0.47, 0.47, 1), deepBlue: navy, ink: ink },
            { tag: "notion", skin: AppModel.Skin.Notion, title: "Notion",
              blue: Qt.rgba(0.14, 0.13, 0.12, 1), deepBlue: navy, ink: Qt.rgba(0.12, 0.11, 0.10, 1) },
        ]
    }

    function test_skinSwitchReachesEveryColourAtOnce(data) {
        const card = createTemporaryObject(cardComponent, testCase)
        verify(card)
        const chrome = findChild(card, "card.chrome")
        announcements = 0
        seen = null

        AppModel.setSkin(data.skin)

        compare(announcements, 1, "one announcement per switch")
        compare(seen.skin, data.title)
        verify(Qt.colorEqual(seen.blue, data.blue), "blue at the announcement")
        verify(Qt.colorEqual(seen.deepBlue, data.deepBlue), "deepBlue at the announcement")
        verify(Qt.colorEqual(seen.ink, data.ink), "ink at the announcement")
        verify(Qt.colorEqual(seen.urgent, Qt.rgba(0.78, 0.12, 0.14, 1)), "urgent never moves")
        // The card's shadow and the border's middle stop are the new skin's accents.
        verify(Qt.colorEqual(Qt.rgba(seen.shadow.r, seen.shadow.g, seen.shadow.b, 1), data.deepBlue))
        verify(Qt.colorEqual(Qt.rgba(seen.middleStop.r, seen.middleStop.g, seen.middleStop.b, 1), data.blue))

        // What the views bound to show the same, without waiting for anything.
        verify(Qt.colorEqual(OrvuPalette.blue, data.blue))
        verify(Qt.colorEqual(chrome.shadowColor, Theme.cardShadowColor))
        compare(chrome.radius, Theme.cardRadius)
        const stop = chrome.borderStops[1]
        verify(Qt.colorEqual(Qt.rgba(stop.r, stop.g, stop.b, 1), data.blue))
    }
}
