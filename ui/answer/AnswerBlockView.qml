import QtQuick
import Lumivale.Controls
import Lumivale.Answer

// The form of one block of the formatted answer. The last block may change its
// kind while it streams, so the form follows `kind` rather than being chosen once.
Item {
    id: root

    property int kind
    property int tone
    property string label
    property var spans
    property string language
    property string code
    property AnswerPanelState panel

    // The panel may arrive just after the delegate is made.
    readonly property real bodySize: panel ? panel.bodySize : 0
    readonly property real headingSize: panel ? panel.headingSize : 0
    readonly property real codeSize: panel ? panel.codeSize : 0
    readonly property string richText: !panel ? "" : panel.richText(spans, Theme.white, Theme.inlineCode, Theme.inlineCodeBackground, Theme.monoFamily)
    readonly property string toneName: panel ? panel.toneName(tone) : "plain"
    readonly property color toneColor: toneName === "amber" ? Theme.amber
                                     : toneName === "sky" ? Theme.sky
                                     : toneName === "green" ? Theme.greenBright
                                     : toneName === "purple" ? Theme.purple : Theme.white

    implicitHeight: loader.implicitHeight

    // Set with the block, so that the form never sees it missing; the
    // panel and the kind may both arrive while the block is being made, and
    // the form is made once for them.
    property int loadedKind: -1
    function load() {
        if (!panel || loadedKind === kind)
            return
        loadedKind = kind
        loader.setSource(panel.formSource(kind), { block: root })
    }
    onKindChanged: load()
    onPanelChanged: load()
    Component.onCompleted: load()

    Loader {
        id: loader
        width: root.width
    }
}
