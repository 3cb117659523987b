#pragma once

#include "ui/app/DeepLinkPayload.h"
#include "ui/app/HudServices.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lumivale {

// The root of the interface: which screen fills the window, the bearer
// token, the session being prepared or run, the window's size, and the
// "lumivale:" links from the web portal.
//
// A token from a link replaces the held one only after the service has
// checked it, and only without a question when the link answers a sign-in
// started here (its one-time state) or belongs to the account already
// signed in; otherwise the user is asked first. A later token always wins
// over an earlier one whose check is still running.
//
// A pairing that ends without a sign-in says why on the sign-in screen: the
// link's token was refused, the service could not check it (with Retry), or
// the sign-in was cancelled, here or in the browser.
//
// Only a clear no from the service signs the user out. A token whose check
// got no answer (the service down, in trouble or silent) is kept, and the
// session list says so, with a way to check again, until the service says yes.
class HudApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString token READ token NOTIFY changed)
    Q_PROPERTY(QString screen READ screen NOTIFY changed)
    // What fills the window: "loading", "sign-in", "session-list",
    // "connect", "live" or "practice".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QVariantMap session READ session NOTIFY changed)
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(QVariant meetingAudio READ meetingAudio NOTIFY changed)
    Q_PROPERTY(bool collapsed READ collapsed WRITE setCollapsed NOTIFY changed)
    Q_PROPERTY(bool positionPanelShown READ positionPanelShown WRITE setPositionPanelShown NOTIFY changed)
    Q_PROPERTY(int refreshCounter READ refreshCounter NOTIFY changed)
    Q_PROPERTY(QString jobTitle READ jobTitle NOTIFY changed)
    Q_PROPERTY(QString sessionId READ sessionId NOTIFY changed)
    Q_PROPERTY(bool pairingBusy READ pairingBusy NOTIFY changed)
    // A link's account waiting for the user's yes ("Sign in as <e-mail>?").
    Q_PROPERTY(bool signInQuestion READ signInQuestion NOTIFY changed)
    Q_PROPERTY(QString signInQuestionEmail READ signInQuestionEmail NOTIFY changed)
    // Why the held token is not known to be good; empty once the service said it is.
    Q_PROPERTY(QString tokenCheckError READ tokenCheckError NOTIFY changed)
    // A check asked for by retryTokenCheck() has not answered yet.
    Q_PROPERTY(bool tokenChecking READ tokenChecking NOTIFY changed)
    // Why the last pairing ended without a sign-in; empty when it did not fail.
    Q_PROPERTY(QString pairingError READ pairingError NOTIFY changed)
    // The link's token could not be checked: retryPairing() checks it again.
    Q_PROPERTY(bool pairingRetryable READ pairingRetryable NOTIFY changed)
    Q_PROPERTY(bool pairingChecking READ pairingChecking NOTIFY changed)

public:
    static constexpr int width = 440;
    static constexpr int height = 600;
    static constexpr int collapsedHeight = 48;
    static constexpr int pairingCooldownMs = 2000;

    explicit HudApp(HudServices &services, QObject *parent = nullptr);

    static HudApp *create(QQmlEngine *, QJSEngine *);

    bool loading() const { return m_loading; }
    QString token() const { return m_token; }
    QString screen() const { return m_screen; }
    QString view() const;
    QVariantMap session() const { return m_session; }
    QString sessionId() const { return m_session.value(QStringLiteral("id")).toString(); }
    QString mode() const { return m_mode; }
    QVariant meetingAudio() const { return m_meetingAudio; }
    bool collapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    bool positionPanelShown() const { return m_positionPanelShown; }
    void setPositionPanelShown(bool shown);
    int refreshCounter() const { return m_refreshCounter; }
    QString jobTitle() const;
    bool pairingBusy() const { return m_pairingBusy; }
    bool signInQuestion() const { return m_question.has_value(); }
    QString signInQuestionEmail() const { return m_question ? m_question->email : QString(); }
    QString tokenCheckError() const;
    bool tokenChecking() const { return m_tokenChecking; }
    QString pairingError() const;
    bool pairingRetryable() const { return m_pairingFailure == PairingFailure::Unreachable; }
    bool pairingChecking() const { return m_pairingChecking; }

    // Start-up: invisibility, the first window size, the stored token and its check.
    Q_INVOKABLE void start();
    // Links from the deep-link facility, in the order received.
    Q_INVOKABLE void receiveLinks(const QStringList &urls);

    Q_INVOKABLE void toggleCollapsed();
    // The header's reposition button: expands and shows the position panel.
    Q_INVOKABLE void openScreenPosition();
    Q_INVOKABLE void moveToCursorScreen();
    Q_INVOKABLE void startPairing();
    Q_INVOKABLE void acceptSignInQuestion();
    Q_INVOKABLE void declineSignInQuestion();
    // Checks the held token again, and reloads the session list.
    Q_INVOKABLE void retryTokenCheck();
    // Checks the token of the link that could not be checked, again.
    Q_INVOKABLE void retryPairing();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void openWebDashboard();
    Q_INVOKABLE void closeWindow();

    // A card, "Launch HUD" or a newly created session.
    Q_INVOKABLE void startSession(const QVariantMap &record);
    Q_INVOKABLE void connectSession(const QVariant &meetingAudio);
    Q_INVOKABLE void backFromConnect();
    Q_INVOKABLE void backToMenu();
    Q_INVOKABLE void switchToLive();

    // The record used when a session has no full record of its own.
    static QVariantMap defaultRecord(const QString &id, const QString &mode);
    // The sign-in page address for one pairing, with its one-time state.
    static QUrl pairingAddress(const QUrl &signInPage, const QString &state);

signals:
    void changed();

private:
    enum class PairingFailure { None, Refused, Unreachable, Cancelled };

    struct PendingToken {
        DeepLinkPayload payload;
        QString email;
        HudServices::TokenCheck check;
    };

    void setScreen(const QString &screen);
    void applyWindowSize();
    void finishLoading();
    void handle(const DeepLinkPayload &payload);
    void receiveToken(const DeepLinkPayload &payload);
    void decideToken(const DeepLinkPayload &payload, HudServices::TokenCheck check, const QString &email);
    void setPairingFailure(PairingFailure failure);
    void acceptToken(const DeepLinkPayload &payload, const QString &email, HudServices::TokenCheck check);
    void openSessionFromLink(const DeepLinkPayload &payload, const QString &token);
    // `check`: Valid or Unanswered.
    void holdToken(const QString &token, const QString &email, HudServices::TokenCheck check);

    HudServices &m_services;
    bool m_loading = true;
    QString m_token;
    QString m_accountEmail;
    bool m_tokenUnchecked = false;
    bool m_tokenChecking = false;
    QString m_screen = QStringLiteral("session-select");
    QVariantMap m_session;
    QString m_mode = QStringLiteral("live");
    QVariant m_meetingAudio;
    bool m_collapsed = false;
    bool m_positionPanelShown = false;
    int m_refreshCounter = 0;
    bool m_pairingBusy = false;
    QTimer m_pairingCooldown;
    QSet<QString> m_pairingStates;
    std::optional<PendingToken> m_question;
    PairingFailure m_pairingFailure = PairingFailure::None;
    // The link whose token the service could not check, for Retry.
    std::optional<DeepLinkPayload> m_uncheckedLink;
    bool m_pairingChecking = false;
    // Raised whenever the held token changes hands (taken, signed out): an
    // answer that was asked for under an older one is out of date.
    quint64 m_tokenGeneration = 0;
    // Raised by every link that carries a token: only the latest is decided.
    quint64 m_linkGeneration = 0;
};

} // namespace lumivale
