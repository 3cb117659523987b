/*
 * Stands in for the HUD's services with plain members that a test reads and sets. Token loading
 * answers at once from storedToken, while checks and fetches queue their callbacks until
 * answerCheck() or answerFetch() takes the oldest. Window and URL calls leave a count or a list
 * entry and have no effect on a real window or browser.
 */
#pragma once

#include "ui/app/HudServices.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QStringList>

namespace lumivale {

// HudServices that record every call and hold each check and fetch until
// the test answers it, so that the order of answers is the test's choice.
class FakeHudServices : public HudServices {
public:
    QString storedToken;
    QList<QPair<QString, TokenChecked>> checks;
    QList<std::tuple<QString, QString, SessionFetched>> fetches;
    QList<QSize> sizes;
    QStringList opened;
    int forwardCalls = 0;
    int cursorMoves = 0;
    int closes = 0;
    std::optional<QString> forwardFailure;

    void loadToken(TokenLoaded done) override { done(storedToken); }
    void saveToken(const QString &token) override { storedToken = token; }
    void clearToken() override { storedToken.clear(); }
    void checkToken(const QString &token, QObject *context, TokenChecked done) override
    {
        // The entry stays queued even when its context dies; answering it then removes it without
        // calling back.
        checks.append({ token, whileAlive(context, std::move(done)) });
    }
    void fetchSession(
        const QString &sessionId, const QString &token, QObject *context, SessionFetched done) override
    {
        fetches.append({ sessionId, token, whileAlive(context, std::move(done)) });
    }
    QUrl signInPage() const override
    {
        return QUrl(QStringLiteral("http://127.0.0.1:8787/auth/desktop-auth"));
    }
    QUrl dashboardPage() const override { return QUrl(QStringLiteral("http://127.0.0.1:8787/dashboard")); }
    void openSignInPage(const QUrl &url) override { opened.append(url.toString()); }
    void openExternalUrl(const QUrl &url) override { opened.append(url.toString()); }
    void enforceInvisibility() override { }
    void resizeWindow(int width, int height) override { sizes.append(QSize(width, height)); }
    void moveToCursorScreen() override { ++cursorMoves; }
    std::optional<QString> bringWindowForward() override
    {
        ++forwardCalls;
        return forwardFailure;
    }
    void closeWindow() override { ++closes; }

    // Answers the oldest open check.
    void answerCheck(TokenCheck check, const QString &email = {})
    {
        // Needs an open check. The entry leaves the list before its callback runs, so a callback
        // that starts another check appends to a consistent list.
        const auto [token, done] = checks.takeFirst();
        done(check, email);
    }
    void answerFetch(const std::optional<QVariantMap> &record)
    {
        auto [id, token, done] = fetches.takeFirst();
        done(record);
    }

private:
    template <typename Done> static Done whileAlive(QObject *context, Done done)
    {
        // The guarded pointer turns null when the context is destroyed, which silences the
        // callback. A context that is null from the start silences it too.
        return [context = QPointer<QObject>(context), done = std::move(done)](const auto &...answer) {
            if (context)
                done(answer...);
        };
    }
};

} // namespace lumivale
