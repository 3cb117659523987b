#include "app/DesktopApplication.h"

#include "client/ClientSingletons.h"
#include "client/QmlSingletonInstance.h"
#include "client/realtime/LiveSessionFactory.h"
#include "shell/DeepLinkInbox.h"
#include "shell/ShellFacilities.h"
#include "shell/ShellStartup.h"
#include "ui/app/ClientHudServices.h"
#include "ui/app/HudApp.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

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

namespace lumivale {

namespace {

// For end-to-end tests, which read the interface's state from standard
// output: each screen shown and each sign-in question asked. Off unless
// LUMIVALE_TRACE_SCREENS is set.
void traceScreens(const HudApp &hud)
{
    auto shown = std::make_shared<QString>();
    auto asked = std::make_shared<QString>();
    QObject::connect(&hud, &HudApp::changed, &hud, [&hud, shown, asked] {
        if (hud.view() != *shown) {
            *shown = hud.view();
            std::printf("[Lumivale Desktop] Screen: %s\n", qPrintable(*shown));
        }
        if (hud.signInQuestionEmail() != *asked) {
            *asked = hud.signInQuestionEmail();
            if (hud.signInQuestion())
                std::printf("[Lumivale Desktop] Sign-in question: %s\n", qPrintable(*asked));
        }
        std::fflush(stdout);
    });
}

} // namespace

int runDesktopApplication(QGuiApplication &app, const std::function<void(CommandInvoker &)> &onInterfaceReady)
{
    std::unique_ptr<ClientSingletons> client;
    std::unique_ptr<realtime::LiveSessionFactory> liveSessions;
    std::unique_ptr<ClientHudServices> hudServices;
    std::unique_ptr<HudApp> hudApp;
    const int status = ShellStartup(app, [&](QQmlEngine &engine, const ShellFacilities &shell) {
        // The screens' modules are compiled into the program, under the
        // resource root.
        engine.addImportPath(QStringLiteral("qrc:/"));
        client = std::make_unique<ClientSingletons>(
            app.arguments(), shell.commands, shell.desktop, shell.settings);
        liveSessions = std::make_unique<realtime::LiveSessionFactory>(*client);
        hudServices = std::make_unique<ClientHudServices>(
            client->tokenStorage(), client->apiClient(), client->windowManager());
        hudApp = std::make_unique<HudApp>(*hudServices);
        QmlSingletonInstance<HudApp>::set(hudApp.get());
        QObject::connect(&shell.deepLinks, &DeepLinkInbox::urlsReceived, hudApp.get(), &HudApp::receiveLinks);
        if (qEnvironmentVariableIsSet("LUMIVALE_TRACE_SCREENS"))
            traceScreens(*hudApp);
        if (onInterfaceReady)
            onInterfaceReady(shell.commands);
    }).run();
    QmlSingletonInstance<HudApp>::set(nullptr);
    return status;
}

} // namespace lumivale
