/*
 * Builds running sessions for QML from services fixed at construction. The constructor registers
 * the object as the QML singleton, the static create() hands that instance to the engine, and the
 * other create() turns QML's plain strings into session settings and starts the session.
 */
#include "client/realtime/LiveSessionFactory.h"

#include "client/ClientSingletons.h"
#include "client/QmlSingletonInstance.h"
#include "client/realtime/RealAudioSession.h"

#include <QJSEngine>

namespace lumivale::realtime {

LiveSessionFactory::LiveSessionFactory(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    QmlSingletonInstance<LiveSessionFactory>::set(this);
}

// The screen capture callback holds the window manager by reference, so that object must outlive
// this factory and its sessions.
LiveSessionFactory::LiveSessionFactory(ClientSingletons &client, QObject *parent)
    : LiveSessionFactory(Services { client.localStorage(),
                             [&windows = client.windowManager()] { return windows.screenshot(); },
                             &audio::platformAudioBackends, client.addresses().wsUrl.toString() },
        parent)
{
}

// Unregistering keeps create() from handing QML a pointer to a destroyed factory.
LiveSessionFactory::~LiveSessionFactory()
{
    QmlSingletonInstance<LiveSessionFactory>::set(nullptr);
}

LiveSessionFactory *LiveSessionFactory::create(QQmlEngine *, QJSEngine *)
{
    return QmlSingletonInstance<LiveSessionFactory>::get();
}

RealAudioSession *LiveSessionFactory::create(const QString &token, const QString &sessionId,
    const QString &language, const QString &meetingOutput, QObject *owner)
{
    RealAudioSession::Settings settings;
    settings.token = token;
    // An empty language keeps the default that Settings starts with.
    if (!language.isEmpty())
        settings.selectedLanguage = language;
    settings.wsUrl = m_services.wsUrl;
    if (!sessionId.isEmpty())
        settings.sessionId = sessionId;
    settings.initialSharedOutput = meetingOutput;
    auto *session = new RealAudioSession(
        std::move(settings), { m_services.storage, m_services.captureScreen, m_services.audio() }, owner);
    // Returned to QML, it would otherwise belong to the script engine; its
    // owner item decides when it ends.
    QJSEngine::setObjectOwnership(session, QJSEngine::CppOwnership);
    // Started only after ownership is settled, so QML receives a session already running.
    session->start();
    return session;
}

} // namespace lumivale::realtime
