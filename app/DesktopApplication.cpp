#include "app/DesktopApplication.h"

#include "client/ClientSingletons.h"
#include "client/QmlSingletonInstance.h"
#include "client/audio/MicrophoneCheck.h"
#include "client/audio/PlatformAudio.h"
#include "client/bridge/GlobalKeys.h"
#include "client/realtime/LiveSessionFactory.h"
#include "shell/DeepLinkInbox.h"
#include "shell/ShellFacilities.h"
#include "shell/ShellStartup.h"
#include "ui/app/ClientHudServices.h"
#include "ui/app/HudApp.h"
#include "ui/practice/ApiTranscriber.h"
#include "ui/practice/PracticeDevices.h"
#include "ui/practice/TextToSpeechVoice.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>

#include <array>
#include <cstdio>
#include <memory>
#include <utility>

Q_IMPORT_QML_PLUGIN(Lumivale_UiPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_ClientPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_RealtimePlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_SessionsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_PositionPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_AppPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_AnswerPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_LivePlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_PracticePlugin)

namespace lumivale {

namespace {

// The interface's top-level Quick window, once it exists.
QQuickWindow *hudWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window))
            return quick;
    }
    return nullptr;
}

// For end-to-end tests, which read the interface's state from standard
// output: each screen shown, each sign-in question asked, each failed
// pairing and the session the connect screen is for. A line is printed once
// the frame showing it is on the screen, so that a test may click what it
// names however slowly the program runs. Off unless LUMIVALE_TRACE_SCREENS is set.
void traceScreens(const HudApp &hud)
{
    // What each line reports, and what it reported last (empty: nothing to report).
    using Reading = QString (*)(const HudApp &);
    static const std::pair<const char *, Reading> traced[] = {
        { "Screen: ", [](const HudApp &app) { return app.view(); } },
        { "Sign-in question: ",
            [](const HudApp &app) { return app.signInQuestion() ? app.signInQuestionEmail() : QString(); } },
        { "Pairing failed: ", [](const HudApp &app) { return app.pairingError(); } },
        { "Connect screen for: ",
            [](const HudApp &app) {
                return app.view() == QLatin1String("connect")
                    ? app.session().value(QStringLiteral("company_name")).toString()
                    : QString();
            } },
    };
    auto last = std::make_shared<std::array<QString, std::size(traced)>>();
    auto unprinted = std::make_shared<QByteArrayList>();
    auto watchingFrames = std::make_shared<bool>(false);
    auto printUnprinted = [unprinted] {
        for (const QByteArray &line : std::exchange(*unprinted, {}))
            std::printf("%s\n", line.constData());
        std::fflush(stdout);
    };
    QObject::connect(&hud, &HudApp::changed, &hud, [&hud, last, unprinted, watchingFrames, printUnprinted] {
        for (std::size_t i = 0; i < std::size(traced); ++i) {
            const QString now = traced[i].second(hud);
            if (now != std::exchange((*last)[i], now) && !now.isEmpty())
                unprinted->append(QByteArray("[Lumivale Desktop] ") + traced[i].first + now.toUtf8());
        }
        if (unprinted->isEmpty())
            return;
        QQuickWindow *window = hudWindow();
        if (!window)
            return printUnprinted();
        if (!std::exchange(*watchingFrames, true))
            QObject::connect(window, &QQuickWindow::frameSwapped, window, printUnprinted);
        window->update();
    });
}

// The platform's recogniser, else the assistant service's transcription of the microphone.
std::function<std::unique_ptr<audio::SpeechRecognizer>()> practiceRecognizer(ApiClient &api)
{
    audio::AudioBackends platform = audio::platformAudioBackends();
    if (platform.makeRecognizer)
        return platform.makeRecognizer;
    return [&api, openMicrophone = platform.openMicrophone] {
        return std::make_unique<audio::ServiceSpeechRecognizer>(
            openMicrophone(), practice::apiTranscriber(api));
    };
}

// The HUD's flat panels need nothing that only OpenGL draws, and a Qt Quick
// window costs about half the memory with the software scene graph (40 MB
// against 88 MB through Mesa on machines without a GPU), and idles without
// Mesa's render threads. QT_QUICK_BACKEND still picks another one.
void useSoftwareSceneGraph()
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace

int runDesktopApplication(QGuiApplication &app, const std::function<void(CommandInvoker &)> &onInterfaceReady)
{
    useSoftwareSceneGraph();
    std::unique_ptr<ClientSingletons> client;
    std::unique_ptr<realtime::LiveSessionFactory> liveSessions;
    std::unique_ptr<practice::PracticeDevices> practiceDevices;
    std::unique_ptr<ClientHudServices> hudServices;
    std::unique_ptr<HudApp> hudApp;
    std::unique_ptr<GlobalKeys> globalKeys;
    // Qt 6.4 puts a QML module's files under "/<URI as path>/" in the resources.
    const QUrl interfaceUrl(QStringLiteral("qrc:/Lumivale/Ui/qml/Main.qml"));
    const int status = ShellStartup(app, interfaceUrl, [&](QQmlEngine &engine, const ShellFacilities &shell) {
        // The screens' modules are compiled into the program, under the
        // resource root.
        engine.addImportPath(QStringLiteral("qrc:/"));
        client = std::make_unique<ClientSingletons>(
            app.arguments(), shell.commands, shell.desktop, shell.settings);
        globalKeys = std::make_unique<GlobalKeys>(&shell.desktop, &shell.settings);
        GlobalKeys::setInstance(globalKeys.get());
        globalKeys->bindAll();
        liveSessions = std::make_unique<realtime::LiveSessionFactory>(*client);
        practiceDevices = std::make_unique<practice::PracticeDevices>(practice::PracticeDevices::Factories {
            [] { return std::make_unique<practice::TextToSpeechVoice>(); },
            practiceRecognizer(client->apiClient()),
            &audio::checkDefaultMicrophone,
        });
        QmlSingletonInstance<practice::PracticeDevices>::set(practiceDevices.get());
        hudServices = std::make_unique<ClientHudServices>(
            client->signedInToken(), client->apiClient(), client->windowManager());
        hudApp = std::make_unique<HudApp>(*hudServices);
        QmlSingletonInstance<HudApp>::set(hudApp.get());
        QObject::connect(&shell.deepLinks, &DeepLinkInbox::urlsReceived, hudApp.get(), &HudApp::receiveLinks);
        if (qEnvironmentVariableIsSet("LUMIVALE_TRACE_SCREENS"))
            traceScreens(*hudApp);
        if (onInterfaceReady)
            onInterfaceReady(shell.commands);
    }).run();
    QmlSingletonInstance<HudApp>::set(nullptr);
    QmlSingletonInstance<practice::PracticeDevices>::set(nullptr);
    GlobalKeys::setInstance(nullptr);
    return status;
}

} // namespace lumivale
