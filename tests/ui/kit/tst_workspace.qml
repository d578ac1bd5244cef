import QtQuick
import QtTest
import Orvu
import Orvu.App

// The kit against the real coordinator: the theme mirrors its published skin, and the toast view
// shows its current toast.
TestCase {
    id: testCase
    name: "Workspace"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Component {
        id: cardComponent
        GlassCard { Item { implicitWidth: 50; implicitHeight: 20 } }
    }

    Component {
        id: toastComponent
        ToastView { message: AppModel.toast === null ? "" : AppModel.toast }
    }

    // The cards follow the skin the coordinator publishes. (Changing the skin through the
    // coordinator is its settings' work; this checks the two stay joined.)
    function test_themeMirrorsTheCoordinatorsSkin() {
        const titles = {}
        titles[AppModel.Skin.Glass] = "Liquid Glass"
        titles[AppModel.Skin.Terminal] = "CLI Terminal"
        titles[AppModel.Skin.MacOS9] = "Mac OS 9"
        titles[AppModel.Skin.Windows95] = "Windows 95 Zen"
        titles[AppModel.Skin.Notion] = "Notion"
        compare(Theme.skin, titles[AppModel.skin])
        const card = createTemporaryObject(cardComponent, testCase)
        compare(findChild(card, "card.chrome").radius, Theme.cardRadius)
    }

    // A new toast replaces the one shown at once.
    function test_toastShowsTheLatestMessage() {
        const toast = createTemporaryObject(toastComponent, testCase)
        const text = findChild(toast, "toast.message")
        AppModel.showToast("Excel biomarker export saved.")
        compare(text.text, "Excel biomarker export saved.")
        AppModel.showToast("PNG trend export saved.")
        compare(text.text, "PNG trend export saved.")
    }
}
