// Draws the HudApp screens in each state against fake services and writes
// one PNG per state into the folder given as the first argument.
#include "tests/support/QmlTestServices.h"
#include "tests/ui/FakeHudServices.h"
#include "ui/app/HudApp.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

// Statically linked QML plugins have to be imported by name, or the engine cannot find their
// modules.
Q_IMPORT_QML_PLUGIN(Lumivale_ClientPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_SessionsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_PositionPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_AppPlugin)

using namespace lumivale;

namespace {

// Runs the event loop for 250 ms so that the scene can catch up with the last change, then grabs
// the window. The path goes to stdout on success, an error to stderr on failure.
bool save(QQuickView &view, const QDir &folder, const QString &name)
{
    QTest::qWait(250);
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    if (!view.grabWindow().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Gives the item's centre in scene coordinates, as the mouse helpers need it. The name must belong
// to an item in the loaded scene, since the result of the search is used directly.
QPoint centreOf(QQuickView &view, const char *objectName)
{
    const auto *item = view.rootObject()->findChild<QQuickItem *>(QLatin1String(objectName));
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: hud_screenshots <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QmlTestServices services;
    // Declared before the HudApp that uses it, and the view after both, so destruction runs view,
    // HudApp, services.
    FakeHudServices hudServices;
    HudApp hud(hudServices);
    QmlSingletonInstance<HudApp>::set(&hud);

    QQuickView view;
    services.qmlEngineAvailable(view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(HudApp::width, HudApp::height);
    // Set before the view loads, so that a token load from there on gets "stored".
    hudServices.storedToken = QStringLiteral("stored");
    view.setSource(QUrl(QStringLiteral("qrc:/Lumivale/App/HudAppView.qml")));
    if (view.status() != QQuickView::Ready)
        return 1;
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;

    // After a failed save, ok skips the remaining pictures while the steps still run, and the
    // program ends with 1.
    bool ok = save(view, folder, QStringLiteral("loading"));
    hudServices.answerCheck(HudServices::TokenCheck::Rejected);
    ok = ok && save(view, folder, QStringLiteral("sign-in"));

    QTest::mouseMove(&view, centreOf(view, "closeButton"));
    ok = ok && save(view, folder, QStringLiteral("tooltip"));
    // Moves the pointer off the button, so that its tooltip stays out of the later pictures.
    QTest::mouseMove(&view, QPoint(10, 300));

    QTest::mouseClick(&view, Qt::LeftButton, {}, centreOf(view, "pairButton"));
    ok = ok && save(view, folder, QStringLiteral("sign-in-pairing"));

    QTest::qWait(HudApp::pairingCooldownMs);
    // answerCheck() takes the oldest open check, so each link must have opened one by the time
    // receiveLinks() returns.
    hud.receiveLinks({ QStringLiteral("lumivale://?token=forged") });
    hudServices.answerCheck(HudServices::TokenCheck::Rejected);
    ok = ok && save(view, folder, QStringLiteral("sign-in-pairing-refused"));
    hud.receiveLinks({ QStringLiteral("lumivale://?token=foreign") });
    hudServices.answerCheck(HudServices::TokenCheck::Unanswered);
    ok = ok && save(view, folder, QStringLiteral("sign-in-pairing-unchecked"));

    // The same link as before, now answered as valid, leads to the sign-in question instead of the
    // unchecked notice.
    hud.receiveLinks({ QStringLiteral("lumivale://?token=foreign") });
    hudServices.answerCheck(HudServices::TokenCheck::Valid, QStringLiteral("eve@example.com"));
    ok = ok && save(view, folder, QStringLiteral("sign-in-question"));
    hud.acceptSignInQuestion();
    ok = ok && save(view, folder, QStringLiteral("signed-in-header"));

    hud.retryTokenCheck();
    hudServices.answerCheck(HudServices::TokenCheck::Unanswered);
    ok = ok && save(view, folder, QStringLiteral("list-sign-in-unchecked"));
    // A second retry ends in a valid check, so the menu is not drawn in the unchecked state.
    hud.retryTokenCheck();
    hudServices.answerCheck(HudServices::TokenCheck::Valid, QStringLiteral("eve@example.com"));

    QTest::mouseClick(&view, Qt::LeftButton, {}, centreOf(view, "moreButton"));
    ok = ok && save(view, folder, QStringLiteral("header-menu"));
    // The second click closes the menu again before the collapsed picture.
    QTest::mouseClick(&view, Qt::LeftButton, {}, centreOf(view, "moreButton"));

    hud.setCollapsed(true);
    // The fake services just record resize requests, so the view has to be resized here.
    view.resize(HudApp::width, HudApp::collapsedHeight);
    ok = ok && save(view, folder, QStringLiteral("collapsed"));
    // Cleared while hud still exists, so the singleton does not keep a pointer to a destroyed
    // object.
    QmlSingletonInstance<HudApp>::set(nullptr);
    return ok ? 0 : 1;
}
