#include "shell/ShellStartup.h"

#include "core/AppConfig.h"
#include "core/HudActions.h"
#include "core/JsonFileStore.h"
#include "overlay/Overlay.h"
#include "services/OsSystemCommands.h"
#include "shell/CommandDispatcher.h"
#include "shell/DeepLinkInbox.h"
#include "shell/ShellDesktopFacilities.h"
#include "shell/SingleInstance.h"
#include "shell/UrlOpener.h"
#include "shell/WindowActions.h"
#include "shell/WindowFacility.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlError>
#include <QQuickView>
#include <QRect>
#include <QScreen>
#include <QSurfaceFormat>

#include <cstdio>
#include <cstring>
#include <optional>

namespace lumivale {

namespace {

QString describe(const QList<QQmlError> &errors)
{
    QStringList lines;
    for (const QQmlError &error : errors)
        lines.append(error.toString());
    return lines.join(QStringLiteral("; "));
}

// Who the program is to the desktop: the name the window manager groups its
// windows by, the desktop entry it belongs to, and its icon.
void setApplicationIdentity(QGuiApplication &app)
{
    app.setOrganizationName(QStringLiteral("Lumivale"));
    app.setOrganizationDomain(QStringLiteral("lumivale.com"));
    app.setApplicationName(AppConfig::packageName);
    // No display name: X11 window titles would gain " — <display name>",
    // and the HUD's title is fixed.
    app.setApplicationVersion(AppConfig::version);
    app.setDesktopFileName(AppConfig::packageName);
    // The sizes a window manager draws a window's icon at; the desktop's
    // launchers take the large ones from the installed icon theme. The icon's
    // images stay in memory for as long as the program runs.
    QIcon icon;
    for (const int size : { 32, 64 })
        icon.addFile(QStringLiteral(":/hicolor/%1x%1/apps/lumivale-desktop.png").arg(size));
    app.setWindowIcon(icon);
}

// Frameless, transparent, always on top, 440 x 600 centred on the primary display.
void configureMainWindow(QQuickView &window)
{
    window.setObjectName(AppConfig::windowLabel);
    window.setTitle(AppConfig::windowTitle);
    window.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QSurfaceFormat format = window.format();
    format.setAlphaBufferSize(8);
    window.setFormat(format);
    window.setColor(Qt::transparent);
    window.setResizeMode(QQuickView::SizeRootObjectToView);
    QRect frame(QPoint(), AppConfig::windowSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->geometry().center());
    window.setGeometry(frame);
}

// The NAME of "--action NAME" or "--action=NAME"; an empty name when it is missing.
std::optional<QString> actionArgument(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--action"))
            return i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (argument.startsWith(QLatin1String("--action=")))
            return argument.mid(int(std::strlen("--action=")));
    }
    return std::nullopt;
}

// `lumivale-desktop --action NAME`: the running instance performs it; this
// process only carries it there. The exit status tells a desktop's key
// binding whether it worked.
int handActionOver(SingleInstance &instance, const QString &action)
{
    if (!hudactions::find(action)) {
        std::fprintf(stderr, "lumivale-desktop: unknown action \"%s\"; the actions are: %s\n",
            qPrintable(action), qPrintable(hudactions::namesList()));
        return 2;
    }
    if (!instance.handActionToRunningInstance(action)) {
        std::fprintf(stderr,
            "lumivale-desktop: Lumivale Desktop is not running, so nothing can take the action \"%s\"; "
            "start it first\n",
            qPrintable(action));
        return 1;
    }
    return 0;
}

} // namespace

ShellStartup::ShellStartup(QGuiApplication &app, QUrl interfaceUrl, InterfaceSetup interfaceSetup)
    : m_app(app)
    , m_interfaceUrl(std::move(interfaceUrl))
    , m_interfaceSetup(std::move(interfaceSetup))
{
}

int ShellStartup::run()
{
    setApplicationIdentity(m_app);
    const QStringList links = DeepLinkInbox::linksIn(m_app.arguments().mid(1));
    SingleInstance instance;
    if (const std::optional<QString> action = actionArgument(m_app.arguments()))
        return handActionOver(instance, *action);
    if (instance.handOverToRunningInstance(links))
        return 0;
    if (!instance.listen()) {
        // A start that lost the race for the socket hands over to the winner.
        if (instance.handOverToRunningInstance(links))
            return 0;
        std::fprintf(stderr, "[Lumivale] Deep links cannot reach this instance: %s\n",
            qPrintable(instance.listenError()));
    }

    // Facilities: deep links, key-value store, open URL.
    DeepLinkInbox deepLinks;
    deepLinks.watchUrlOpenEvents(&m_app);
    QObject::connect(
        &instance, &SingleInstance::linksHandedOver, &deepLinks, [&deepLinks](const QStringList &handedOver) {
            deepLinks.deliver(DeepLinkInbox::linksIn(handedOver));
        });
    JsonFileStore settings(userDataDir() + QLatin1Char('/') + AppConfig::settingsFileName);
    if (!settings.loadError().isEmpty())
        std::fprintf(
            stderr, "[Lumivale] Settings store starts empty: %s\n", qPrintable(settings.loadError()));
    UrlOpener urlOpener;

    // Managed state, shared by the commands and the background polls.
    ClickThroughManager clickThrough;
    ScreenStateManager screenState;

    // The window "main" and the commands over it.
    OsSystemCommands systemCommands;
    QQuickView window;
    configureMainWindow(window);
    const OverlayPlatform overlayPlatform = createOverlayPlatform(&window);
    window.show();
    OverlayController overlay(*overlayPlatform.window, *overlayPlatform.panel, screenState, clickThrough);
    CommandDispatcher dispatcher(overlay, systemCommands);
    WindowFacility windowFacility(&window, *overlayPlatform.keyboard, overlayPlatform.shape.get());
    // Released (every key ungrabbed) when run() returns.
    const std::unique_ptr<GlobalShortcuts> shortcuts = createGlobalShortcuts();
    ShellDesktopFacilities desktopFacilities(windowFacility, urlOpener, shortcuts.get());
    QObject::connect(
        &instance, &SingleInstance::actionHandedOver, &window, [&desktopFacilities](const QString &action) {
            // Only names of the table: the socket is the user's, but not every writer is ours.
            if (!hudactions::find(action))
                return;
            std::printf("[Lumivale] Action received: %s\n", qPrintable(action));
            std::fflush(stdout);
            desktopFacilities.perform(action);
        });
    desktopFacilities.watchActions(&window,
        [&](const QString &action) { performWindowAction(action, window, overlay, windowFacility); });

    // The setup hook, before the loop handles any other event.
    overlay.runSetupHook();

    if (m_interfaceSetup)
        m_interfaceSetup(
            *window.engine(), ShellFacilities { dispatcher, desktopFacilities, deepLinks, settings });
    window.setSource(m_interfaceUrl);
    if (window.status() == QQuickView::Error) {
        std::fprintf(stderr, "error while running Lumivale desktop application: %s\n",
            qPrintable(describe(window.errors())));
        return 1;
    }
    deepLinks.deliver(links);
    const int status = m_app.exec();
    // The interface goes first: what it asks of the window while it is torn
    // down (click-through off, the whole window drawn) still reaches the
    // platform objects, which are gone once this function returns.
    window.setSource(QUrl());
    return status;
}

} // namespace lumivale
