import QtQuick
import QtTest
import Orvu
import Orvu.App
import Orvu.Test
import "RootFixture.js" as RootFixture

// The privacy lock as the window offers it (the profile page's switch, the lock cover and its
// password prompt), the command palette and the profile page, against the real coordinator whose
// owner check the test answers.
TestCase {
    id: testCase
    name: "Privacy"
    width: 1320
    height: 860
    visible: true
    when: windowShown

    Component {
        id: rootComponent
        RootView { anchors.fill: parent }
    }

    function init() {
        AppModel.selection = AppModel.Section.Today
        AppModel.showingProfileSetup = false
    }

    // Every test leaves the workspace open with the lock off.
    function cleanup() {
        if (AppModel.isConfiguringPrivacyLock)
            TestServices.answerOwnerCheck(false)
        tryCompare(AppModel, "isConfiguringPrivacyLock", false)
        if (AppModel.isPrivacyLocked) {
            AppModel.unlockPrivacy("secret")
            TestServices.answerOwnerCheck(true)
            tryCompare(AppModel, "isPrivacyLocked", false)
        }
        AppModel.setPrivacyLockEnabled(false)
        AppModel.showingAddReport = false
        AppModel.showingCommandPalette = false
        AppModel.searchQuery = ""
    }

    function createRoot() {
        return RootFixture.create(testCase, rootComponent)
    }

    function enableLock() {
        AppModel.setPrivacyLockEnabled(true, "secret")
        TestServices.answerOwnerCheck(true)
        tryCompare(AppModel, "privacyLockEnabled", true)
        tryCompare(AppModel, "isConfiguringPrivacyLock", false)
    }

    // Items inside a sheet are found through its content (a sheet is not an item itself).
    function inSheet(sheet, name) {
        return findChild(sheet.contentItem, name)
    }

    function openedPrompt(root, when) {
        let prompt = null
        tryVerify(() => { prompt = findChild(root, "lock.prompt"); return prompt !== null && prompt.opened },
                  2000, "the password prompt did not open " + (when || ""))
        const field = inSheet(prompt, "lock.password")
        tryVerify(() => field.activeFocus, 1000, "the password field has no keyboard focus")
        return prompt
    }

    function typeText(text) {
        for (const character of text)
            keyClick(character)
    }

    function showPrivacySection(root) {
        AppModel.selection = AppModel.Section.Privacy
        const screen = findChild(root, "screen.privacy")
        verify(screen)
        waitForRendering(root)
        return screen
    }

    // Turning the switch on asks for the password; while the check runs the switch stays drawn
    // off and takes no input, and it turns on only when the check succeeded.
    function test_switchStaysOffWhileTheOwnerIsAsked() {
        const root = createRoot()
        showPrivacySection(root)
        const toggle = findChild(root, "lockCard.switch")
        const checksBefore = TestServices.ownerCheckCount()
        mouseClick(toggle)
        const prompt = openedPrompt(root)
        verify(!toggle.checked, "the switch follows the coordinator, not the click")
        const field = inSheet(prompt, "lock.password")
        compare(field.echoMode, TextInput.Password)
        typeText("secret")
        mouseClick(inSheet(prompt, "lock.passwordOk"))
        compare(field.text, "", "the prompt keeps no copy of the password")

        compare(TestServices.ownerCheckCount(), checksBefore + 1)
        compare(TestServices.lastOwnerPassword(), "secret")
        verify(AppModel.isConfiguringPrivacyLock)
        verify(!toggle.checked)
        verify(!toggle.enabled)
        verify(findChild(root, "lockCard.progress").visible)
        verify(!findChild(root, "lockCard.lockNow").visible)

        TestServices.answerOwnerCheck(true)
        tryCompare(toggle, "checked", true)
        verify(toggle.enabled)
        verify(findChild(root, "lockCard.status").visible)
        verify(findChild(root, "lockCard.lockNow").visible)
        verify(!findChild(root, "lockCard.progress").visible)
    }

    // The prompt says what the password is for. Declining it (its button or Escape) asks
    // nothing and leaves the lock off, and says so; a refused check does the same.
    function test_declinedPromptLeavesTheLockOff_data() {
        return [
            { tag: "Escape", decline: prompt => keyClick(Qt.Key_Escape) },
            { tag: "Cancel", decline: prompt => mouseClick(inSheet(prompt, "lock.passwordCancel")) },
        ]
    }
    function test_declinedPromptLeavesTheLockOff(data) {
        const root = createRoot()
        showPrivacySection(root)
        const toggle = findChild(root, "lockCard.switch")
        const checksBefore = TestServices.ownerCheckCount()
        mouseClick(toggle)
        const prompt = openedPrompt(root)
        AppModel.showToast("earlier")
        compare(inSheet(prompt, "lock.promptReason").text, "Confirm it is you to turn on Privacy Lock")
        compare(inSheet(prompt, "lock.passwordCancel").text, "Cancel")
        typeText("half")
        data.decline(prompt)
        // The prompt goes away once it has faded out.
        tryVerify(() => prompt.finished !== false)
        tryVerify(() => prompt.visible !== true, 2000, "the declined prompt did not go")
        compare(TestServices.ownerCheckCount(), checksBefore)
        verify(!AppModel.privacyLockEnabled)
        verify(!toggle.checked)
        compare(AppModel.toast, "Privacy Lock stays off.")

        // A refused check leaves it off too.
        mouseClick(toggle)
        const again = openedPrompt(root)
        AppModel.showToast("earlier")
        typeText("wrong")
        keyClick(Qt.Key_Return)
        TestServices.answerOwnerCheck(false, "Authentication failure")
        tryCompare(AppModel, "isConfiguringPrivacyLock", false)
        verify(!toggle.checked)
        verify(toggle.enabled)
        compare(AppModel.toast, "Privacy Lock stays off.")
    }

    // Switching off takes effect at once and asks nothing.
    function test_switchingOffAsksNothing() {
        enableLock()
        const root = createRoot()
        showPrivacySection(root)
        const toggle = findChild(root, "lockCard.switch")
        verify(toggle.checked)
        const checksBefore = TestServices.ownerCheckCount()
        mouseClick(toggle)
        verify(!AppModel.privacyLockEnabled)
        verify(!toggle.checked)
        compare(TestServices.ownerCheckCount(), checksBefore)
        verify(!findChild(root, "lockCard.lockNow").visible)
    }

    // The lock cover: a refused password shows the refusal under the explanation, the button is
    // off while the check runs, declining the prompt is a refusal, and the right password opens
    // the workspace.
    function test_lockCoverRefusesAndUnlocks() {
        enableLock()
        const root = createRoot()
        AppModel.lockPrivacy()
        const cover = findChild(root, "cover.privacyLock")
        tryCompare(cover, "opacity", 1)
        const unlock = findChild(cover, "lock.unlock")
        const error = findChild(cover, "lock.error")
        verify(!error.visible, "no empty error line takes space")

        mouseClick(unlock)
        let prompt = openedPrompt(root, "at first")
        typeText("wrong")
        keyClick(Qt.Key_Return)
        compare(TestServices.lastOwnerPassword(), "wrong")
        verify(!unlock.enabled)
        verify(findChild(cover, "lock.progress").visible)
        TestServices.answerOwnerCheck(false, "Authentication failure")
        tryCompare(error, "visible", true)
        compare(error.text, "Authentication failure")
        verify(unlock.enabled)
        tryVerify(() => prompt.visible !== true, 2000, "the answered prompt did not go")
        verify(!findChild(cover, "lock.progress").visible)

        // "Keep Orvu locked" is a refusal without a reason of its own.
        mouseClick(unlock)
        prompt = openedPrompt(root, "after a refusal")
        compare(inSheet(prompt, "lock.promptReason").text, "Unlock your private Orvu health workspace")
        compare(inSheet(prompt, "lock.passwordCancel").text, "Keep Orvu locked")
        mouseClick(inSheet(prompt, "lock.passwordCancel"))
        compare(TestServices.lastOwnerPassword(), "")
        TestServices.answerOwnerCheck(false)
        tryCompare(error, "text", "Orvu remains locked.")
        verify(AppModel.isPrivacyLocked)
        tryVerify(() => prompt.visible !== true, 2000, "the declined prompt did not go")

        mouseClick(unlock)
        prompt = openedPrompt(root, "after declining")
        typeText("secret")
        mouseClick(inSheet(prompt, "lock.passwordOk"))
        verify(!error.visible, "submitting clears the last refusal")
        TestServices.answerOwnerCheck(true)
        tryCompare(AppModel, "isPrivacyLocked", false)
        tryCompare(cover, "visible", false)
    }

    function openPalette(root) {
        AppModel.showingCommandPalette = true
        let palette = null
        tryVerify(() => { palette = findChild(root, "sheet.commandPalette"); return palette !== null && palette.opened },
                  2000, "the palette did not open")
        tryVerify(() => inSheet(palette, "palette.query").activeFocus, 1000, "typing does not reach the search field")
        return palette
    }

    // Fewer than two characters show the quick actions, then results or the line that nothing
    // matched; closing the palette empties the search text.
    function test_paletteBlocksFollowTheQuery() {
        const root = createRoot()
        const palette = openPalette(root)
        const quick = inSheet(palette, "palette.quickActions")
        const results = inSheet(palette, "palette.results")
        const none = inSheet(palette, "palette.noMatches")
        verify(quick.visible)
        compare(inSheet(palette, "palette.action.openReview").detail,
                PrivacyRules.reviewWaitingText(AppModel.reviewItems.count))

        typeText(" n ")
        compare(AppModel.searchQuery, " n ")
        verify(quick.visible)
        keyClick(Qt.Key_Backspace)
        typeText("e")
        compare(AppModel.searchQuery, " ne")
        tryVerify(() => results.visible)
        verify(!quick.visible)
        verify(results.count > 0)

        typeText("zzqx")
        tryVerify(() => none.visible)
        verify(!results.visible)

        keyClick(Qt.Key_Escape)
        tryCompare(AppModel, "showingCommandPalette", false)
        compare(AppModel.searchQuery, "")
    }

    // A quick action closes the palette first and lands a moment later; after a lock it does
    // nothing, so no sheet opens over the lock cover.
    function test_quickActionAfterALockDoesNothing() {
        enableLock()
        const root = createRoot()
        let palette = openPalette(root)
        mouseClick(inSheet(palette, "palette.action.addReport"))
        verify(!AppModel.showingAddReport, "the action waits until the palette has gone")
        tryCompare(AppModel, "showingCommandPalette", false)
        tryCompare(AppModel, "showingAddReport", true, 2000)
        AppModel.showingAddReport = false

        palette = openPalette(root)
        mouseClick(inSheet(palette, "palette.action.addReport"))
        AppModel.lockPrivacy()
        wait(500)
        verify(!AppModel.showingAddReport)

        AppModel.unlockPrivacy("secret")
        TestServices.answerOwnerCheck(true)
        tryCompare(AppModel, "isPrivacyLocked", false)
        wait(300)
        verify(!AppModel.showingAddReport, "an action from before the lock does not wake up after it")
    }

    // A result opens at once and closes the palette.
    function test_resultOpensAtOnce() {
        const root = createRoot()
        const palette = openPalette(root)
        typeText("Profile")
        const results = inSheet(palette, "palette.results")
        tryVerify(() => results.visible && results.count > 0)
        let row = null
        tryVerify(() => { row = findChild(results, "palette.result.0"); return row !== null })
        const title = row.title
        mouseClick(row)
        tryCompare(AppModel, "showingCommandPalette", false)
        compare(AppModel.searchQuery, "")
        compare(title, "Profile & privacy")
        compare(AppModel.selection, AppModel.Section.Privacy)
    }

    // The name field starts from the saved name each time the page is built.
    function test_nameIsRefilledWhenThePageIsShown() {
        const root = createRoot()
        showPrivacySection(root)
        let field = findChild(root, "profile.name")
        compare(field.text, AppModel.clientName)
        verify(findChild(root, "profile.saveName").enabled)

        field.forceActiveFocus()
        field.selectAll()
        typeText("   ")
        verify(!findChild(root, "profile.saveName").enabled, "a blank name cannot be saved")
        typeText("Zed")
        verify(findChild(root, "profile.saveName").enabled)

        AppModel.selection = AppModel.Section.Today
        showPrivacySection(root)
        field = findChild(root, "profile.name")
        compare(field.text, AppModel.clientName)
    }

    // Escape in the delete-all question is "Cancel": nothing is deleted.
    function test_deleteAllQuestionEscapeCancels() {
        const root = createRoot()
        showPrivacySection(root)
        const reports = AppModel.reportCount
        verify(reports > 0)
        const area = findChild(root, "root.screenArea")
        area.contentY = Math.max(0, area.contentHeight - area.height)
        waitForRendering(root)
        mouseClick(findChild(root, "profile.deleteAll"))
        let alert = null
        tryVerify(() => { alert = findChild(root, "deleteAll.alert"); return alert !== null && alert.opened })
        compare(inSheet(alert, "alert.title").text, "Delete all Orvu data?")
        compare(inSheet(alert, "alert.confirm").text, "Delete everything")
        keyClick(Qt.Key_Escape)
        tryVerify(() => alert.visible !== true)
        wait(300)
        compare(AppModel.reportCount, reports)
    }

    // The appearance heading and segments follow the coordinator.
    function test_appearanceSegments() {
        const root = createRoot()
        showPrivacySection(root)
        mouseClick(findChild(root, "appearance.dark"))
        compare(AppModel.appearance, AppModel.Appearance.Dark)
        compare(findChild(root, "appearance.heading").text, "Dark appearance")
        mouseClick(findChild(root, "appearance.light"))
        compare(AppModel.appearance, AppModel.Appearance.Light)
        compare(findChild(root, "appearance.heading").text, "Light appearance")
    }
}
