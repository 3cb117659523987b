#pragma once

#include "client/bridge/WindowManager.h"
#include "ui/permissions/MeetingAudioPicker.h"
#include "ui/permissions/PermissionGuideState.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// The connect screen's pre-flight: the permissions on appearance and at
// launch, the microphone check, the optional choice of the meeting's audio,
// and the permission guide's outcomes. It hands HudApp the session's
// meeting audio (an output's id and description) or none.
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
    // meetingAudio: {id, description} of the output to listen to, or null for the microphone alone.
    void connectRequested(const QVariant &meetingAudio);

private:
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
};

} // namespace lumivale
