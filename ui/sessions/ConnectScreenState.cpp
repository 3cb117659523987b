#include "ui/sessions/ConnectScreenState.h"

#include "client/bridge/WindowManager.h"
#include "ui/permissions/MeetingAudioPicker.h"

namespace lumivale {

ConnectScreenState::ConnectScreenState(QObject *parent)
    : QObject(parent)
{
    connect(&m_guide, &PermissionGuideState::granted, this, &ConnectScreenState::connectWith);
    connect(&m_guide, &PermissionGuideState::microphoneOnlyChosen, this, [this] { connectWith({}, {}); });
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(defaultProbeDeadlineMs);
    connect(&m_deadline, &QTimer::timeout, this, &ConnectScreenState::deadlinePassed);
}

void ConnectScreenState::setProbeDeadline(int ms)
{
    if (ms == m_deadline.interval())
        return;
    m_deadline.setInterval(ms);
    m_guide.setProbeDeadline(ms);
    emit probeDeadlineChanged();
}

void ConnectScreenState::setWindowManager(WindowManager *windowManager)
{
    if (windowManager == m_windowManager)
        return;
    m_windowManager = windowManager;
    m_guide.setWindowManager(windowManager);
    emit servicesChanged();
}

void ConnectScreenState::setPicker(MeetingAudioPicker *picker)
{
    if (picker == m_picker)
        return;
    if (m_picker)
        disconnect(m_picker, nullptr, this, nullptr);
    m_picker = picker;
    m_guide.setPicker(picker);
    emit servicesChanged();
    if (!picker)
        return;
    connect(picker, &MeetingAudioPicker::chosen, this, &ConnectScreenState::pickerChose);
    connect(picker, &MeetingAudioPicker::dismissed, this,
        [this] { pickerDismissed(QStringLiteral("the picker was dismissed"), false); });
    connect(picker, &MeetingAudioPicker::unavailable, this,
        [this](const QString &reason) { pickerDismissed(reason, true); });
    connect(picker, &MeetingAudioPicker::noOutputs, this, [this] {
        if (!m_awaitingPicker)
            return;
        m_awaitingPicker = false;
        qInfo().noquote() << "[Lumivale] No audio track selected in screen picker, continuing with mic.";
        connectWith({}, {});
    });
}

QString ConnectScreenState::targetText() const
{
    if (m_session.isEmpty())
        return QStringLiteral("Pre-flight checks verified. Connect to launch HUD.");
    QString name = m_session.value(QStringLiteral("company_name")).toString();
    if (name.isEmpty())
        name = m_session.value(QStringLiteral("title")).toString();
    return QStringLiteral("Target: ") + name + QStringLiteral(". Ready for live stealth copilot.");
}

QString ConnectScreenState::microphoneText() const
{
    return m_permissions.value(QStringLiteral("microphone")).toBool()
        ? QStringLiteral("Microphone: Ready")
        : QStringLiteral("Microphone: Auto-verify on connect");
}

QString ConnectScreenState::invisibilityLabel() const
{
    return m_captureExcluded ? QStringLiteral("Stealth Invisibility Hook")
                             : QStringLiteral("Visible when sharing");
}

QString ConnectScreenState::invisibilityNote() const
{
    if (m_captureExcluded)
        return QStringLiteral(
            "Lumivale utilizes OS display exclusion hooks (`WDA_EXCLUDEFROMCAPTURE`). Your HUD "
            "will never register on Zoom, Meet, or Teams screen recordings.");
    return QStringLiteral(
        "This platform cannot hide the HUD from screen sharing: whoever sees your shared screen "
        "sees the HUD too. Share a single window instead of the whole screen.");
}

QString ConnectScreenState::launchText() const
{
    return m_busy ? QStringLiteral("Verifying Audio...") : QStringLiteral("Launch Stealth HUD");
}

void ConnectScreenState::checkPermissions()
{
    if (m_windowManager && !m_busy)
        startCheck(Check::Appearance);
}

void ConnectScreenState::launch()
{
    if (m_busy || !m_windowManager)
        return;
    setBusy(true);
    setCheckError({});
    startCheck(Check::Launch);
}

void ConnectScreenState::startCheck(Check kind)
{
    const int run = ++m_checkRun;
    m_pendingCheck = kind;
    m_deadline.start();
    m_windowManager->checkAudioAccess(
        kind == Check::Launch, this, [this, run, kind](const WindowManager::AudioAccess &access) {
            if (run != m_checkRun)
                return;
            m_deadline.stop();
            accessChecked(kind, access);
        });
}

void ConnectScreenState::deadlinePassed()
{
    // A late answer is dropped: the user has been told, and may launch again.
    ++m_checkRun;
    const QString error = PermissionGuideState::noAnswerText(m_deadline.interval());
    qWarning().noquote() << "[Lumivale] Audio check failed:" << error;
    if (m_pendingCheck != Check::Launch)
        return;
    setBusy(false);
    setCheckError(error);
}

void ConnectScreenState::setCheckError(const QString &text)
{
    if (text == m_checkError)
        return;
    m_checkError = text;
    emit checkErrorChanged();
}

void ConnectScreenState::accessChecked(Check kind, const WindowManager::AudioAccess &access)
{
    m_permissions = access.permissions;
    emit permissionsChanged();
    if (kind != Check::Launch)
        return;
    if (access.microphone && *access.microphone != MicrophoneCheck::Available) {
        const QString failure = PermissionGuideState::microphoneFailureText(*access.microphone);
        qWarning().noquote() << "[Lumivale] Microphone access check failed:" << failure;
        setBusy(false);
        m_guide.open(QStringLiteral("mic"));
        return;
    }
    if (m_loopback && m_picker) {
        m_awaitingPicker = true;
        m_picker->open();
        return;
    }
    connectWith({}, {});
}

void ConnectScreenState::pickerChose(const QString &outputId, const QString &description)
{
    if (!m_awaitingPicker)
        return;
    m_awaitingPicker = false;
    connectWith(outputId, description);
}

void ConnectScreenState::pickerDismissed(const QString &reason, bool refusedBySystem)
{
    if (!m_awaitingPicker)
        return;
    m_awaitingPicker = false;
    qWarning().noquote() << "[Lumivale] Meeting audio picker dismissed or cancelled:" << reason;
    if (refusedBySystem && !m_permissions.value(QStringLiteral("screen_capture")).toBool()) {
        setBusy(false);
        m_guide.open(QStringLiteral("share_audio"));
        return;
    }
    connectWith({}, {});
}

void ConnectScreenState::connectWith(const QString &outputId, const QString &description)
{
    setBusy(false);
    if (outputId.isEmpty())
        return emit connectRequested(QVariant::fromValue(nullptr));
    emit connectRequested(
        QVariantMap { { QStringLiteral("id"), outputId }, { QStringLiteral("description"), description } });
}

void ConnectScreenState::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

} // namespace lumivale
