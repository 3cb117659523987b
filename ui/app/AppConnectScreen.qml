import QtQuick
import Lumivale.App
import Lumivale.Sessions

// The connect screen as the window shows it: the session HudApp prepares, and its ways out.
ConnectScreen {
    session: HudApp.session
    onConnectRequested: (meetingAudio) => HudApp.connectSession(meetingAudio)
    onBack: HudApp.backFromConnect()
}
