#pragma once

#include "client/bridge/WindowManager.h"
#include "ui/permissions/MeetingAudioPicker.h"
#include "ui/permissions/PermissionGuideState.h"

#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// The connect screen's pre-flight: the permissions on appearance and at
// launch, the microphone check, the optional choice of the meeting's audio,
// and the permission guide's outcomes. It hands HudApp the session's
// meeting audio (an output's id and description) or none.
//
// The permissions and the microphone are checked away from the GUI thread
// (they wait on the sound server), so the screen goes on drawing; a check
// that has not answered within probeDeadline ms ends the launch with an error.
class ConnectScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lumivale::WindowManager *windowManager READ windowManager WRITE setWindowManager NOTIFY
            servicesChanged)
    Q_PROPERTY(lumivale::MeetingAudioPicker *picker READ picker WRITE setPicker NOTIFY servicesChanged)
    Q_PROPERTY(lumivale::PermissionGuideState *guide READ guide CONSTANT)
    Q_PROPERTY(QVariantMap session MEMBER m_session NOTIFY sessionChanged)
    // Whether the shell really keeps the window out of screen capture here.
    Q_PROPERTY(bool captureExcluded MEMBER m_captureExcluded NOTIFY captureExcludedChanged)
    Q_PROPERTY(bool loopback MEMBER m_loopback NOTIFY loopbackChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString targetText READ targetText NOTIFY sessionChanged)
    Q_PROPERTY(QString microphoneText READ microphoneText NOTIFY permissionsChanged)
    Q_PROPERTY(QString invisibilityLabel READ invisibilityLabel NOTIFY captureExcludedChanged)
    Q_PROPERTY(QString invisibilityNote READ invisibilityNote NOTIFY captureExcludedChanged)
    Q_PROPERTY(QString launchText READ launchText NOTIFY busyChanged)
    // Why the last launch stopped before it could ask anything; empty when it did not.
    Q_PROPERTY(QString checkError READ checkError NOTIFY checkErrorChanged)
    Q_PROPERTY(int probeDeadline READ probeDeadline WRITE setProbeDeadline NOTIFY probeDeadlineChanged)
public:
    explicit ConnectScreenState(QObject *parent = nullptr);

    WindowManager *windowManager() const { return m_windowManager; }
    void setWindowManager(WindowManager *windowManager);
    MeetingAudioPicker *picker() const { return m_picker; }
    void setPicker(MeetingAudioPicker *picker);
    PermissionGuideState *guide() { return &m_guide; }
    bool busy() const { return m_busy; }
    QString targetText() const;
    QString microphoneText() const;
    QString invisibilityLabel() const;
    QString invisibilityNote() const;
    QString launchText() const;
    QString checkError() const { return m_checkError; }
    int probeDeadline() const { return m_deadline.interval(); }
    void setProbeDeadline(int ms);

    static constexpr int defaultProbeDeadlineMs = 5000;

    // When the screen appears.
    Q_INVOKABLE void checkPermissions();
    // "Launch Stealth HUD"
    Q_INVOKABLE void launch();

signals:
    void servicesChanged();
    void sessionChanged();
    void captureExcludedChanged();
    void loopbackChanged();
    void busyChanged();
    void permissionsChanged();
    void checkErrorChanged();
    void probeDeadlineChanged();
    // meetingAudio: {id, description} of the output to listen to, or null for the microphone alone.
    void connectRequested(const QVariant &meetingAudio);

private:
    enum class Check { Appearance, Launch };
    void startCheck(Check kind);
    void accessChecked(Check kind, const WindowManager::AudioAccess &access);
    void deadlinePassed();
    void setCheckError(const QString &text);
    void pickerChose(const QString &outputId, const QString &description);
    void pickerDismissed(const QString &reason, bool refusedBySystem);
    void connectWith(const QString &outputId, const QString &description);
    void setBusy(bool busy);

    WindowManager *m_windowManager = nullptr;
    MeetingAudioPicker *m_picker = nullptr;
    PermissionGuideState m_guide;
    QVariantMap m_session;
    QVariantMap m_permissions;
    bool m_captureExcluded = false;
    bool m_loopback = false;
    bool m_busy = false;
    bool m_awaitingPicker = false;
    QString m_checkError;
    // Raised by each check, so that only the latest one's answer counts.
    int m_checkRun = 0;
    Check m_pendingCheck = Check::Appearance;
    QTimer m_deadline;
};

} // namespace lumivale
