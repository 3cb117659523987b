/*
 * Runs the Qt Quick tests of HudApp against fake services, so the QML side can play both the user
 * and the outside world. HudAppQmlSetup builds one HudApp on the driver's services when the first
 * engine appears and registers it as the QML singleton. Each engine then gets the driver as a
 * context property, through which a test injects links and check answers and reads back what
 * HudApp asked for.
 */
#include "tests/support/QmlTestServices.h"
#include "tests/ui/FakeHudServices.h"
#include "ui/app/HudApp.h"

#include <QQmlContext>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Lumivale_ClientPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_SessionsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_PositionPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_AppPlugin)

using namespace lumivale;

// What the QML test may do to the services behind HudApp.
class HudTestDriver : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString storedToken READ storedToken)
    Q_PROPERTY(int openedPages READ openedPages)
    // The size HudApp asked the window for last.
    Q_PROPERTY(QSize lastWindowSize READ lastWindowSize)

public:
    FakeHudServices services;

    // None of these properties has a notify signal, so QML must read them again after an action; a
    // binding would keep its first value.
    QString storedToken() const { return services.storedToken; }
    int openedPages() const { return int(services.opened.size()); }
    // Before any request the index is -1, and value() then returns an invalid QSize rather than
    // asserting.
    QSize lastWindowSize() const { return services.sizes.value(services.sizes.size() - 1); }

    Q_INVOKABLE void receiveLink(const QString &url)
    {
        QmlSingletonInstance<HudApp>::get()->receiveLinks({ url });
    }
    Q_INVOKABLE void answerCheck(bool valid, const QString &email)
    {
        services.answerCheck(
            valid ? HudServices::TokenCheck::Valid : HudServices::TokenCheck::Rejected, email);
    }
    Q_INVOKABLE void answerCheckUnanswered() { services.answerCheck(HudServices::TokenCheck::Unanswered); }
    Q_INVOKABLE int openChecks() const { return int(services.checks.size()); }
};

class HudAppQmlSetup : public QmlTestServices {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestServices::qmlEngineAvailable(engine);
        // A later engine reuses the same HudApp and fakes, so state left by one QML test file is
        // still there for the next.
        if (!m_hud) {
            m_hud = std::make_unique<HudApp>(m_driver.services);
            QmlSingletonInstance<HudApp>::set(m_hud.get());
        }
        engine->rootContext()->setContextProperty(QStringLiteral("driver"), &m_driver);
    }
    void cleanupTestCase()
    {
        // The singleton pointer is cleared while m_hud still exists, so it never dangles.
        QmlSingletonInstance<HudApp>::set(nullptr);
        QmlTestServices::cleanupTestCase();
    }

private:
    // Declared before m_hud so that it is destroyed after it: HudApp is built on the services
    // inside.
    HudTestDriver m_driver;
    std::unique_ptr<HudApp> m_hud;
};

QUICK_TEST_MAIN_WITH_SETUP(hudapp, HudAppQmlSetup)
#include "tst_hudapp_qml.moc"
