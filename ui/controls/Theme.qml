pragma Singleton
import QtQuick
import Lumivale.Controls

// Every colour, size and font of the screens. Screens name these, never a
// literal. `dark` follows the desktop; the screens that are always dark
// use the dark values directly.
QtObject {
    readonly property bool dark: ColorScheme.dark

    // Window
    readonly property int windowWidth: 440
    readonly property int windowHeight: 600
    readonly property int collapsedHeight: 48

    // Fonts
    readonly property string fontFamily: "Inter"
    readonly property string monoFamily: "monospace"
    readonly property real fontSmall: 11
    readonly property real fontBody: 12
    readonly property real fontMedium: 13
    readonly property real fontTitle: 18
    readonly property real fontLarge: 20

    // Palette
    readonly property color green: "#10b981"
    readonly property color greenBright: "#34d399"
    readonly property color greenSoft: "#2610b981"   // green at 15 %
    readonly property color rose: "#f43f5e"
    readonly property color roseSoft: "#26f43f5e"
    readonly property color amber: "#f59e0b"
    readonly property color amberSoft: "#26f59e0b"
    readonly property color purple: "#a855f7"
    readonly property color purpleSoft: "#26a855f7"
    readonly property color blue: "#3b82f6"
    readonly property color blueSoft: "#263b82f6"
    readonly property color white: "#ffffff"
    readonly property color nearBlack: "#0a0a0a"
    readonly property color slate: "#1e293b"        // dark slate panels
    readonly property color slateDeep: "#0f172a"
    readonly property color slateLine: "#334155"
    readonly property color grey: "#9ca3af"
    readonly property color greyDim: "#6b7280"
    readonly property color lightGrey: "#f8f9fa"    // rgb 248 249 250
    readonly property color lightLine: "#e5e7eb"
    readonly property color ink: "#111827"

    // Always-dark surfaces (sign-in, list, header)
    readonly property color darkBackground: "#f20a0a0a"  // near-black at 95 %
    readonly property color darkText: "#f3f4f6"
    readonly property color darkTextDim: grey
    readonly property color darkCard: "#0dffffff"        // white at 5 %
    readonly property color darkCardHover: "#1affffff"
    readonly property color darkBorder: "#1affffff"      // white at 10 %
    readonly property color headerBackground: "#f20a0a0a"
    readonly property color headerBorder: "#14ffffff"

    // Surfaces that follow the desktop (pre-session frame, loading, panels)
    readonly property color frameBackground: dark ? nearBlack : lightGrey
    readonly property color frameText: dark ? darkText : ink
    readonly property color frameTextDim: dark ? grey : greyDim
    readonly property color panelBackground: dark ? slate : white
    readonly property color panelPositionBackground: dark ? slate : lightGrey
    readonly property color panelBorder: dark ? slateLine : lightLine
    readonly property color panelText: dark ? darkText : ink
    readonly property color panelTextDim: dark ? grey : greyDim
    readonly property color loadingText: grey

    // Veils
    readonly property color veil60: "#99000000"
    readonly property color veil70: "#b30a0a0a"

    // Controls
    readonly property int radiusSmall: 6
    readonly property int radius: 10
    readonly property int radiusLarge: 16
    readonly property int radiusPanel: 24
    readonly property int iconSize: 16
    readonly property int iconSizeSmall: 14
    readonly property int iconButtonSize: 28
    readonly property int buttonHeight: 40
    readonly property int fieldHeight: 36
    readonly property color primary: green
    readonly property color primaryHover: "#059669"
    readonly property color primaryText: "#022c22"
    readonly property color focusRing: "#6ee7b7"
    readonly property color disabledOpacityColor: "#80ffffff"
    readonly property real disabledOpacity: 0.5

    // Tooltip
    readonly property int tooltipDelay: 120
    readonly property int tooltipGap: 8
    readonly property real tooltipZ: 2147483647
    readonly property color tooltipBackground: "#fa0a0a0a"  // near-black at 98 %
    readonly property color tooltipBorder: "#33ffffff"
    readonly property color tooltipText: "#ffffff"
    readonly property real tooltipFontSize: 11
    readonly property real tooltipShortcutFontSize: 9.5
    readonly property color tooltipShortcutBackground: "#1fffffff"
    readonly property color tooltipShortcutText: "#d1d5db"
    readonly property int tooltipRadius: 6

    // Header bar and product mark
    readonly property int headerHeight: 48
    readonly property int markSize: 24
    readonly property int markSizeLarge: 56
    readonly property int menuWidth: 192
    readonly property color menuBackground: "#fa111827"

    // Live HUD and answer panel
    readonly property int hudWidth: 1080
    readonly property int hudHeight: 740
    readonly property int hudCollapsedHeight: 60
    readonly property color hudPanel: "#e6020617"        // rgb 2 6 23 at 90 %
    readonly property color hudBorder: "#3310b981"       // green at 20 %
    readonly property color hudDialog: "#f21f2937"       // dark grey at 95 %
    readonly property color hudDialogBorder: "#33ffffff"
    readonly property color hudText: "#e5e7eb"
    readonly property color hudTextDim: "#94a3b8"
    readonly property color hudDivider: "#1affffff"
    readonly property color amberBright: "#fbbf24"
    readonly property color sky: "#38bdf8"
    readonly property color cyan: "#67e8f9"
    readonly property color cyanSoft: "#2667e8f9"
    readonly property color codeBackground: "#99000000"
    readonly property color inlineCode: greenBright
    readonly property color inlineCodeBackground: "#14ffffff"
    readonly property int hudRadius: 16
    readonly property int hudMargin: 16
}
