import QtQuick
import Lumivale.App
import Lumivale.Live

// The live HUD as the window shows it: HudApp's session, account and meeting audio, and its ways out.
LiveHud {
    token: HudApp.token
    sessionId: HudApp.sessionId
    meetingOutput: HudApp.meetingAudio ? HudApp.meetingAudio.id : ""
    collapsed: HudApp.collapsed
    onCollapseToggled: HudApp.toggleCollapsed()
    onSignOutRequested: HudApp.signOut()
    onBackToMenuRequested: HudApp.backToMenu()
    onScreenPositionRequested: HudApp.openScreenPosition()
}
