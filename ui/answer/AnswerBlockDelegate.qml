import QtQuick
import Lumivale.Answer

// A row of the answer's block model, drawn by AnswerBlockView.
Item {
    id: root

    required property int kind
    required property int tone
    required property string label
    required property var spans
    required property string language
    required property string code
    required property string plainText
    property AnswerPanelState panel

    width: parent ? parent.width : 0
    implicitHeight: view.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: root.plainText

    AnswerBlockView {
        id: view
        width: root.width
        kind: root.kind
        tone: root.tone
        label: root.label
        spans: root.spans
        language: root.language
        code: root.code
        panel: root.panel
    }
}
