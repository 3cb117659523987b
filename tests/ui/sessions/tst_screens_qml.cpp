/*
 * Runs the QML screen tests with the services behind the screens faked, and gives the QML side one
 * object, script, to steer those fakes. A test stores answers, command replies and microphone
 * results, acts on the screen, then reads back the requests and commands it caused. The script
 * works on the setup's services by reference, so what one test leaves there stays until reset() is
 * called.
 */
#include "tests/support/QmlTestServices.h"

#include <QJSValue>
#include <QJsonValue>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

// Static QML plugins have to be named in the binary, or the linker may drop them and the QML
// imports fail at run time.
Q_IMPORT_QML_PLUGIN(Lumivale_ClientPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_SessionsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_PositionPlugin)

using namespace lumivale;

// What a screen test scripts: the portal's answers by path, the shell's
// commands, the microphone; and where screenshots go when asked for.
class ScreenScript : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString screenshotDir READ screenshotDir CONSTANT)
public:
    explicit ScreenScript(ScreenServices &services)
        : m_services(services)
    {
        // m_answers is looked up at each request, so an answer set later counts from the next
        // request on; a target without an entry gets an empty JSON object with status 200.
        m_services.portal.respondWith([this](const RecordingHttpServer::Request &request) {
            const QVariantMap answer = m_answers.value(QString::fromLatin1(request.target)).toMap();
            if (answer.isEmpty())
                return RecordingHttpServer::Response { 200, "{}" };
            return RecordingHttpServer::Response { answer.value("status").toInt(),
                answer.value("body").toString().toUtf8() };
        });
    }

    QString screenshotDir() const { return qEnvironmentVariable("LUMIVALE_SCREENSHOT_DIR"); }

    Q_INVOKABLE void answer(const QString &target, int status, const QString &body)
    {
        // Keyed by target alone, whatever the method; a second answer for the same target replaces
        // the first.
        m_answers.insert(target, QVariantMap { { "status", status }, { "body", body } });
    }
    Q_INVOKABLE int requests(const QString &method, const QString &target) const
    {
        return m_services.requestsTo(method.toLatin1(), target.toLatin1());
    }
    Q_INVOKABLE QString lastBody(const QString &method, const QString &target) const
    {
        // Later matches overwrite earlier ones; stays empty when no request matched.
        QString body;
        for (const RecordingHttpServer::Request &request : m_services.portal.requests()) {
            if (request.method == method.toLatin1() && request.target == target.toLatin1())
                body = QString::fromUtf8(request.body);
        }
        return body;
    }
    Q_INVOKABLE void reply(const QString &command, const QJSValue &value)
    {
        m_services.commands.replies.insert(command, CommandReply(QJsonValue::fromVariant(value.toVariant())));
    }
    Q_INVOKABLE QStringList commands() const { return commandNames(m_services.commands); }
    Q_INVOKABLE void reset()
    {
        m_answers.clear();
        m_services.commands.replies.clear();
        m_services.commands.calls.clear();
        m_services.portal.clear();
        m_services.microphone.answer = MicrophoneCheck::Available;
        // A check still hanging has to end here, or it would run on into the next test.
        releaseMicrophone();
    }
    // Its check waits, as on a sound server that does not answer, until released.
    Q_INVOKABLE void hangMicrophone() { m_services.microphone.hang(); }
    Q_INVOKABLE void releaseMicrophone()
    {
        m_services.microphone.release();
        QTRY_VERIFY(m_services.microphone.idle());
    }
    // "ready", "denied", "no_device" or "busy"
    Q_INVOKABLE void microphone(const QString &check)
    {
        static const QHash<QString, MicrophoneCheck> checks { { "ready", MicrophoneCheck::Available },
            { "denied", MicrophoneCheck::Denied }, { "no_device", MicrophoneCheck::NoDevice },
            { "busy", MicrophoneCheck::Busy } };
        // A word outside the table gives a default-constructed MicrophoneCheck, not an error.
        m_services.microphone.answer = checks.value(check);
    }

private:
    ScreenServices &m_services;
    QVariantMap m_answers;
};

class ScreenTestSetup : public QmlTestServices {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // The base goes first, as services() is asked for right after it. A further engine gets
        // the same script, with its answers kept.
        QmlTestServices::qmlEngineAvailable(engine);
        if (!m_script)
            m_script = std::make_unique<ScreenScript>(services());
        engine->rootContext()->setContextProperty(QStringLiteral("script"), m_script.get());
    }
    void cleanupTestCase()
    {
        // The script refers to the services, so it goes before the base cleans up.
        m_script.reset();
        QmlTestServices::cleanupTestCase();
    }

private:
    std::unique_ptr<ScreenScript> m_script;
};

QUICK_TEST_MAIN_WITH_SETUP(screens, ScreenTestSetup)
#include "tst_screens_qml.moc"
