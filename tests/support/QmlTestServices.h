#pragma once

#include "client/QmlSingletonInstance.h"
#include "client/api/ApiClient.h"
#include "client/bridge/WindowManager.h"
#include "tests/support/ScreenServices.h"

#include <QObject>
#include <QQmlEngine>

#include <memory>

namespace lumivale {

// The client singletons that Qt Quick Tests of the screens need: the bridge
// over a scripted command table and a window of its own, and the HTTP
// client against a recording portal on loopback. Built once the engine
// exists (the application does not exist yet when the setup is made).
class QmlTestServices : public QObject {
    Q_OBJECT

public:
    ScreenServices &services() { return *m_services; }

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // Where the statically linked modules keep their QML files.
        engine->addImportPath(QStringLiteral("qrc:/"));
        if (!m_services) {
            m_services = std::make_unique<ScreenServices>();
            QmlSingletonInstance<ApiClient>::set(&m_services->api);
            QmlSingletonInstance<WindowManager>::set(&m_services->windowManager);
        }
    }
    void cleanupTestCase()
    {
        QmlSingletonInstance<ApiClient>::set(nullptr);
        QmlSingletonInstance<WindowManager>::set(nullptr);
        m_services.reset();
    }

private:
    std::unique_ptr<ScreenServices> m_services;
};

} // namespace lumivale
