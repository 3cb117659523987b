import QtQuick
import Lumivale.App
import Lumivale.Practice

// Practice mode as the window shows it: HudApp's session and account, and its ways out.
PracticeHud {
    token: HudApp.token
    sessionId: HudApp.sessionId
    jobTitle: HudApp.jobTitle
    onBackToMenuRequested: HudApp.backToMenu()
    onSwitchToLiveRequested: HudApp.switchToLive()
}
