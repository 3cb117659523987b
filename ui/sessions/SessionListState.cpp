/*
 * Keeps the session list up to date and turns user actions into changes of what is shown. Property
 * changes, the timer, window events and gestures lead to load(), which fetches into m_all;
 * showList() then filters and sorts m_all into the model. Search, sorting, deletion and ended
 * sessions rework m_all or its view without a fetch. Loads run only while the list is active and
 * an API client is set.
 */
#include "ui/sessions/SessionListState.h"

#include "client/api/ApiClient.h"
#include "client/bridge/WindowManager.h"
namespace lumivale {

namespace {

// The services are properties that QML sets, possibly more than once: this
// drops every connection from the service `receiver` was bound to, and
// `connectTo` makes those to the new one.
template <typename Service, typename ConnectTo>
void rebindService(QObject *receiver, Service *&bound, Service *service, ConnectTo connectTo)
{
    if (service == bound)
        return;
    if (bound)
        QObject::disconnect(bound, nullptr, receiver, nullptr);
    bound = service;
    if (service)
        connectTo(service);
}

} // namespace

SessionListState::SessionListState(QObject *parent)
    : QObject(parent)
{
    // Sets the interval without starting the timer; updateTimer() does that once the list is
    // active and its page visible.
    m_quietReload.setInterval(10000);
    connect(&m_quietReload, &QTimer::timeout, this, [this] { load(Load::Quiet); });
    // The services are MEMBER properties with no setter of their own, so this signal is the place
    // to connect to them.
    connect(this, &SessionListState::servicesChanged, this, &SessionListState::connectServices);
    connect(&m_model, &SessionListModel::countChanged, this, [this] {
        // The empty text depends on the row count, the load error and the initial load, so each of
        // the three paths compares against the last announced value.
        if (showsEmptyText() != m_lastShowsEmptyText) {
            m_lastShowsEmptyText = showsEmptyText();
            emit showsEmptyTextChanged();
        }
    });
}

void SessionListState::connectServices()
{
    // The property write has already replaced m_api, so m_connectedApi is what still remembers the
    // old client to disconnect from.
    rebindService(this, m_connectedApi, m_api, [this](ApiClient *api) {
        connect(api, &ApiClient::sessionEnded, this, [this] {
            // Takes the ended session out at once, without waiting for a fetch.
            m_all = withoutEnded(m_all);
            showList();
        });
    });
    rebindService(this, m_connectedWindowManager, m_windowManager, [this](WindowManager *windowManager) {
        connect(windowManager, &WindowManager::windowFocusChanged, this, [this](bool focused) {
            if (focused)
                windowFocused();
        });
        // The HUD seldom has the focus: coming into view is the likelier sign of the user's return.
        connect(windowManager, &WindowManager::windowBroughtForward, this, &SessionListState::windowFocused);
    });
}

void SessionListState::setToken(const QString &token)
{
    if (token == m_token)
        return;
    m_token = token;
    emit tokenChanged();
    if (m_active)
        load(Load::Full);
}

void SessionListState::setRefreshCounter(int counter)
{
    if (counter == m_refreshCounter)
        return;
    m_refreshCounter = counter;
    emit refreshCounterChanged();
    // A counter of 0 means no refresh has been asked for, so going back to 0 loads nothing.
    if (m_active && counter > 0)
        load(Load::Quiet);
}

void SessionListState::setActive(bool active)
{
    if (active == m_active)
        return;
    // Must be set before the calls below: load() and updateTimer() both read it.
    m_active = active;
    emit activeChanged();
    updateTimer();
    if (!active)
        return;
    load(Load::Full);
    if (m_refreshCounter > 0)
        load(Load::Quiet);
}

void SessionListState::setPageVisible(bool visible)
{
    if (visible == m_pageVisible)
        return;
    m_pageVisible = visible;
    emit pageVisibleChanged();
    updateTimer();
    if (visible)
        quietLoadThrottled();
}

void SessionListState::setQuietReloadInterval(int ms)
{
    if (ms == m_quietReload.interval())
        return;
    m_quietReload.setInterval(ms);
    emit quietReloadIntervalChanged();
}

void SessionListState::updateTimer()
{
    // start() on a running timer begins its countdown again.
    if (m_active && m_pageVisible)
        m_quietReload.start();
    else
        m_quietReload.stop();
}

void SessionListState::windowFocused()
{
    quietLoadThrottled();
}

void SessionListState::quietLoadThrottled()
{
    // The clock is invalid until its first start, so the first call always passes. After a load at
    // 0 ms, a call at 300 ms is dropped and one at 2600 ms loads again. Timer ticks and full loads
    // bypass this check.
    if (m_sinceFocusLoad.isValid() && m_sinceFocusLoad.elapsed() < focusThrottleMs)
        return;
    m_sinceFocusLoad.start();
    load(Load::Quiet);
}

void SessionListState::reload()
{
    load(Load::Full);
}

void SessionListState::load(Load kind)
{
    if (!m_active || !m_api)
        return;
    // A quiet load leaves the spinner and the strip alone. loadEnded() clears the flag on success
    // and on failure.
    if (kind == Load::Full)
        setRefreshing(true);
    m_api->fetchSessions(m_token, this, [this](const Result<QVariantList> &sessions) {
        if (sessions) {
            m_all = withoutEnded(*sessions);
            // Fills the model before the error is cleared. The other way round, recovering from a
            // failed first load would announce the empty text for a moment, while the model still
            // had no rows.
            showList();
            setLoadError({});
        } else {
            // The list shown stays: a failed load says nothing about the sessions.
            setLoadError(QStringLiteral("Could not load sessions. ") + sessions.error());
        }
        loadEnded();
    });
}

// The portal lists an ended session as pending until its save arrives,
// which can take a while (the outbox retries): it is not shown meanwhile.
QVariantList SessionListState::withoutEnded(const QVariantList &sessions) const
{
    QVariantList kept;
    for (const QVariant &session : sessions) {
        if (!m_api || !m_api->hasEnded(session.toMap().value(QStringLiteral("id")).toString()))
            kept.append(session);
    }
    return kept;
}

void SessionListState::loadEnded()
{
    // Runs once, after the first answer, even a failed one; m_initialLoading never becomes true
    // again.
    if (m_initialLoading) {
        m_initialLoading = false;
        emit initialLoadingChanged();
        m_lastShowsEmptyText = showsEmptyText();
        emit showsEmptyTextChanged();
    }
    setRefreshing(false);
}

void SessionListState::showList()
{
    // Starts from the full m_all each time, so clearing the search brings sessions back without a
    // fetch. An unchanged result is dropped by setSessions().
    m_model.setSessions(SessionCards::shownSessions(m_all, m_searchText, m_newestFirst));
}

void SessionListState::setLoadError(const QString &error)
{
    if (error == m_loadError)
        return;
    m_loadError = error;
    emit loadErrorChanged();
    // An error suppresses the empty text, so setting or clearing one can flip it while the row
    // count stays the same.
    if (showsEmptyText() != m_lastShowsEmptyText) {
        m_lastShowsEmptyText = showsEmptyText();
        emit showsEmptyTextChanged();
    }
}

bool SessionListState::showsEmptyText() const
{
    return !m_initialLoading && m_loadError.isEmpty() && m_model.rowCount() == 0;
}

void SessionListState::setRefreshing(bool refreshing)
{
    if (refreshing == m_refreshing)
        return;
    m_refreshing = refreshing;
    emit refreshingChanged();
    // The strip's height, visibility and text also depend on m_refreshing, and pullChanged is
    // their notify signal.
    emit pullChanged();
}

void SessionListState::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    showList();
}

QString SessionListState::sortHint() const
{
    return m_newestFirst ? QStringLiteral("Sort oldest first") : QStringLiteral("Sort newest first");
}

void SessionListState::toggleSort()
{
    m_newestFirst = !m_newestFirst;
    emit newestFirstChanged();
    showList();
}

void SessionListState::openMenu(const QString &sessionId)
{
    if (sessionId == m_openMenuId)
        return;
    m_openMenuId = sessionId;
    emit openMenuIdChanged();
}

void SessionListState::closeMenu()
{
    openMenu({});
}

void SessionListState::deleteSession(const QString &sessionId)
{
    if (m_api)
        m_api->deleteSession(sessionId, m_token);
    // The card goes at once, without waiting for the portal's answer; the next successful load
    // replaces m_all with what the portal lists.
    m_all.erase(std::remove_if(m_all.begin(), m_all.end(),
                    [&](const QVariant &s) { return s.toMap().value(QStringLiteral("id")) == sessionId; }),
        m_all.end());
    showList();
    closeMenu();
}

void SessionListState::launch(const QString &sessionId)
{
    closeMenu();
    // Searches m_all rather than the model, so a session hidden by the search can still be
    // launched. An unknown id just closes the menu.
    for (const QVariant &session : std::as_const(m_all)) {
        if (session.toMap().value(QStringLiteral("id")).toString() == sessionId)
            return emit startSession(sessionId, session.toMap());
    }
}

void SessionListState::openDashboard()
{
    if (m_api && m_windowManager)
        m_windowManager->openExternalUrl(
            m_api->webBaseUrl().toString() + QStringLiteral("/dashboard/sessions"));
}

void SessionListState::showForm()
{
    if (m_formShown)
        return;
    m_formShown = true;
    emit formShownChanged();
}

void SessionListState::hideForm()
{
    if (!m_formShown)
        return;
    m_formShown = false;
    emit formShownChanged();
}

void SessionListState::sessionCreated(const QString &sessionId, const QVariantMap &record)
{
    hideForm();
    reload();
    // Uses the record passed in, so the start does not depend on the reload having brought the new
    // session.
    if (!sessionId.isEmpty())
        emit startSession(sessionId, record);
}

double SessionListState::stripHeight() const
{
    // While refreshing, the strip has a fixed height, whatever the pull distance.
    return m_refreshing ? 34 : m_pullDistance;
}

bool SessionListState::stripShown() const
{
    // The first load shows no strip, unless the user is pulling.
    return m_pullDistance > 0 || (m_refreshing && !m_initialLoading);
}

QString SessionListState::pullText() const
{
    if (m_refreshing)
        return QStringLiteral("Checking for updates...");
    if (m_pullDistance >= SessionCards::releaseToRefreshDistance)
        return QStringLiteral("Release to refresh");
    return QStringLiteral("Pull down to refresh");
}

void SessionListState::pullStarted(double y, bool touch)
{
    m_pulling = true;
    m_pullStart = y;
    m_pullPointer = touch ? SessionCards::Pointer::Touch : SessionCards::Pointer::Mouse;
}

void SessionListState::pullMoved(double y, bool listAtTop)
{
    // Moves without a press, or during a refresh, leave the distance as it is.
    if (!m_pulling || m_refreshing)
        return;
    // A touch pressed at y = 100 and moved to 200 gives 45, past the 40 needed to refresh. Moving
    // above the start, or a list not at its top, gives 0.
    setPull(SessionCards::pullDistance(y - m_pullStart, m_pullPointer, listAtTop));
}

void SessionListState::pullReleased()
{
    if (!m_pulling)
        return;
    m_pulling = false;
    // Read before setPull(0) wipes the distance it depends on.
    const bool refresh = m_pullDistance >= SessionCards::releaseToRefreshDistance;
    setPull(0);
    if (refresh)
        reload();
}

void SessionListState::setPull(double distance)
{
    // Once the distance reaches its cap of 65, further moves emit nothing.
    if (distance == m_pullDistance)
        return;
    m_pullDistance = distance;
    emit pullChanged();
}

} // namespace lumivale
