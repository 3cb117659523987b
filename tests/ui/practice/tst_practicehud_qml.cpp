// The practice screen in a window over a scripted assistant service, a
// fake voice and recogniser, and a scripted shell.

#include "client/QmlSingletonInstance.h"
#include "client/api/ApiClient.h"
#include "tests/support/FakeAudio.h"
#include "tests/support/QmlTestServices.h"
#include "tests/support/RecordedApiClient.h"
#include "tests/ui/practice/PracticeFixture.h"
#include "ui/practice/PracticeDevices.h"

#include <QJSValue>
#include <QJsonDocument>
#include <QQmlContext>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

// These plugins are linked in statically, so each must be named here for its QML module to be
// registered when the tests import it.
Q_IMPORT_QML_PLUGIN(Lumivale_ClientPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_AnswerPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_SessionsPlugin)
Q_IMPORT_QML_PLUGIN(Lumivale_PracticePlugin)

using namespace lumivale;

// What the screen's tests script and read: the service's answers by path
// ending, the requests that reached it, the shell commands, the recogniser.
class PracticeScript : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString screenshotDir READ screenshotDir CONSTANT)
public:
    // Both references must outlive this object. The handler captures this and looks the answers up
    // at each request, so a test can change an answer between two requests.
    PracticeScript(RecordingHttpServer &service, ScreenServices &services)
        : m_service(service)
        , m_services(services)
    {
        m_service.respondWith([this](const RecordingHttpServer::Request &request) {
            // The map is walked in key order and the first matching ending wins. If one ending is
            // the tail of another, the one that sorts first is used, whichever was added first.
            for (auto answer = m_answers.cbegin(); answer != m_answers.cend(); ++answer)
                if (request.target.endsWith(answer.key().toLatin1()))
                    return answer.value();
            // An unscripted path gets an empty success, not an error, so a test that needs a
            // failure has to script it.
            return RecordingHttpServer::Response { 200, "{}" };
        });
    }
    QString screenshotDir() const { return qEnvironmentVariable("LUMIVALE_SCREENSHOT_DIR"); }

    // A string body is sent as it stands, which lets a test send something that is not JSON. Any
    // other value is turned into compact JSON.
    Q_INVOKABLE void answer(const QString &pathEnd, int status, const QJSValue &body)
    {
        m_answers[pathEnd] = { status,
            body.isString() ? body.toString().toUtf8()
                            : QJsonDocument::fromVariant(body.toVariant()).toJson(QJsonDocument::Compact) };
    }
    // One script serves the whole run, so answers, requests and commands left by one test would
    // show up in the next. The voice and recogniser pointers are kept, as the devices may still be
    // using those objects.
    Q_INVOKABLE void reset()
    {
        m_answers.clear();
        m_service.clear();
        m_services.commands.calls.clear();
        microphone = MicrophoneCheck::Available;
    }
    // The bodies of the requests that reached the service at this path ending.
    Q_INVOKABLE QVariantList bodies(const QString &pathEnd) const
    {
        // A body that is not JSON still takes its place in the list, as an invalid value, so the
        // length is the number of matching requests.
        QVariantList found;
        for (const RecordingHttpServer::Request &request : m_service.requests())
            if (request.target.endsWith(pathEnd.toLatin1()))
                found.append(QJsonDocument::fromJson(request.body).toVariant());
        return found;
    }
    Q_INVOKABLE QVariantList commands(const QString &name) const
    {
        return m_services.commands.argumentsOf(name);
    }
    Q_INVOKABLE void hear(const QString &text)
    {
        // There is no recogniser until the devices' factory has made one, and the pointer turns
        // null when it is destroyed. In both cases the words are dropped.
        if (recognizer)
            recognizer->hear({ { text, false } });
    }
    Q_INVOKABLE QStringList said() const { return voice ? voice->said : QStringList(); }
    // Ends the reading as if the text had run out: the voice reports silence, but its count of
    // stops does not go up.
    Q_INVOKABLE void finishSpeaking()
    {
        if (voice)
            voice->finish();
    }

    // "ready", "denied", "no_device" or "busy": what the next recogniser's microphone does.
    Q_INVOKABLE void setMicrophone(const QString &check)
    {
        // The names are the ones the QML tests pass in. A name that is not in the table gives the
        // enum's zero value, not an error.
        static const QHash<QString, MicrophoneCheck> checks { { "ready", MicrophoneCheck::Available },
            { "denied", MicrophoneCheck::Denied }, { "no_device", MicrophoneCheck::NoDevice },
            { "busy", MicrophoneCheck::Busy } };
        microphone = checks.value(check);
    }

    // The factories in PracticeHudSetup set these two and then hand the objects over. They are
    // guarded pointers because this object does not own what they point to.
    QPointer<FakeRecognizer> recognizer;
    QPointer<FakeVoice> voice;
    MicrophoneCheck microphone = MicrophoneCheck::Available;

private:
    RecordingHttpServer &m_service;
    ScreenServices &m_services;
    QMap<QString, RecordingHttpServer::Response> m_answers;
};

// Puts the scripted service and the fake devices behind the singletons the screen uses. They are
// made once, with the first engine, and kept until cleanupTestCase().
class PracticeHudSetup : public QmlTestServices {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        QmlTestServices::qmlEngineAvailable(engine);
        if (!m_devices) {
            m_client = std::make_unique<RecordedApiClient>();
            QmlSingletonInstance<ApiClient>::set(&m_client->api);
            m_script = std::make_unique<PracticeScript>(m_client->server, services());
            m_devices = std::make_unique<practice::PracticeDevices>(
                practice::PracticeDevices::Factories { [this] {
                                                          // The plain pointer is taken before the return,
                                                          // since ownership then moves to whoever called the
                                                          // factory.
                                                          auto voice = std::make_unique<FakeVoice>();
                                                          m_script->voice = voice.get();
                                                          return voice;
                                                      },
                    [this] {
                        auto recognizer = std::make_unique<FakeRecognizer>();
                        // Decided while the recogniser is being made, so setMicrophone() has to be
                        // called before that. A later change does not alter the start error of one
                        // that exists.
                        recognizer->startError = m_script->microphone == MicrophoneCheck::Available
                            ? QString()
                            : QStringLiteral("the sound server refused the stream");
                        m_script->recognizer = recognizer.get();
                        return recognizer;
                    },
                    [this] { return m_script->microphone; } });
            QmlSingletonInstance<practice::PracticeDevices>::set(m_devices.get());
        }
        // Outside the block above because a root context belongs to one engine: a further engine
        // needs the property too, while the script itself is shared.
        engine->rootContext()->setContextProperty(QStringLiteral("script"), m_script.get());
    }
    void cleanupTestCase()
    {
        // The singletons let go first, so nothing can reach the objects through them while they
        // are destroyed. Then the devices go before the script their factories use, and the script
        // before the client whose server it refers to.
        QmlSingletonInstance<practice::PracticeDevices>::set(nullptr);
        QmlSingletonInstance<ApiClient>::set(nullptr);
        m_devices.reset();
        m_script.reset();
        m_client.reset();
        QmlTestServices::cleanupTestCase();
    }

private:
    std::unique_ptr<RecordedApiClient> m_client;
    std::unique_ptr<PracticeScript> m_script;
    std::unique_ptr<practice::PracticeDevices> m_devices;
};

QUICK_TEST_MAIN_WITH_SETUP(practicehud, PracticeHudSetup)
#include "tst_practicehud_qml.moc"
