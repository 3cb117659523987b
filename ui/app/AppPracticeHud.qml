import QtQuick
import Lumivale.App
import Lumivale.Practice

// Practice mode as the window shows it: HudApp's session and account, and its ways out.
PracticeHud {
    // Practice keeps a collapsed flag of its own: the sign-in question needs the whole window.
    readonly property bool signInQuestion: HudApp.signInQuestion
    onSignInQuestionChanged: if (signInQuestion) collapsed = false
    token: HudApp.token
    sessionId: HudApp.sessionId
    jobTitle: HudApp.jobTitle
    onBackToMenuRequested: HudApp.backToMenu()
    onSwitchToLiveRequested: HudApp.switchToLive()
}
