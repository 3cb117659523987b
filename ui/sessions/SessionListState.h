#pragma once

#include "client/api/ApiClient.h"
#include "client/bridge/WindowManager.h"
#include "ui/sessions/SessionCards.h"
#include "ui/sessions/SessionListModel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// The session list's state and rules: when the list loads (fully, with the
// spinner, or quietly), what it shows, the search and the order, the card
// menu, deleting and launching, and pull-to-refresh.
//
// Quiet loads come often (every 10 s, on focus, on exposure); a load that brings back
// the list already shown changes no property and resets no model, so the
// idle list draws no frame.
class SessionListState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lumivale::ApiClient *api MEMBER m_api NOTIFY servicesChanged)
    Q_PROPERTY(lumivale::WindowManager *windowManager MEMBER m_windowManager NOTIFY servicesChanged)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged)
    Q_PROPERTY(int refreshCounter READ refreshCounter WRITE setRefreshCounter NOTIFY refreshCounterChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool pageVisible READ pageVisible WRITE setPageVisible NOTIFY pageVisibleChanged)
    Q_PROPERTY(int quietReloadInterval READ quietReloadInterval WRITE setQuietReloadInterval NOTIFY
            quietReloadIntervalChanged)
    Q_PROPERTY(QAbstractItemModel *sessions READ sessions CONSTANT)
    Q_PROPERTY(bool initialLoading READ initialLoading NOTIFY initialLoadingChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
    Q_PROPERTY(bool showsEmptyText READ showsEmptyText NOTIFY showsEmptyTextChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool newestFirst READ newestFirst NOTIFY newestFirstChanged)
    Q_PROPERTY(QString sortHint READ sortHint NOTIFY newestFirstChanged)
    Q_PROPERTY(QString openMenuId READ openMenuId NOTIFY openMenuIdChanged)
    Q_PROPERTY(bool formShown READ formShown NOTIFY formShownChanged)
    Q_PROPERTY(double pullDistance READ pullDistance NOTIFY pullChanged)
    Q_PROPERTY(double stripHeight READ stripHeight NOTIFY pullChanged)
    Q_PROPERTY(bool stripShown READ stripShown NOTIFY pullChanged)
    Q_PROPERTY(QString pullText READ pullText NOTIFY pullChanged)
    Q_PROPERTY(double pullIconRotation READ pullIconRotation NOTIFY pullChanged)
public:
    // Focus and visibility loads share one throttle.
    static constexpr int focusThrottleMs = 2500;

    explicit SessionListState(QObject *parent = nullptr);

    QString token() const { return m_token; }
    void setToken(const QString &token);
    int refreshCounter() const { return m_refreshCounter; }
    void setRefreshCounter(int counter);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool pageVisible() const { return m_pageVisible; }
    void setPageVisible(bool visible);
    int quietReloadInterval() const { return m_quietReload.interval(); }
    void setQuietReloadInterval(int ms);

    QAbstractItemModel *sessions() { return &m_model; }
    bool initialLoading() const { return m_initialLoading; }
    bool refreshing() const { return m_refreshing; }
    QString loadError() const { return m_loadError; }
    bool showsEmptyText() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool newestFirst() const { return m_newestFirst; }
    QString sortHint() const;
    QString openMenuId() const { return m_openMenuId; }
    bool formShown() const { return m_formShown; }
    double pullDistance() const { return m_pullDistance; }
    double stripHeight() const;
    bool stripShown() const;
    QString pullText() const;
    double pullIconRotation() const { return m_pullDistance * 6; }

    // Refresh button, Ctrl+R, F5, a finished pull, a created session.
    Q_INVOKABLE void reload();
    // The window gained the focus or came into view (the bridge's word on
    // either comes here too).
    Q_INVOKABLE void windowFocused();
    Q_INVOKABLE void toggleSort();
    Q_INVOKABLE void openMenu(const QString &sessionId);
    Q_INVOKABLE void closeMenu();
    Q_INVOKABLE void deleteSession(const QString &sessionId);
    Q_INVOKABLE void launch(const QString &sessionId);
    Q_INVOKABLE void openDashboard();
    Q_INVOKABLE void showForm();
    Q_INVOKABLE void hideForm();
    // The form created a session: reload, and start it when the portal named it.
    Q_INVOKABLE void sessionCreated(const QString &sessionId, const QVariantMap &record);

    // Pull-to-refresh, y in the list area's coordinates.
    Q_INVOKABLE void pullStarted(double y, bool touch);
    Q_INVOKABLE void pullMoved(double y, bool listAtTop);
    Q_INVOKABLE void pullReleased();

signals:
    void servicesChanged();
    void tokenChanged();
    void refreshCounterChanged();
    void activeChanged();
    void pageVisibleChanged();
    void quietReloadIntervalChanged();
    void initialLoadingChanged();
    void refreshingChanged();
    void loadErrorChanged();
    void showsEmptyTextChanged();
    void searchTextChanged();
    void newestFirstChanged();
    void openMenuIdChanged();
    void formShownChanged();
    void pullChanged();
    // A card, its menu's "Launch HUD", or a created session.
    void startSession(const QString &sessionId, const QVariantMap &record);

private:
    enum class Load { Full, Quiet };
    void load(Load kind);
    void quietLoadThrottled();
    void connectServices();
    QVariantList withoutEnded(const QVariantList &sessions) const;
    void loadEnded();
    void showList();
    void setLoadError(const QString &error);
    void setRefreshing(bool refreshing);
    void setPull(double distance);
    void updateTimer();

    ApiClient *m_api = nullptr;
    ApiClient *m_connectedApi = nullptr;
    WindowManager *m_windowManager = nullptr;
    WindowManager *m_connectedWindowManager = nullptr;
    QString m_token;
    int m_refreshCounter = 0;
    bool m_active = false;
    bool m_pageVisible = true;
    QTimer m_quietReload;
    QElapsedTimer m_sinceFocusLoad;

    SessionListModel m_model;
    QVariantList m_all;
    bool m_initialLoading = true;
    bool m_refreshing = false;
    bool m_lastShowsEmptyText = false;
    QString m_loadError;
    QString m_searchText;
    bool m_newestFirst = true;
    QString m_openMenuId;
    bool m_formShown = false;

    double m_pullStart = 0;
    SessionCards::Pointer m_pullPointer = SessionCards::Pointer::Mouse;
    bool m_pulling = false;
    double m_pullDistance = 0;
};

} // namespace lumivale
