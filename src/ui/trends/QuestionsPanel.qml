pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Orvu

// The questions the analysis suggests bringing to a clinician, numbered 01, 02, … in stored order.
GlassCard {
    id: root

    required property var questions

    objectName: "questions"

    ColumnLayout {
        spacing: 16

        SectionLabel {
            Layout.fillWidth: true
            title: "Questions for your clinician"
            detail: "APPOINTMENT PREPARATION"
        }
        KitText {
            objectName: "questions.none"
            Layout.fillWidth: true
            visible: root.questions.length === 0
            text: "No questions were generated. You can still bring the original report to a clinician."
            size: 11
            color: Theme.secondaryText
            wrapMode: Text.Wrap
        }
        Repeater {
            model: root.questions
            delegate: RowLayout {
                id: question
                required property string modelData
                required property int index

                Layout.fillWidth: true
                spacing: 11
                KitText {
                    objectName: "questions.number"
                    Layout.alignment: Qt.AlignTop
                    text: TrendsRules.questionNumber(question.index + 1)
                    size: 11
                    weight: Font.DemiBold
                    mono: true
                    color: OrvuPalette.accentForeground
                }
                KitText {
                    objectName: "questions.text"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    text: question.modelData
                    size: 11
                    extraLineSpacing: 3
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
