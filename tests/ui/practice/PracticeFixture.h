#pragma once

#include "client/api/ApiClient.h"
#include "tests/support/FakeAudio.h"
#include "tests/support/RecordingHttpServer.h"
#include "ui/practice/PracticeDevices.h"
#include "ui/practice/PracticeSession.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

// A voice that records what it was asked to read.
class FakeVoice : public lumivale::practice::QuestionVoice {
    Q_OBJECT
public:
    void say(const QString &text) override
    {
        said.append(text);
        emit speakingChanged(true);
    }
    void stop() override
    {
        ++stops;
        emit speakingChanged(false);
    }
    void finish() { emit speakingChanged(false); }

    QStringList said;
    int stops = 0;
};

// A practice session against an assistant service on loopback that answers
// what the test scripts (per path ending), with a fake voice and recogniser.
// Status 0 in a script: the service cannot be reached.
class PracticeFixture {
public:
    using Answers = QMap<QByteArray, RecordingHttpServer::Response>;

    explicit PracticeFixture(Answers answers, bool withRecognizer = true)
        : m_answers(std::move(answers))
        , m_devices({ [this] {
                         auto voice = std::make_unique<FakeVoice>();
                         m_voice = voice.get();
                         return voice;
                     },
              withRecognizer ? std::function<std::unique_ptr<lumivale::audio::SpeechRecognizer>()>([this] {
                  auto recognizer = std::make_unique<FakeRecognizer>();
                  m_recognizer = recognizer.get();
                  return recognizer;
              })
                             : nullptr,
              nullptr })
    {
        m_server.respondWith([this](const RecordingHttpServer::Request &request) {
            for (auto answer = m_answers.cbegin(); answer != m_answers.cend(); ++answer) {
                if (request.target.endsWith(answer.key()))
                    return answer.value();
            }
            return RecordingHttpServer::Response { 404, "{}" };
        });
        const QUrl service = m_answers.value("generate-questions").status == 0
            ? RecordingHttpServer::urlFor(RecordingHttpServer::unusedPort())
            : m_server.url();
        m_api = std::make_unique<lumivale::ApiClient>(
            lumivale::ServiceAddresses { service, QUrl(), service, QUrl() }, &m_network,
            lumivale::SessionOutbox(m_home.filePath(QStringLiteral("outbox"))),
            [] { return std::optional<QString>(); });
        session.setApi(m_api.get());
        session.setDevices(&m_devices);
        session.setToken(QStringLiteral("tok"));
        session.setJobTitle(QStringLiteral("Backend Engineer"));
        session.setSessionId(QStringLiteral("s1"));
    }

    // Opened, with the deck's request answered.
    void openAndSettle()
    {
        session.open();
        QTRY_VERIFY_WITH_TIMEOUT(!session.generating(), 10000);
    }
    void answer(const QByteArray &pathEnd, int status, const QByteArray &body)
    {
        m_answers[pathEnd] = { status, body };
    }
    // The requests a script with `hold` kept waiting, oldest first; answer the i-th now.
    qsizetype heldCount() const { return m_server.heldCount(); }
    void answerHeld(qsizetype i, const QByteArray &body) { m_server.answerHeld(i, { 200, body }); }

    // The request bodies that reached the service at this path ending, oldest first.
    QList<QJsonObject> bodies(const QByteArray &pathEnd) const
    {
        QList<QJsonObject> found;
        for (const RecordingHttpServer::Request &request : m_server.requests())
            if (request.target.endsWith(pathEnd))
                found.append(QJsonDocument::fromJson(request.body).object());
        return found;
    }

    FakeVoice *voice() const { return m_voice; }
    FakeRecognizer *recognizer() const { return m_recognizer; }

    void hear(const QString &text) { m_recognizer->hear({ { text, false } }); }

private:
    Answers m_answers;
    QTemporaryDir m_home;
    RecordingHttpServer m_server;
    QNetworkAccessManager m_network;
    std::unique_ptr<lumivale::ApiClient> m_api;
    lumivale::practice::PracticeDevices m_devices;
    QPointer<FakeVoice> m_voice;
    QPointer<FakeRecognizer> m_recognizer;

public:
    // Last, so it goes first: it still uses the voice and the service when it closes.
    lumivale::practice::PracticeSession session;
};
