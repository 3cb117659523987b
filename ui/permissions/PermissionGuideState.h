#pragma once

#include "client/bridge/MicrophoneProbe.h"
#include "client/bridge/WindowManager.h"
#include "ui/models/ChoiceListModel.h"
#include "ui/permissions/MeetingAudioPicker.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// The permission guide: which permission ("mic" or "share_audio"), the
// operating-system tab and its instructions, the settings buttons, and the
// re-test with its error texts. It lives as long as the connect screen, so
// the tab and the last error stay between openings.
class PermissionGuideState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lumivale::WindowManager *windowManager READ windowManager WRITE setWindowManager NOTIFY
            servicesChanged)
    Q_PROPERTY(lumivale::MeetingAudioPicker *picker READ picker WRITE setPicker NOTIFY servicesChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString type READ type NOTIFY typeChanged)
    Q_PROPERTY(QString title READ title NOTIFY typeChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY typeChanged)
    Q_PROPERTY(QString primaryText READ primaryText NOTIFY primaryTextChanged)
    Q_PROPERTY(QAbstractItemModel *tabs READ tabs CONSTANT)
    Q_PROPERTY(QString tab READ tab WRITE selectTab NOTIFY tabChanged)
    // Rich text, one entry per numbered step.
    Q_PROPERTY(QStringList steps READ steps NOTIFY stepsChanged)
    // Linux: what the HUD can do on each kind of desktop session, as measured.
    Q_PROPERTY(QStringList linuxDesktops READ linuxDesktops CONSTANT)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    // platformName: what the first tab is chosen from (a user-agent text or a platform name).
    explicit PermissionGuideState(QObject *parent = nullptr);
    PermissionGuideState(const QString &platformName, QObject *parent = nullptr);

    static QString firstTabFor(const QString &platformName);

    WindowManager *windowManager() const { return m_windowManager; }
    void setWindowManager(WindowManager *windowManager);
    MeetingAudioPicker *picker() const { return m_picker; }
    void setPicker(MeetingAudioPicker *picker);
    bool shown() const { return m_shown; }
    QString type() const { return m_type; }
    QString title() const;
    QString subtitle() const;
    QString primaryText() const;
    QAbstractItemModel *tabs() { return &m_tabs; }
    QString tab() const { return m_tab; }
    void selectTab(const QString &tab);
    QStringList steps() const;
    static QStringList linuxDesktops();
    bool checking() const { return m_checking; }
    QString error() const { return m_error; }

    // type: "mic" or "share_audio".
    Q_INVOKABLE void open(const QString &type);
    // The close button and "Cancel".
    Q_INVOKABLE void close();
    // settingType: "screen" or "mic", as the privacy command takes it.
    Q_INVOKABLE void openSettings(const QString &settingType);
    // The Windows tab's one button: the pane of this guide's type.
    Q_INVOKABLE void openSettingsForType();
    // The primary button.
    Q_INVOKABLE void retest();
    // "Continue with Microphone Only (No Headphones)"
    Q_INVOKABLE void continueWithMicrophoneOnly();

    // The error a failed microphone check leaves for the user.
    static QString microphoneFailureText(MicrophoneCheck check);
    // A microphone check that got no answer within deadlineMs.
    static QString noAnswerText(int deadlineMs);

    static constexpr int defaultProbeDeadlineMs = 5000;
    // How long a microphone check may wait on the sound server.
    void setProbeDeadline(int ms) { m_deadline.setInterval(ms); }

signals:
    void servicesChanged();
    void shownChanged();
    void typeChanged();
    void primaryTextChanged();
    void tabChanged();
    void stepsChanged();
    void checkingChanged();
    void errorChanged();
    // The permission is there: for "share_audio" with the output picked, for "mic" with none.
    void granted(const QString &outputId, const QString &description);
    void closed();
    void microphoneOnlyChosen();

private:
    void setShown(bool shown);
    void setChecking(bool checking);
    void setError(const QString &error);
    void pickerChose(const QString &outputId, const QString &description);
    void pickerFailed(const QString &error);
    void microphoneChecked(MicrophoneCheck check);
    void deadlinePassed();

    WindowManager *m_windowManager = nullptr;
    QPointer<MeetingAudioPicker> m_picker;
    ChoiceListModel m_tabs;
    QString m_type = QStringLiteral("mic");
    QString m_tab;
    bool m_shown = false;
    bool m_checking = false;
    bool m_awaitingPicker = false;
    QString m_error;
    // Raised by each microphone check, so that only the latest one's answer counts.
    int m_checkRun = 0;
    QTimer m_deadline;
};

} // namespace lumivale
