import QtQuick
import QtQuick.Window
import Lumivale.Client
import Lumivale.Controls
import Lumivale.Sessions

// The user's pending sessions: search, sort, refresh, the cards, the footer,
// and the creation form over them. Always dark.
Rectangle {
    id: root

    property string token
    property int refreshCounter: 0
    // Sets the 10 s period in tests.
    property alias quietReloadInterval: list.quietReloadInterval
    // Why the sign-in could not be checked (empty: it was, or is not known
    // to be bad), whether a check is running, and the way to ask again.
    property string tokenCheckError
    property bool tokenChecking: false
    readonly property SessionListState state: list

    signal startSession(string sessionId, var record)
    signal retryTokenCheck()

    color: Theme.darkBackground

    SessionListState {
        id: list
        api: ApiClient
        windowManager: WindowManager
        token: root.token
        refreshCounter: root.refreshCounter
        active: true
        pageVisible: root.Window.window !== null && root.Window.window.visibility !== Window.Hidden
                     && root.Window.window.visibility !== Window.Minimized
        onStartSession: (sessionId, record) => root.startSession(sessionId, record)
    }

    Shortcut {
        sequences: ["Ctrl+R", "F5"]
        onActivated: list.reload()
    }

    Column {
        id: top
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        spacing: 10

        Row {
            width: parent.width
            spacing: 8

            TextInputField {
                id: search
                width: parent.width - refresh.width - sort.width - 16
                leftPadding: 32
                placeholderText: qsTr("Search company or role...")
                accessibleName: qsTr("Search sessions")
                text: list.searchText
                onTextEdited: list.searchText = text
                Keys.onEscapePressed: focus = false

                Icon {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.iconSizeSmall
                    height: Theme.iconSizeSmall
                    name: "search"
                    color: Theme.greyDim
                }
            }
            IconButton {
                id: refresh
                anchors.verticalCenter: parent.verticalCenter
                iconName: "refresh-cw"
                tooltip: qsTr("Check for updates (%1)").arg(GlobalKeys.keyText("Ctrl+R"))
                enabled: !list.refreshing
                onClicked: list.reload()
                RotationAnimator on rotation {
                    running: list.refreshing
                    from: 0; to: 360; duration: 900; loops: Animation.Infinite
                    onStopped: refresh.rotation = 0
                }
            }
            IconButton {
                id: sort
                anchors.verticalCenter: parent.verticalCenter
                iconName: "clock"
                tooltip: list.sortHint
                onClicked: list.toggleSort()
            }
        }

        AlertLine {
            objectName: "tokenCheckLine"
            width: parent.width
            text: root.tokenCheckError
            retryTooltip: qsTr("Check your sign-in again")
            retryEnabled: !root.tokenChecking
            onRetryClicked: root.retryTokenCheck()
        }

        AlertLine {
            objectName: "loadErrorLine"
            width: parent.width
            text: list.loadError
            retryTooltip: qsTr("Load the sessions again")
            onRetryClicked: list.reload()
        }
    }

    Item {
        id: listArea
        anchors { left: parent.left; right: parent.right; top: top.bottom; bottom: footer.top; margins: 14 }
        clip: true


        Item {
            id: strip
            width: parent.width
            height: list.stripShown ? list.stripHeight : 0
            visible: list.stripShown
            Row {
                anchors.centerIn: parent
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.iconSizeSmall; height: Theme.iconSizeSmall
                    name: "rotate-cw"; color: Theme.green
                    rotation: list.pullIconRotation
                    RotationAnimator on rotation {
                        running: list.refreshing && strip.visible
                        from: 0; to: 360; duration: 900; loops: Animation.Infinite
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: list.pullText
                    color: Theme.darkTextDim
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSmall
                }
            }
        }

        ListView {
            id: cards
            anchors { left: parent.left; right: parent.right; top: strip.bottom; bottom: parent.bottom }
            model: list.sessions
            spacing: 10
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: false
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Sessions")
            // Qt 6.4's qmllint does not see this file's ids inside a delegate (the engine does): hence its marks below.
            delegate: SessionCard {
                width: cards.width // qmllint disable unqualified
                menuOpen: list.openMenuId === sessionId // qmllint disable unqualified
                onLaunchRequested: list.launch(sessionId) // qmllint disable unqualified
                onMenuToggled: menuOpen ? list.closeMenu() : list.openMenu(sessionId) // qmllint disable unqualified
                onDeleteRequested: list.deleteSession(sessionId) // qmllint disable unqualified
            }
        }

        // Above the cards, so that it sees every press; it only watches.
        Item {
            anchors.fill: parent
            z: 1
            PointHandler {
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchScreen
                // Qt 6.4 describes no pointer device type to its QML tools, and files this warning under no category.
                onActiveChanged: active ? list.pullStarted(point.pressPosition.y, point.device.type === PointerDevice.TouchScreen) // qmllint disable
                                        : list.pullReleased()
                onPointChanged: if (active) list.pullMoved(point.position.y, cards.atYBeginning)
            }
        }

        Column {
            anchors.centerIn: parent
            visible: list.initialLoading
            spacing: 8
            Spinner { anchors.horizontalCenter: parent.horizontalCenter; color: Theme.green }
            Text {
                text: qsTr("Loading dossiers...")
                color: Theme.darkTextDim
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
            }
        }

        Column {
            anchors.centerIn: parent
            width: parent.width - 40
            visible: list.showsEmptyText
            spacing: 6
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("No pending interview dossiers found.")
                color: Theme.darkText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontMedium
                wrapMode: Text.Wrap
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Completed sessions can be reviewed with transcripts and AI notes on your Web Dashboard.")
                color: Theme.darkTextDim
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.Wrap
            }
        }
    }

    Row {
        id: footer
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 14 }
        spacing: 10
        SecondaryButton {
            width: (parent.width - 10) / 2
            implicitHeight: Theme.buttonHeight
            text: qsTr("Web Dashboard")
            iconName: "external-link"
            tooltip: qsTr("Review completed sessions on the web")
            onClicked: list.openDashboard()
        }
        PrimaryButton {
            width: (parent.width - 10) / 2
            text: qsTr("New Session")
            iconName: "plus"
            tooltip: qsTr("Create a new interview session")
            onClicked: list.showForm()
        }
    }

    // What the form holds lives with the list: the session type, language,
    // model, instructions and transcript choice stay between openings.
    CreateSessionForm {
        id: creation
        api: ApiClient
        windowManager: WindowManager
        token: root.token
        onCreated: (sessionId, record) => list.sessionCreated(sessionId, record)
    }

    // The form's items are made only while shown, and by address so that
    // they are compiled only when first shown: they are most of this screen's items.
    Loader {
        id: form
        anchors.fill: parent
        active: list.formShown
        Component.onCompleted: setSource("CreateSessionModal.qml", { form: creation })
    }
    Connections {
        target: form.item
        function onClosed() { list.hideForm() }
    }
}
