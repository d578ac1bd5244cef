pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu
import Orvu.App

// The AI models section: the local OCR engine with its engine menu and the six providers, each
// card opening its connection sheet. The screen changes nothing by itself.
ColumnLayout {
    id: root

    objectName: "screen.modelSettings"
    spacing: 24

    PageHeader {
        Layout.fillWidth: true
        kicker: "AI MODEL SETTINGS"
        title: "Choose the mind. Keep the boundary."
        description: "Closed AI providers, open-source local runtimes, and local OCR engines are configured here. Profile & Privacy stays focused on personal data."
    }

    GlassCard {
        Layout.fillWidth: true
        padding: 20
        ColumnLayout {
            spacing: 14
            SectionLabel {
                Layout.fillWidth: true
                title: "OCR engine"
                detail: "LOCAL EXTRACTION"
            }
            KitText {
                Layout.fillWidth: true
                text: "Use on-device recognition by default, or route image-record extraction through a local Tesseract, Python + pytesseract, or PaddleOCR install when you want more control over structured output."
                size: 11
                color: Theme.secondaryText
                extraLineSpacing: 3
                wrapMode: Text.Wrap
            }
            OCRModeMenu {
                objectName: "models.ocrEngine"
                compact: false
            }
            KitText {
                Layout.fillWidth: true
                text: "PDFs with embedded text use the native parser first. Image records can use the selected external engine when it is available; Orvu falls back to on-device recognition instead of dropping the upload."
                size: 11
                color: Theme.tertiaryText
                wrapMode: Text.Wrap
            }
        }
    }

    Repeater {
        model: [
            { title: "Closed AI", detail: "CLOUD API MODELS", providers: AiRules.cloudProviders() },
            { title: "Open-source / local AI", detail: "OLLAMA · LLAMA.CPP · LM STUDIO", providers: AiRules.localProviders() }
        ]
        ColumnLayout {
            id: group
            required property var modelData
            Layout.fillWidth: true
            spacing: 12
            SectionLabel {
                Layout.fillWidth: true
                title: group.modelData.title
                detail: group.modelData.detail
            }
            GridLayout {
                id: grid
                Layout.fillWidth: true
                columns: AiRules.adaptiveColumns(group.width, 272, 14)
                columnSpacing: 14
                rowSpacing: 14
                Repeater {
                    model: group.modelData.providers
                    ProviderConnectionCard {
                        required property int modelData
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 272
                        provider: modelData
                    }
                }
            }
        }
    }
}
