#pragma once

#include "client/QmlSingletonInstance.h"
#include "client/bridge/MicrophoneProbe.h"
#include "client/bridge/WindowManager.h"
#include "overlay/platform/fake/FakeKeyboardFocus.h"
#include "shell/ShellDesktopFacilities.h"
#include "shell/UrlOpener.h"
#include "shell/WindowFacility.h"
#include "tests/support/ScriptedCommands.h"

#include <QObject>
#include <QQmlEngine>
#include <QWindow>

#include <memory>

namespace lumivale {

// The client singletons that Qt Quick Tests of the screens need, over a
// scripted command table and a window of their own. Built once the engine
// exists (the application does not exist yet when the setup is made).
class QmlTestServices : public QObject {
    Q_OBJECT

public:
    struct Services {
        class SilentMicrophone : public MicrophoneProbe {
        public:
            MicrophoneCheck check() override { return MicrophoneCheck::Available; }
        };
        ScriptedCommands commands;
        QWindow window;
        FakeKeyboardFocus keyboard;
        WindowFacility facility { &window, keyboard };
        UrlOpener urlOpener;
        ShellDesktopFacilities desktop { facility, urlOpener };
        SilentMicrophone microphone;
        WindowManager windowManager { commands, desktop, microphone };
    };

    static inline Services *current = nullptr;

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        if (!m_services) {
            m_services = std::make_unique<Services>();
            current = m_services.get();
            QmlSingletonInstance<WindowManager>::set(&m_services->windowManager);
        }
    }
    void cleanupTestCase()
    {
        QmlSingletonInstance<WindowManager>::set(nullptr);
        current = nullptr;
        m_services.reset();
    }

private:
    std::unique_ptr<Services> m_services;
};

} // namespace lumivale
