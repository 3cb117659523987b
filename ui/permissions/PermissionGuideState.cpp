/*
 * Guides the user to microphone or meeting audio access and tests whether it is there. The type
 * and the tab decide the instruction texts, which are built when read. retest() sends a microphone
 * check to the window manager under a deadline, or opens the picker and waits for its signals. A
 * finished test clears the checking state, then either hides the guide and emits granted, or
 * leaves an error text. The run counter and the awaiting flag decide whether an answer still
 * counts.
 */
#include "ui/permissions/PermissionGuideState.h"

#include "client/bridge/WindowManager.h"
#include "ui/permissions/MeetingAudioPicker.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace lumivale {

namespace {

const QString mic = QStringLiteral("mic");
const QString shareAudio = QStringLiteral("share_audio");

// Escaping comes first because the steps are rich text: the ampersand in "Privacy & Security" must
// reach the view as an entity, not as markup.
QString bold(const QString &text)
{
    return QStringLiteral("<b>") + text.toHtmlEscaped() + QStringLiteral("</b>");
}

} // namespace

PermissionGuideState::PermissionGuideState(QObject *parent)
    : PermissionGuideState(QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::kernelType(), parent)
{
}

PermissionGuideState::PermissionGuideState(const QString &platformName, QObject *parent)
    : QObject(parent)
    , m_tabs({ { QStringLiteral("mac"), QStringLiteral("macOS") },
          { QStringLiteral("windows"), QStringLiteral("Windows") },
          { QStringLiteral("linux"), QStringLiteral("Linux") } })
    , m_tab(firstTabFor(platformName))
{
    // Each microphone check starts the timer anew. A repeating timer would report a failure again
    // after the check had already ended.
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(defaultProbeDeadlineMs);
    connect(&m_deadline, &QTimer::timeout, this, &PermissionGuideState::deadlinePassed);
}

// Returns one of the ids in m_tabs. "ubuntu linux" gives "linux", while "android linux" is
// excluded from that branch and gives "windows", as does a name that matches nothing.
QString PermissionGuideState::firstTabFor(const QString &platformName)
{
    static const QRegularExpression apple(
        QStringLiteral("mac|iphone|ipod|ipad|darwin"), QRegularExpression::CaseInsensitiveOption);
    if (platformName.contains(apple))
        return QStringLiteral("mac");
    if (platformName.contains(QStringLiteral("linux"), Qt::CaseInsensitive)
        && !platformName.contains(QStringLiteral("android"), Qt::CaseInsensitive))
        return QStringLiteral("linux");
    return QStringLiteral("windows");
}

// The window manager is not owned and is kept as a plain pointer, so it must outlive its use here
// or be replaced by null first.
void PermissionGuideState::setWindowManager(WindowManager *windowManager)
{
    if (windowManager == m_windowManager)
        return;
    m_windowManager = windowManager;
    emit servicesChanged();
}

void PermissionGuideState::setPicker(MeetingAudioPicker *picker)
{
    if (picker == m_picker)
        return;
    // Drops every connection from the old picker, the lambdas included since they have this object
    // as context. Otherwise its signals could still end a test that waits on the new picker.
    if (m_picker)
        disconnect(m_picker, nullptr, this, nullptr);
    m_picker = picker;
    emit servicesChanged();
    if (!picker)
        return;
    connect(picker, &MeetingAudioPicker::chosen, this, &PermissionGuideState::pickerChose);
    connect(picker, &MeetingAudioPicker::dismissed, this, [this] {
        pickerFailed(QStringLiteral("Screen & Audio sharing permission was denied or cancelled. Please "
                                    "enable it in system settings or retry."));
    });
    connect(picker, &MeetingAudioPicker::unavailable, this, [this](const QString &reason) {
        // An empty error text means no error, so a failure without a reason gets a text of its
        // own.
        pickerFailed(
            reason.isEmpty() ? QStringLiteral("System audio access could not be acquired.") : reason);
    });
    connect(picker, &MeetingAudioPicker::noOutputs, this, [this] {
        pickerFailed(QStringLiteral("No sound output was found to listen to. Check that PulseAudio or "
                                    "PipeWire is running and an output device is present."));
    });
}

QString PermissionGuideState::title() const
{
    return m_type == shareAudio ? QStringLiteral("Meeting Audio Permission Required")
                                : QStringLiteral("Microphone Access Required");
}

QString PermissionGuideState::subtitle() const
{
    return m_type == shareAudio ? QStringLiteral("Required to capture the interviewer's voice in your call")
                                : QStringLiteral("Lumivale needs audio access to transcribe calls");
}

// The text depends on both the type and the checking state, so open() and setChecking() each emit
// primaryTextChanged.
QString PermissionGuideState::primaryText() const
{
    if (m_checking)
        return QStringLiteral("Checking...");
    return m_type == shareAudio ? QStringLiteral("Select Meeting Audio") : QStringLiteral("I've Enabled It");
}

void PermissionGuideState::selectTab(const QString &tab)
{
    // labelOf() doubles as the test for a known tab: an id that is not in m_tabs has an empty
    // label and is ignored.
    if (tab == m_tab || m_tabs.labelOf(tab).isEmpty())
        return;
    m_tab = tab;
    emit tabChanged();
    emit stepsChanged();
    // An error can belong to the tab being left, such as the missing sound program that
    // openSettings() reports only on the Linux tab.
    setError({});
}

// Built anew from m_type and m_tab at each read, so code that changes either one must emit
// stepsChanged, as open() and selectTab() do.
QStringList PermissionGuideState::steps() const
{
    const bool meeting = m_type == shareAudio;
    if (m_tab == QStringLiteral("mac"))
        return {
            QStringLiteral("Open ") + bold(QStringLiteral("System Settings")) + QStringLiteral(" → ")
                + bold(QStringLiteral("Privacy & Security")) + QStringLiteral("."),
            QStringLiteral("Select ")
                + bold(meeting ? QStringLiteral("Screen & System Audio Recording")
                               : QStringLiteral("Microphone"))
                + QStringLiteral(" and toggle ") + bold(QStringLiteral("Lumivale Desktop"))
                + QStringLiteral(" to ") + bold(QStringLiteral("ON")) + QStringLiteral("."),
            QStringLiteral(
                "When the picker dialog opens, select your meeting window or browser tab and check ")
                + bold(QStringLiteral("\"Share audio\"")) + QStringLiteral("."),
        };
    if (m_tab == QStringLiteral("windows"))
        return {
            QStringLiteral("Press ") + bold(QStringLiteral("Windows + I")) + QStringLiteral(" to open ")
                + bold(QStringLiteral("Settings")) + QStringLiteral("."),
            QStringLiteral("Navigate to ") + bold(QStringLiteral("Privacy & security"))
                + QStringLiteral(" → ")
                + bold(meeting ? QStringLiteral("App permissions") : QStringLiteral("Microphone"))
                + QStringLiteral("."),
            QStringLiteral("Ensure ") + bold(QStringLiteral("Let desktop apps access your audio"))
                + QStringLiteral(" is turned ") + bold(QStringLiteral("On"))
                + QStringLiteral(" for Lumivale Desktop."),
        };
    // Only the Linux tab is left here, because m_tab holds either a result of firstTabFor() or an
    // id that selectTab() found in m_tabs.
    if (meeting)
        return {
            QStringLiteral("Open your desktop's ") + bold(QStringLiteral("Sound"))
                + QStringLiteral(" settings (or ") + bold(QStringLiteral("pavucontrol"))
                + QStringLiteral(")."),
            QStringLiteral("Under ") + bold(QStringLiteral("Output Devices"))
                + QStringLiteral(" find the device your meeting plays through: your headphones or speakers."),
            QStringLiteral("Click ") + bold(QStringLiteral("Select Meeting Audio"))
                + QStringLiteral(
                    " and pick that output. Lumivale listens to what it plays, under PulseAudio or "
                    "PipeWire alike."),
        };
    return {
        QStringLiteral("Open your desktop's ") + bold(QStringLiteral("Sound"))
            + QStringLiteral(" settings (or ") + bold(QStringLiteral("pavucontrol")) + QStringLiteral(")."),
        QStringLiteral("Under ") + bold(QStringLiteral("Input Devices"))
            + QStringLiteral(" choose your microphone and make sure it is not muted."),
        QStringLiteral("In pavucontrol's ") + bold(QStringLiteral("Recording")) + QStringLiteral(" tab, set ")
            + bold(QStringLiteral("Lumivale Desktop"))
            + QStringLiteral(" to that microphone while it listens."),
    };
}

// These texts depend on no state, which is why the property can be constant and needs no signal.
QStringList PermissionGuideState::linuxDesktops()
{
    return {
        bold(QStringLiteral("X11 session"))
            + QStringLiteral(
                ": everything works. The HUD stays above your windows, is placed on any screen, follows the "
                "pointer and lets clicks through; reading the screen takes a picture of it directly."),
        bold(QStringLiteral("GNOME on Wayland"))
            + QStringLiteral(
                ": the HUD runs through XWayland (install the xwayland package if it says so). It stays "
                "above "
                "and is placed as on X11, but follows the pointer only over X11 windows, and a click through "
                "its transparent area may not reach a Wayland window. Reading the screen goes through the "
                "desktop's screenshot portal, which may ask you once. For everything, choose ")
            + bold(QStringLiteral("GNOME on Xorg")) + QStringLiteral(" at the login screen."),
        bold(QStringLiteral("KDE Plasma on Wayland"))
            + QStringLiteral(": the HUD runs through XWayland as on GNOME; what it can do there has not been "
                             "measured yet. "
                             "For everything, choose ")
            + bold(QStringLiteral("Plasma (X11)")) + QStringLiteral(" at the login screen."),
    };
}

void PermissionGuideState::open(const QString &type)
{
    // Anything other than "share_audio" counts as "mic", so an empty or unknown type opens the
    // microphone guide.
    const QString chosen = type == shareAudio ? shareAudio : mic;
    if (chosen != m_type) {
        m_type = chosen;
        emit typeChanged();
        emit primaryTextChanged();
        emit stepsChanged();
    }
    setShown(true);
}

void PermissionGuideState::close()
{
    setShown(false);
    // Emitted even when the guide was already hidden, unlike shownChanged.
    emit closed();
}

void PermissionGuideState::continueWithMicrophoneOnly()
{
    setShown(false);
    emit microphoneOnlyChosen();
}

void PermissionGuideState::openSettings(const QString &settingType)
{
    // A true result means there is nothing to report. After a false one, only the Linux tab sets
    // an error; the other tabs leave the current text alone.
    if (!m_windowManager || m_windowManager->openPrivacyPane(settingType))
        return;
    if (m_tab == QStringLiteral("linux"))
        setError(QStringLiteral("No sound settings program was found. Install pavucontrol, or open your "
                                "desktop's Sound settings yourself."));
}

void PermissionGuideState::openSettingsForType()
{
    // The privacy command knows the meeting audio pane as "screen", not as "share_audio".
    openSettings(m_type == shareAudio ? QStringLiteral("screen") : mic);
}

QString PermissionGuideState::microphoneFailureText(MicrophoneCheck check)
{
    switch (check) {
    case MicrophoneCheck::Available:
        return {};
    case MicrophoneCheck::Denied:
        return QStringLiteral("Microphone permission is still disabled in your system settings. Please "
                              "toggle it on and try again.");
    case MicrophoneCheck::NoDevice:
        return QStringLiteral(
            "No microphone was found. Connect one (or enable it in the sound settings) and try "
            "again.");
    case MicrophoneCheck::Busy:
        return QStringLiteral(
            "The microphone could not be opened: another program may be holding it. Close it "
            "and try again.");
    }
    // Reached only by a value that the switch does not name. With no default label there,
    // compilers can warn when a new enumerator is left out.
    return QStringLiteral("Microphone access could not be acquired.");
}

void PermissionGuideState::retest()
{
    // One test runs at a time: a second press during a check neither restarts the deadline nor
    // opens the picker again.
    if (m_checking)
        return;
    setChecking(true);
    setError({});
    if (m_type == shareAudio) {
        // Raised before open(), which can emit unavailable or noOutputs within the call.
        // pickerFailed() ignores what arrives while the flag is down, and the guide would then
        // stay at "Checking...". The path without a picker needs the flag for the same reason.
        m_awaitingPicker = true;
        if (!m_picker)
            return pickerFailed(QStringLiteral("System audio access could not be acquired."));
        m_picker->open();
        return;
    }
    if (!m_windowManager)
        return microphoneChecked(MicrophoneCheck::NoDevice);
    // The lambda keeps this number by value. If check 1 times out, deadlinePassed() raises the
    // counter to 2, so a late answer carrying 1 no longer matches, and the next check runs as 3.
    const int run = ++m_checkRun;
    // Started before the request, so that an answer given within the call finds the timer running
    // and stops it. Started afterwards, it would fire over a finished check.
    m_deadline.start();
    m_windowManager->checkMicrophoneAccess(this, [this, run](MicrophoneCheck check) {
        if (run == m_checkRun)
            microphoneChecked(check);
    });
}

QString PermissionGuideState::noAnswerText(int deadlineMs)
{
    // Rounds to the nearest second but never below 1: 5000 gives 5, 1500 gives 2, and 300 gives 0,
    // which is raised to 1.
    const int seconds = qMax(1, (deadlineMs + 500) / 1000);
    return QStringLiteral("The sound system did not answer within %1, so the microphone could not be "
                          "checked. Check that PulseAudio or PipeWire is running, then try again.")
        .arg(seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds));
}

void PermissionGuideState::deadlinePassed()
{
    // A late answer is dropped: the user has been told, and may test again.
    ++m_checkRun;
    // The interval is read back from the timer, so the text names the deadline last given to
    // setProbeDeadline().
    const QString error = noAnswerText(m_deadline.interval());
    qWarning().noquote() << "[Lumivale] Re-testing mic access failed:" << error;
    setChecking(false);
    setError(error);
}

void PermissionGuideState::microphoneChecked(MicrophoneCheck check)
{
    // Stopped for every answer that counts, or the deadline would later replace the result with
    // its own error.
    m_deadline.stop();
    setChecking(false);
    if (check == MicrophoneCheck::Available) {
        setShown(false);
        // A microphone grant has no output to name, so both arguments are empty.
        return emit granted({}, {});
    }
    qWarning().noquote() << "[Lumivale] Re-testing mic access failed:" << microphoneFailureText(check);
    setError(microphoneFailureText(check));
}

void PermissionGuideState::pickerChose(const QString &outputId, const QString &description)
{
    // The picker would also signal a choice if something other than retest() had opened it. Only a
    // choice that a test is waiting for may grant the permission.
    if (!m_awaitingPicker)
        return;
    // Lowered before the signals go out, so one test accepts one answer.
    m_awaitingPicker = false;
    setChecking(false);
    setShown(false);
    emit granted(outputId, description);
}

void PermissionGuideState::pickerFailed(const QString &error)
{
    if (!m_awaitingPicker)
        return;
    m_awaitingPicker = false;
    qWarning().noquote() << "[Lumivale] Re-testing share audio failed:" << error;
    setChecking(false);
    setError(error);
}

void PermissionGuideState::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

void PermissionGuideState::setChecking(bool checking)
{
    if (checking == m_checking)
        return;
    m_checking = checking;
    emit checkingChanged();
    // The primary button's text switches to and from "Checking..." with this state.
    emit primaryTextChanged();
}

void PermissionGuideState::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

} // namespace lumivale
