/*
 * Holds the HUD's state (sign-in, screen, chosen session, window size) and derives the visible
 * view from it. start() loads and checks the stored token; links go from receiveLinks() through
 * handle() to a token check, a session or a screen. Checks and fetches answer later, so two
 * counters guard them: m_tokenGeneration rises when a token is held or dropped, m_linkGeneration
 * when a link brings a token. An answer that finds its counter moved on is not applied. changed()
 * tells the view to read the state again.
 */
#include "ui/app/HudApp.h"

#include "client/QmlSingletonInstance.h"
#include "core/TokenMasking.h"

#include <QDateTime>
#include <QDebug>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace lumivale {

namespace {

const QString sessionSelectScreen = QStringLiteral("session-select");
const QString connectScreen = QStringLiteral("connect-session");
const QString activeScreen = QStringLiteral("active-session");

// A mode that contains "mock" in upper or lower case is mock; anything else is live, a missing
// mode included. "Mock-Interview" gives "mock" and "Interview" gives "live".
QString modeOf(const QVariantMap &record)
{
    return record.value(QStringLiteral("mode")).toString().toLower().contains(QLatin1String("mock"))
        ? QStringLiteral("mock")
        : QStringLiteral("live");
}

QString oneTimeState()
{
    // Four 32-bit words from the system's random source make 128 bits, written as 32 hex digits,
    // which need no escaping in a query.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

} // namespace

HudApp::HudApp(HudServices &services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    // startPairing() sets m_pairingBusy and starts this timer; the timeout clears the flag again,
    // whether or not a sign-in has come back.
    m_pairingCooldown.setSingleShot(true);
    m_pairingCooldown.setInterval(pairingCooldownMs);
    connect(&m_pairingCooldown, &QTimer::timeout, this, [this] {
        m_pairingBusy = false;
        emit changed();
    });
}

HudApp *HudApp::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletonInstance<HudApp>::get();
}

QString HudApp::view() const
{
    // The order matters. Loading comes before everything else, and without a token the sign-in
    // view shows whatever m_screen holds.
    if (m_loading)
        return QStringLiteral("loading");
    if (m_token.isEmpty())
        return QStringLiteral("sign-in");
    if (m_screen == activeScreen)
        return m_mode == QLatin1String("mock") ? QStringLiteral("practice") : QStringLiteral("live");
    return m_screen == connectScreen ? QStringLiteral("connect") : QStringLiteral("session-list");
}

QString HudApp::jobTitle() const
{
    // The title comes before the company name; a missing or empty field falls through to the next,
    // and at last to the fixed text.
    for (const char *field : { "title", "company_name" }) {
        const QString value = m_session.value(QLatin1String(field)).toString();
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("Senior Software Engineer");
}

void HudApp::setCollapsed(bool collapsed)
{
    // A 48 px bar has no room for the question's buttons.
    if (m_collapsed == collapsed || (collapsed && m_question))
        return;
    m_collapsed = collapsed;
    // Called after m_collapsed is set, because it picks the height from it.
    applyWindowSize();
    emit changed();
}

void HudApp::setPositionPanelShown(bool shown)
{
    if (m_positionPanelShown == shown)
        return;
    m_positionPanelShown = shown;
    emit changed();
}

void HudApp::start()
{
    m_services.enforceInvisibility();
    applyWindowSize();
    // Noted before the load starts, so that both callbacks below can tell whether holdToken() or
    // signOut() has run since.
    const quint64 heldGeneration = m_tokenGeneration;
    m_services.loadToken([this, heldGeneration](const QString &stored) {
        // A token from a link was taken meanwhile: it wins over the stored one.
        if (stored.isEmpty() || heldGeneration != m_tokenGeneration)
            return finishLoading();
        m_services.checkToken(stored, this,
            [this, stored, heldGeneration](HudServices::TokenCheck check, const QString &email) {
                // A token from a link was taken meanwhile: it wins, whatever this says.
                if (heldGeneration != m_tokenGeneration)
                    return finishLoading();
                // Only a clear rejection drops the stored token. Without an answer the token is
                // held and marked unchecked, so a service that is down does not sign the user out.
                if (check == HudServices::TokenCheck::Rejected)
                    m_services.clearToken();
                else
                    holdToken(stored, email, check);
                finishLoading();
            });
    });
}

void HudApp::finishLoading()
{
    // Several paths end the loading, and a link may do so before the stored token is settled. Only
    // the first call has an effect.
    if (!m_loading)
        return;
    m_loading = false;
    emit changed();
}

void HudApp::receiveLinks(const QStringList &urls)
{
    // The links may carry tokens, so only their masked text goes to the log.
    QStringList shown;
    for (const QString &url : urls)
        shown.append(maskedTokens(url));
    qInfo().noquote() << "[DeepLink] Received URLs:" << shown.join(QStringLiteral(", "));
    for (const QString &url : urls) {
        const DeepLinkPayload payload = DeepLinkPayload::parse(url);
        qInfo().noquote() << "[DeepLink] Extracted payload:" << payload.describe();
        handle(payload);
    }
}

void HudApp::handle(const DeepLinkPayload &payload)
{
    qInfo().noquote() << "[Lumivale Desktop] Deep link received:" << payload.describe();
    if (const std::optional<QString> failure = m_services.bringWindowForward())
        qWarning().noquote() << "[Lumivale Desktop] Could not focus window:" << *failure;
    ++m_refreshCounter;
    emit changed();
    // A token is handled first and alone: a session named in the same link is opened by
    // acceptToken(), once the token has been accepted.
    if (payload.token)
        return receiveToken(payload);
    if (payload.error) {
        // Only the answer to a sign-in started here may end it: anybody can open a link.
        if (payload.state && m_pairingStates.remove(*payload.state))
            setPairingFailure(PairingFailure::Cancelled);
        else
            qWarning().noquote() << "[Lumivale Desktop] Ignored a sign-in error for a sign-in this HUD did "
                                    "not start.";
        return;
    }
    // A session is fetched with the token held now, since this link brought none. An action other
    // than a session request, "open" or "refresh" leaves the screen as it is.
    if (payload.isSessionRequest())
        openSessionFromLink(payload, m_token);
    else if (payload.action == QLatin1String("open") || payload.action == QLatin1String("refresh"))
        setScreen(sessionSelectScreen);
}

void HudApp::receiveToken(const DeepLinkPayload &payload)
{
    // Suppose two token links get the numbers 1 and 2. An answer for 1 that arrives after the
    // second link finds m_linkGeneration at 2 and is dropped.
    const quint64 arrival = ++m_linkGeneration;
    m_services.checkToken(
        *payload.token, this, [this, payload, arrival](HudServices::TokenCheck check, const QString &email) {
            if (arrival != m_linkGeneration)
                return; // a later link's token wins
            decideToken(payload, check, email);
        });
}

// Sorts a checked token into one of four outcomes: refused, accepted at once, kept for a retry, or
// put to the user as a question.
void HudApp::decideToken(const DeepLinkPayload &payload, HudServices::TokenCheck check, const QString &email)
{
    m_pairingChecking = false;
    if (check == HudServices::TokenCheck::Rejected) {
        qWarning().noquote()
            << "[Lumivale Desktop] The service rejected the token of a deep link; it was not stored.";
        return setPairingFailure(PairingFailure::Refused);
    }
    // remove() lets each state count once, so a second link with the same state is no longer an
    // answer to our pairing. A rejected token has already returned above, which leaves its state
    // open for another try.
    const bool answersOurPairing = payload.state && m_pairingStates.remove(*payload.state);
    // The same token, or the same non-empty email in any case, means the same account. An unknown
    // email matches nothing, so two unnamed accounts are not taken for one.
    const bool sameAccount = !m_token.isEmpty()
        && (*payload.token == m_token
            || (!email.isEmpty() && email.compare(m_accountEmail, Qt::CaseInsensitive) == 0));
    if (answersOurPairing || sameAccount)
        return acceptToken(payload, email, check);
    // Asking "sign in with this link's account?" about an account nobody could
    // name would be a blind question: the link waits for a check that answers.
    if (check == HudServices::TokenCheck::Unanswered && m_token.isEmpty()) {
        qWarning().noquote()
            << "[Lumivale Desktop] The token of a deep link could not be checked; it was not stored.";
        // Kept so that retryPairing() can send the same link through the check again. With a token
        // already held, an unanswered check goes on to the question below instead.
        m_uncheckedLink = payload;
        return setPairingFailure(PairingFailure::Unreachable);
    }
    setPairingFailure(PairingFailure::None);
    // The window opens first, so that the question is never asked in a bar.
    setCollapsed(false);
    m_question = PendingToken { payload, email, check };
    // The link may have come while the stored token was still loading; the question does not wait
    // for that.
    finishLoading();
    emit changed();
}

void HudApp::retryPairing()
{
    if (!m_uncheckedLink || m_pairingChecking)
        return;
    // decideToken() clears this when an answer counts. If a newer link overtakes the retry, that
    // link's answer clears it.
    m_pairingChecking = true;
    emit changed();
    receiveToken(*m_uncheckedLink);
}

void HudApp::setPairingFailure(PairingFailure failure)
{
    m_pairingFailure = failure;
    // Only Unreachable leaves something to retry. Any other outcome, None included, drops the kept
    // link and the mark of a running check.
    if (failure != PairingFailure::Unreachable) {
        m_uncheckedLink.reset();
        m_pairingChecking = false;
    }
    emit changed();
}

QString HudApp::pairingError() const
{
    switch (m_pairingFailure) {
    case PairingFailure::None:
        break;
    case PairingFailure::Refused:
        return QStringLiteral("The sign-in link was refused: its token is not valid. Pair again.");
    case PairingFailure::Unreachable:
        return QStringLiteral("Could not check the sign-in link: the assistant service did not answer.");
    case PairingFailure::Cancelled:
        return QStringLiteral("The sign-in was cancelled.");
    }
    return {};
}

void HudApp::acceptSignInQuestion()
{
    if (!m_question)
        return;
    // Copied first, because the reset destroys the pending token inside m_question.
    const PendingToken pending = *m_question;
    m_question.reset();
    acceptToken(pending.payload, pending.email, pending.check);
}

void HudApp::declineSignInQuestion()
{
    if (!m_question)
        return;
    // Only the link's token is dropped; a token held before stays in use.
    m_question.reset();
    qInfo().noquote() << "[Lumivale Desktop] Sign-in from a deep link declined.";
    setPairingFailure(PairingFailure::Cancelled);
}

void HudApp::acceptToken(const DeepLinkPayload &payload, const QString &email, HudServices::TokenCheck check)
{
    m_question.reset();
    m_pairingFailure = PairingFailure::None;
    m_uncheckedLink.reset();
    m_services.saveToken(*payload.token);
    // Held before any session is opened: openSessionFromLink() notes the token generation, and
    // raising it afterwards would make the fetched record look out of date.
    holdToken(*payload.token, email, check);
    finishLoading();
    // The list is set first, so there is a screen to show while a session is being fetched.
    setScreen(sessionSelectScreen);
    if (payload.isSessionRequest())
        openSessionFromLink(payload, *payload.token);
    emit changed();
}

void HudApp::holdToken(const QString &token, const QString &email, HudServices::TokenCheck check)
{
    // Checks and fetches begun under the former token see the new number and drop their results.
    ++m_tokenGeneration;
    m_token = token;
    m_accountEmail = email;
    // An unanswered check still signs in; the mark makes tokenCheckError() show its line until a
    // later check answers.
    m_tokenUnchecked = check == HudServices::TokenCheck::Unanswered;
    m_tokenChecking = false;
    emit changed();
}

QString HudApp::tokenCheckError() const
{
    if (!m_tokenUnchecked || m_token.isEmpty())
        return {};
    return QStringLiteral("Could not check your sign-in: the assistant service did not answer.");
}

void HudApp::retryTokenCheck()
{
    // One check at a time, and none without a token.
    if (m_token.isEmpty() || m_tokenChecking)
        return;
    m_tokenChecking = true;
    // The portal may be back before the service: the list need not wait for it.
    ++m_refreshCounter;
    emit changed();
    const quint64 heldGeneration = m_tokenGeneration;
    m_services.checkToken(
        m_token, this, [this, heldGeneration](HudServices::TokenCheck check, const QString &email) {
            // Signed out or in as someone else meanwhile: that token's check is its own.
            if (heldGeneration != m_tokenGeneration)
                return;
            m_tokenChecking = false;
            if (check == HudServices::TokenCheck::Rejected) {
                qWarning().noquote()
                    << "[Lumivale Desktop] The service rejected the stored token; signed out.";
                return signOut();
            }
            // The line tells how the latest check went.
            m_tokenUnchecked = check == HudServices::TokenCheck::Unanswered;
            // Without an answer or an email the known email stays, as decideToken() needs it to
            // recognise the same account.
            if (!m_tokenUnchecked && !email.isEmpty())
                m_accountEmail = email;
            emit changed();
        });
}

void HudApp::openSessionFromLink(const DeepLinkPayload &payload, const QString &token)
{
    setCollapsed(false);
    // Stands in when the link names no session or the fetch brings no record. It keeps the link's
    // id if there is one, and its mode "Interview" makes modeOf() choose live.
    const QVariantMap fallback
        = defaultRecord(payload.sessionId.value_or(QStringLiteral("session-1")), QStringLiteral("Interview"));
    const auto open = [this](const QVariantMap &record) {
        m_session = record;
        m_mode = modeOf(record);
        setScreen(connectScreen);
    };
    if (!payload.sessionId)
        return open(fallback);
    const quint64 heldGeneration = m_tokenGeneration;
    m_services.fetchSession(*payload.sessionId, token, this,
        [this, open, fallback, heldGeneration](const std::optional<QVariantMap> &record) {
            // Signed out or signed in as someone else meanwhile.
            if (heldGeneration != m_tokenGeneration)
                return;
            open(record.value_or(fallback));
        });
}

void HudApp::setScreen(const QString &screen)
{
    if (m_screen == screen)
        return;
    m_screen = screen;
    // Called after m_screen is set, because it decides by the new screen.
    applyWindowSize();
    emit changed();
}

void HudApp::applyWindowSize()
{
    // The token is tested too: without one, view() shows the sign-in view even on the active
    // screen, and that still needs its size set here.
    if (m_screen == activeScreen && !m_token.isEmpty())
        return; // the HUDs size themselves
    m_services.resizeWindow(width, m_collapsed ? collapsedHeight : height);
}

void HudApp::toggleCollapsed()
{
    setCollapsed(!m_collapsed);
}

void HudApp::openScreenPosition()
{
    setCollapsed(false);
    setPositionPanelShown(true);
}

void HudApp::moveToCursorScreen()
{
    // The same test as in applyWindowSize(): a running session's window is not moved from here.
    if (m_screen == activeScreen && !m_token.isEmpty())
        return;
    m_services.moveToCursorScreen();
}

QUrl HudApp::pairingAddress(const QUrl &signInPage, const QString &state)
{
    QUrl address = signInPage;
    QUrlQuery query(address);
    // Other query items of the page are kept. A state already there is replaced, so the address
    // carries exactly one.
    query.removeAllQueryItems(QStringLiteral("state"));
    query.addQueryItem(QStringLiteral("state"), state);
    address.setQuery(query);
    return address;
}

void HudApp::startPairing()
{
    if (m_pairingBusy)
        return;
    m_pairingBusy = true;
    // A new pairing: the last one's outcome is no longer news.
    setPairingFailure(PairingFailure::None);
    const QString state = oneTimeState();
    // Stored before the page opens, so that the answering link finds it. Earlier states stay in
    // the set, so a sign-in finished from an older page still counts as ours.
    m_pairingStates.insert(state);
    m_services.openSignInPage(pairingAddress(m_services.signInPage(), state));
    m_pairingCooldown.start();
}

void HudApp::signOut()
{
    m_services.clearToken();
    // Raised so that a check or fetch still running for the old token cannot bring its result in
    // after the sign-out.
    ++m_tokenGeneration;
    m_token.clear();
    m_accountEmail.clear();
    m_tokenUnchecked = false;
    m_tokenChecking = false;
    m_pairingFailure = PairingFailure::None;
    m_uncheckedLink.reset();
    m_meetingAudio = QVariant();
    setScreen(sessionSelectScreen);
    // setScreen() is silent when the list is already the screen, so the sign-out is signalled
    // here.
    emit changed();
}

void HudApp::openWebDashboard()
{
    m_services.openExternalUrl(m_services.dashboardPage());
}

void HudApp::closeWindow()
{
    m_services.closeWindow();
}

void HudApp::startSession(const QVariantMap &record)
{
    m_session = record;
    m_mode = modeOf(record);
    setScreen(connectScreen);
    // Covers a new record chosen while the connect screen is already set, when setScreen() does
    // not signal.
    emit changed();
}

void HudApp::connectSession(const QVariant &meetingAudio)
{
    qInfo().noquote() << "[Lumivale Desktop] Connecting call session with stream:"
                      << (meetingAudio.isValid() ? meetingAudio.toString() : QStringLiteral("null"));
    // Set before setScreen(), whose changed() already makes the view read the new state. An
    // invalid value is allowed and is logged as "null".
    m_meetingAudio = meetingAudio;
    setScreen(activeScreen);
    emit changed();
}

void HudApp::backFromConnect()
{
    ++m_refreshCounter;
    setScreen(sessionSelectScreen);
    emit changed();
}

void HudApp::backToMenu()
{
    // backFromConnect() has no audio to let go of; here the one from connectSession() is released.
    m_meetingAudio = QVariant();
    ++m_refreshCounter;
    // Once the active screen is left, applyWindowSize() acts again and gives the window back its
    // menu size.
    setScreen(sessionSelectScreen);
    emit changed();
}

void HudApp::switchToLive()
{
    // On the active screen this turns view() from "practice" to "live". The record in m_session
    // keeps its own mode.
    m_mode = QStringLiteral("live");
    emit changed();
}

// Uses the field names that jobTitle() and modeOf() read, so a made-up record passes through the
// same code as a fetched one.
QVariantMap HudApp::defaultRecord(const QString &id, const QString &mode)
{
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("title"), QStringLiteral("Interview Session") },
        { QStringLiteral("company_name"), QStringLiteral("Interview") },
        { QStringLiteral("mode"), mode },
        { QStringLiteral("duration_seconds"), 0 },
        { QStringLiteral("created_at"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs) },
    };
}

} // namespace lumivale
