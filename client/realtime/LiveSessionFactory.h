#pragma once

#include "client/audio/PlatformAudio.h"
#include "client/realtime/RealAudioSession.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace lumivale {
class ClientSingletons;
}

namespace lumivale::realtime {

// How the live HUD gets its engine: the application builds this once from
// its client singletons (local storage, screen capture, socket address) and
// the platform's audio devices, and QML asks it for one running
// RealAudioSession per live HUD, owned by the item that asked, so the engine
// ends with the HUD. While it exists it is the LiveSessionFactory singleton.
class LiveSessionFactory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    struct Services {
        LocalStorage &storage;
        ScreenGrab captureScreen;
        // Asked once per session, so each session opens its own devices.
        std::function<audio::AudioBackends()> audio;
        QString wsUrl;
    };

    explicit LiveSessionFactory(Services services, QObject *parent = nullptr);
    // The application's factory: the services' storage, the shell's screen
    // capture, the configured socket address, the platform's audio devices.
    explicit LiveSessionFactory(ClientSingletons &client, QObject *parent = nullptr);
    ~LiveSessionFactory() override;

    static LiveSessionFactory *create(QQmlEngine *, QJSEngine *);

    // A started engine: its socket opening, its microphone starting, the
    // meeting audio (an output device id, or empty for none) attached. An
    // empty session id opens the socket without one. The owner deletes it,
    // which ends the socket and every capture.
    Q_INVOKABLE lumivale::realtime::RealAudioSession *create(const QString &token, const QString &sessionId,
        const QString &language, const QString &meetingOutput, QObject *owner);

private:
    Services m_services;
};

} // namespace lumivale::realtime
