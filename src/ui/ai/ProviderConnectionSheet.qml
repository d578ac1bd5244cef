pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvu
import Orvu.App

// Connecting one provider: a cloud provider with an API key and a model ID, a local runtime with
// a loopback endpoint, a loaded model and an optional token. A connected provider shows its
// tested state, its pages and "Disconnect" instead. Every test, listing and removal is the
// coordinator's; the sheet keeps only what is typed. The key is never filled from storage, never
// shown (not even while typed) and emptied when the sheet closes.
Sheet {
    id: root

    required property int provider

    readonly property string raw: AiRules.rawValue(provider)
    readonly property bool isLocal: AiRules.isLocal(provider)
    readonly property bool connected: configuration.isConnected
    readonly property bool savedKey: configuration.hasSavedCredential
    readonly property bool testing: AppModel.isConnectingProvider !== null
                                    && Number(AppModel.isConnectingProvider) === provider
    readonly property bool discovering: configuration.isDiscovering
    readonly property bool ownIssue: AppModel.connectionIssue !== null && AppModel.connectionIssue.provider === raw
    readonly property var listed: AppModel.discoveredLocalModels[raw] || []

    // What is typed.
    property string endpoint: ""
    property string localModel: ""
    readonly property string key: keyField.text

    property bool _adoptionPending: false
    property bool _closing: false

    function startListing(token: string) {
        _adoptionPending = true
        AppModel.startModelDiscovery(provider, endpoint, token)
        adoptListing()
    }
    // After a listing this sheet started: the first listed model replaces one the runtime does
    // not list.
    function adoptListing() {
        if (!_adoptionPending || discovering)
            return
        _adoptionPending = false
        localModel = AiRules.adoptedModel(AppModel.discoveredLocalModels[raw] || [], localModel)
    }

    sheetWidth: 600

    Component.onCompleted: {
        endpoint = configuration.endpoint
        localModel = configuration.modelName
        if (isLocal)
            startListing("")
    }
    onAboutToHide: {
        _closing = true
        keyField.clear()
    }
    Component.onDestruction: {
        _closing = true
        if (keyField)
            keyField.clear()
    }

    ProviderState {
        id: configuration
        provider: root.provider
    }

    // A failed test's error line or issue card is scrolled into view among the fields (the
    // action row that started the test stays where it is, below them), once the fields are laid
    // out with it: when their height changes, or a moment later for a line that kept its height.
    // Only an outcome of something the person did comes into view: the listing a local runtime's
    // sheet starts on opening may fail, and its line then waits below the fields, so the sheet
    // opens at its top.
    property bool _personActed: false
    property bool _revealPending: false
    function revealOutcome() {
        const target = errorLine.visible ? errorLine : issueHost.visible ? issueHost : null
        if (!_revealPending || target === null || _closing || target.height <= 0)
            return
        _revealPending = false
        scrollIntoView(target)
    }

    // Scrolls the fields so that `target` (one of them, or inside one) shows whole, or its top
    // where it is taller than the fields' view.
    function scrollIntoView(target: Item) {
        const top = target.mapToItem(scroller.contentItem, 0, 0).y
        if (top < scroller.contentY)
            scroller.contentY = Math.max(0, top)
        else if (top + target.height > scroller.contentY + scroller.height)
            scroller.contentY = Math.max(0, Math.min(top, top + target.height - scroller.height,
                                                     scroller.contentHeight - scroller.height))
    }

    // The item with the keyboard focus: one among the fields that Tab moved to comes into view.
    readonly property Item _focused: scroller.Window.activeFocusItem
    on_FocusedChanged: {
        for (let at = _focused; at !== null; at = at.parent) {
            if (at === scroller.contentItem) {
                scrollIntoView(_focused)
                return
            }
        }
    }

    function startReveal(shown: bool) {
        _revealPending = shown && _personActed
        if (_revealPending)
            revealLater.restart()
    }
    Timer {
        id: revealLater
        interval: 100
        onTriggered: {
            root._revealPending = root._personActed
            root.revealOutcome()
        }
    }

    Connections {
        target: AppModel
        function onDiscoveringLocalProvidersChanged() { root.adoptListing() }
        function onConnectionErrorChanged() { root.startReveal(AppModel.connectionError !== null) }
        function onConnectionIssueChanged() { root.startReveal(root.ownIssue) }
    }

    // The header and the action row stay put; the fields between them scroll when the window is
    // too low for all of them. The whole is as high as what it holds, at most as high as its
    // state asks or what the window allows.
    Item {
        implicitHeight: Math.min(sheetHeader.implicitHeight + sheetColumn.spacing + scroller.contentHeight
                                 + (actionRow.visible ? sheetColumn.spacing + actionRow.implicitHeight : 0),
                                 AiRules.connectionSheetHeight(root.connected, root.savedKey, root.ownIssue),
                                 Math.max(200, root.roomHeight - 2 * Units.sheetMargin))

        ColumnLayout {
            id: sheetColumn
            anchors.fill: parent
            spacing: 20

            SheetHeader {
                id: sheetHeader
                Layout.fillWidth: true
                kicker: "SECURE AI CONNECTION"
                title: AiRules.connectionTitle(root.provider)
                dismiss: () => root.close()
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                // Where the fields do not all show: a scroll bar in the sheet's margin beside them.
                T.ScrollBar {
                    id: fieldsBar
                    objectName: "connection.scrollBar"
                    x: parent.width + 11
                    height: parent.height
                    width: 6
                    orientation: Qt.Vertical
                    visible: scroller.contentHeight > scroller.height + 1
                    size: scroller.visibleArea.heightRatio
                    position: scroller.visibleArea.yPosition
                    onPositionChanged: if (active) scroller.contentY = position * scroller.contentHeight
                    contentItem: Rectangle {
                        implicitWidth: 6
                        implicitHeight: 24
                        radius: 3
                        color: ViewRules.withAlpha(Theme.primaryText, fieldsBar.pressed ? 0.35 : 0.2)
                    }
                }

                Flickable {
                    id: scroller
                    objectName: "connection.scroll"
                    anchors.fill: parent
                    contentWidth: width
                    contentHeight: column.implicitHeight + 2
                    onContentHeightChanged: root.revealOutcome()
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds

                    ColumnLayout {
                        id: column
                        y: 1
                        width: scroller.width
                        spacing: 20

                        // --- connected -------------------------------------------------------------------
                        Rectangle {
                            Layout.fillWidth: true
                            visible: root.connected
                            implicitHeight: status.implicitHeight + 32
                            radius: 14
                            color: ViewRules.withAlpha(OrvuPalette.blue, 0.08)
                            ColumnLayout {
                                id: status
                                x: 16
                                y: 16
                                width: parent.width - 32
                                spacing: 8
                                KitText {
                                    objectName: "connection.connectedLabel"
                                    text: "CONNECTED & TESTED"
                                    size: 11
                                    weight: Font.DemiBold
                                    mono: true
                                    tracking: 0.9
                                    color: OrvuPalette.accentForeground
                                }
                                KitText {
                                    objectName: "connection.connectedMessage"
                                    Layout.fillWidth: true
                                    text: AiRules.connectedMessage(root.provider, configuration.modelName)
                                    size: 11
                                    color: Theme.secondaryText
                                    extraLineSpacing: 3
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            visible: root.connected
                            spacing: 8
                            StyledButton {
                                objectName: "connection.console"
                                buttonStyle: "secondary"
                                text: "Open " + AiRules.displayName(root.provider) + " console"
                                onClicked: AppModel.openProviderPage(root.provider, AppModel.ProviderPage.Console)
                            }
                            StyledButton {
                                objectName: "connection.chat"
                                visible: !root.isLocal
                                buttonStyle: "secondary"
                                text: "Open " + AiRules.displayName(root.provider) + " chat (separate)"
                                onClicked: AppModel.openProviderPage(root.provider, AppModel.ProviderPage.AccountChat)
                            }
                            Item { Layout.fillWidth: true }
                            StyledButton {
                                objectName: "connection.disconnect"
                                buttonStyle: "danger"
                                text: "Disconnect"
                                onClicked: {
                                    AppModel.disconnectProvider(root.provider)
                                    root.close()
                                }
                            }
                        }

                        // --- the form ----------------------------------------------------------------------
                        KitText {
                            objectName: "connection.privacyNote"
                            Layout.fillWidth: true
                            visible: !root.connected
                            text: AiRules.connectionPrivacyNote(root.provider)
                            size: 11
                            color: Theme.secondaryText
                            extraLineSpacing: 4
                            wrapMode: Text.Wrap
                        }

                        Rectangle {
                            Layout.fillWidth: true
                            visible: !root.connected && root.savedKey
                            implicitHeight: savedRow.implicitHeight + 28
                            radius: 14
                            color: ViewRules.withAlpha(OrvuPalette.blue, 0.07)
                            RowLayout {
                                id: savedRow
                                x: 14
                                y: 14
                                width: parent.width - 28
                                spacing: 12
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignTop
                                    spacing: 5
                                    KitText {
                                        text: "SAVED KEY · RETEST REQUIRED"
                                        size: 11
                                        weight: Font.DemiBold
                                        mono: true
                                        tracking: 0.8
                                        color: OrvuPalette.accentForeground
                                    }
                                    KitText {
                                        Layout.fillWidth: true
                                        text: "The credential remains protected in the system keyring. Repair billing or limits, then retest without pasting it again."
                                        size: 11
                                        color: Theme.secondaryText
                                        extraLineSpacing: 3
                                        wrapMode: Text.Wrap
                                    }
                                }
                                StyledButton {
                                    objectName: "connection.retestSaved"
                                    Layout.alignment: Qt.AlignTop
                                    buttonStyle: "secondary"
                                    text: "Retest saved key"
                                    enabled: !root.testing
                                    onClicked: {
                                        root._personActed = true
                                        AppModel.retrySavedConnection(root.provider)
                                    }
                                }
                            }
                        }

                        // Local runtime: the server fields.
                        ColumnLayout {
                            Layout.fillWidth: true
                            visible: !root.connected && root.isLocal
                            spacing: 10
                            FieldCaption { text: "LOCAL SERVER" }
                            ConnectionField {
                                objectName: "connection.endpoint"
                                Layout.fillWidth: true
                                text: root.endpoint
                                placeholderText: "http://127.0.0.1:1234"
                                onTextEdited: root.endpoint = text
                            }
                            FieldCaption { text: "MODEL NAME" }
                            ConnectionField {
                                objectName: "connection.model"
                                Layout.fillWidth: true
                                text: root.localModel
                                placeholderText: "Loaded model identifier"
                                onTextEdited: root.localModel = text
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                ChoiceMenu {
                                    objectName: "connection.loadedModels"
                                    visible: root.listed.length > 0
                                    maximumWidth: 300
                                    choices: Array.from(AiRules.modelChoices(root.listed, "", false),
                                                        option => ({ text: option.text, value: option.name }))
                                    value: root.localModel
                                    Accessible.description: "Loaded models"
                                    onPicked: name => root.localModel = name
                                }
                                Item { Layout.fillWidth: true }
                                StyledButton {
                                    objectName: "connection.find"
                                    buttonStyle: "secondary"
                                    text: AiRules.findModelsTitle(root.discovering)
                                    enabled: AiRules.findModelsEnabled(root.endpoint, root.discovering)
                                    onClicked: {
                                        root._personActed = true
                                        root.startListing(root.key)
                                    }
                                }
                            }
                            KitText {
                                Layout.fillWidth: true
                                text: AiRules.runtimeHint(root.provider)
                                size: 11
                                color: Theme.secondaryText
                                wrapMode: Text.Wrap
                            }
                        }

                        // Cloud provider: the model ID and the key-creation step.
                        ColumnLayout {
                            Layout.fillWidth: true
                            visible: !root.connected && !root.isLocal
                            spacing: 8
                            FieldCaption { text: "MODEL ID" }
                            ConnectionField {
                                objectName: "connection.modelId"
                                Layout.fillWidth: true
                                text: root.localModel
                                placeholderText: AiRules.modelIdPlaceholder(root.provider)
                                onTextEdited: root.localModel = text
                            }
                            GridLayout {
                                Layout.fillWidth: true
                                visible: root.provider === AppModel.Provider.OpenAI
                                columns: 2
                                columnSpacing: 8
                                rowSpacing: 8
                                Repeater {
                                    model: root.provider === AppModel.Provider.OpenAI ? AiRules.modelPresets(root.provider) : []
                                    T.Button {
                                        id: tile
                                        required property var modelData
                                        readonly property bool selected: root.localModel === modelData.id
                                        objectName: "connection.preset." + modelData.id
                                        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitContentWidth + leftPadding + rightPadding)
                                        implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)
                                        Layout.fillWidth: true
                                        Layout.minimumWidth: 10
                                        padding: 9
                                        hoverEnabled: true
                                        focusPolicy: Qt.StrongFocus
                                        Accessible.name: modelData.name
                                        onClicked: root.localModel = modelData.id
                                        contentItem: RowLayout {
                                            spacing: 8
                                            ColumnLayout {
                                                Layout.fillWidth: true
                                                spacing: 2
                                                KitText {
                                                    Layout.fillWidth: true
                                                    text: tile.modelData.name
                                                    size: 11
                                                    weight: Font.DemiBold
                                                    elide: Text.ElideRight
                                                }
                                                KitText {
                                                    Layout.fillWidth: true
                                                    text: tile.modelData.detail
                                                    size: 11
                                                    color: Theme.secondaryText
                                                    elide: Text.ElideRight
                                                }
                                            }
                                            Symbol {
                                                visible: tile.selected
                                                name: "checkmark"
                                                size: 11
                                                color: OrvuPalette.accentForeground
                                            }
                                        }
                                        background: Rectangle {
                                            radius: 9
                                            color: tile.selected ? ViewRules.withAlpha(OrvuPalette.blue, 0.1)
                                                                 : ViewRules.withAlpha(Theme.primaryText, 0.03)
                                            border.width: tile.visualFocus ? 2 : 1
                                            border.color: tile.selected || tile.visualFocus
                                                          ? ViewRules.withAlpha(OrvuPalette.accentForeground, 0.45)
                                                          : ViewRules.withAlpha(Theme.primaryText, 0.07)
                                        }
                                    }
                                }
                            }
                            KitText {
                                Layout.fillWidth: true
                                text: "Use the model ID enabled for your provider account. Orvu stores only this preference, not any browser session."
                                size: 11
                                color: Theme.secondaryText
                                wrapMode: Text.Wrap
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            visible: !root.connected && !root.isLocal
                            spacing: 10
                            StepBadge { Layout.alignment: Qt.AlignTop; text: "1" }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 7
                                KitText { text: "Sign in and create an API key"; size: 12; weight: Font.DemiBold }
                                KitText {
                                    Layout.fillWidth: true
                                    text: "The provider console opens in your browser; return to Orvu after creating the key."
                                    size: 11
                                    color: Theme.secondaryText
                                    extraLineSpacing: 2
                                    wrapMode: Text.Wrap
                                }
                                StyledButton {
                                    objectName: "connection.openConsole"
                                    buttonStyle: "secondary"
                                    text: "Open " + AiRules.displayName(root.provider) + " console"
                                    onClicked: AppModel.openProviderPage(root.provider, AppModel.ProviderPage.Console)
                                }
                            }
                        }

                        // The key row.
                        RowLayout {
                            Layout.fillWidth: true
                            visible: !root.connected
                            spacing: 10
                            StepBadge { Layout.alignment: Qt.AlignTop; text: AiRules.keyStepBadge(root.provider) }
                            ColumnLayout {
                                readonly property var row: AiRules.keyRow(root.provider, root.savedKey)
                                Layout.fillWidth: true
                                spacing: 8
                                KitText { text: parent.row.title; size: 12; weight: Font.DemiBold }
                                KitText {
                                    text: parent.row.label
                                    size: 11
                                    weight: Font.DemiBold
                                    mono: true
                                    tracking: 0.75
                                    color: Theme.secondaryText
                                }
                                ConnectionField {
                                    id: keyField
                                    objectName: "connection.key"
                                    Layout.fillWidth: true
                                    fieldHeight: 42
                                    fieldRadius: 11
                                    textSize: 12
                                    outlined: true
                                    placeholderText: parent.row.placeholder
                                    echoMode: TextInput.Password
                                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                                                      | Qt.ImhHiddenText
                                    Accessible.name: parent.row.label
                                    onTextChanged: if (!root._closing) AppModel.clearConnectionProblems()
                                }
                            }
                        }

                        ComponentHost {
                            id: issueHost
                            Layout.fillWidth: true
                            active: !root.connected && root.ownIssue
                            visible: active
                            sourceComponent: ProviderIssueCard { issue: AppModel.connectionIssue }
                        }

                        Rectangle {
                            id: errorLine
                            Layout.fillWidth: true
                            visible: !root.connected && AppModel.connectionError !== null
                            implicitHeight: errorText.implicitHeight + 24
                            radius: 11
                            color: ViewRules.withAlpha(OrvuPalette.urgentForeground, 0.08)
                            KitText {
                                id: errorText
                                objectName: "connection.error"
                                x: 12
                                y: 12
                                width: parent.width - 24
                                text: AppModel.connectionError === null ? "" : AppModel.connectionError
                                size: 11
                                weight: Font.Medium
                                color: OrvuPalette.urgentForeground
                                wrapMode: Text.Wrap
                            }
                        }

                        GlassCard {
                            Layout.fillWidth: true
                            visible: !root.connected
                            padding: 14
                            ColumnLayout {
                                spacing: 7
                                KitText {
                                    text: "SECURITY BOUNDARY"
                                    size: 11
                                    weight: Font.DemiBold
                                    mono: true
                                    color: OrvuPalette.accentForeground
                                }
                                KitText {
                                    objectName: "connection.security"
                                    Layout.fillWidth: true
                                    text: AiRules.securityBoundaryText(root.provider)
                                    size: 11
                                    color: Theme.secondaryText
                                    extraLineSpacing: 3
                                    wrapMode: Text.Wrap
                                }
                            }
                        }

                        ComponentHost {
                            Layout.fillWidth: true
                            active: !root.isLocal
                            visible: active
                            sourceComponent: AccountHandoffCard { provider: root.provider }
                        }
                    }
                }

            }

            RowLayout {
                id: actionRow
                Layout.fillWidth: true
                visible: !root.connected
                spacing: 8
                readonly property var main: AiRules.connectionMainButton(root.provider, root.key, root.endpoint,
                                                                         root.localModel, root.savedKey, root.testing)
                KitText {
                    Layout.fillWidth: true
                    text: AiRules.testNote(root.provider)
                    size: 11
                    color: Theme.tertiaryText
                    wrapMode: Text.Wrap
                }
                StyledButton {
                    id: mainButton
                    objectName: "connection.test"
                    buttonStyle: "primary"
                    text: parent.main.title
                    enabled: parent.main.enabled
                    busy: root.testing
                    leftPadding: root.testing ? 15 + 25 : 15
                    onClicked: {
                        root._personActed = true
                        if (parent.main.retest)
                            AppModel.retrySavedConnection(root.provider)
                        else
                            AppModel.connectProvider(root.provider, root.key, root.endpoint, root.localModel)
                    }
                    Spinner {
                        visible: root.testing
                        anchors.verticalCenter: parent.verticalCenter
                        x: 12
                        color: "white"
                    }
                }
            }
        }
    }
}
