// The OpenAI-compatible language model and transcription clients against a
// hand-written HTTP peer on loopback: streams split at odd places, servers
// that ignore streaming, failing and garbled endpoints.

#include "server/providers/LanguageModel.h"
#include "server/providers/OpenAiChatModel.h"
#include "server/providers/OpenAiTranscriber.h"
#include "server/providers/ProviderConfig.h"
#include "server/providers/SpeechToText.h"
#include "tests/server_realtime/FakeOpenAiServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace lumivale;
using namespace lumivale::server;

namespace {

const QString kKey = QStringLiteral("sk-test-secret-123");

// The blank line is what ends an event in a server-sent stream, so a piece without it leaves the
// event open.
QByteArray sseEvent(const QByteArray &json)
{
    return "data: " + json + "\n\n";
}
// The piece goes into the JSON string unescaped, so it must not contain bare quotes or
// backslashes.
QByteArray contentEvent(const QByteArray &piece)
{
    return sseEvent(R"({"choices":[{"delta":{"content":")" + piece + R"("}}]})");
}

QByteArray bodyOf(const QByteArray &request)
{
    return request.mid(request.indexOf("\r\n\r\n") + 4);
}

// Endings are kept as lists and not as flags, so that a second ending, or a finish after a
// failure, shows up in the counts.
struct StreamOutcome {
    QStringList tokens;
    QList<QString> finished;
    QList<QString> failed;
};

// Runs the event loop until the stream ends, for at most 5 seconds. On a timeout both ending lists
// are empty, which the callers' count checks then report. The signals are connected after
// complete() has returned, so the stream has to report from the event loop.
StreamOutcome run(LlmStream *stream)
{
    StreamOutcome outcome;
    QObject::connect(stream, &LlmStream::token, [&](const QString &t) { outcome.tokens.append(t); });
    QObject::connect(stream, &LlmStream::finished, [&](const QString &t) { outcome.finished.append(t); });
    QObject::connect(stream, &LlmStream::failed, [&](const QString &t) { outcome.failed.append(t); });
    if (!QTest::qWaitFor([&] { return outcome.finished.size() + outcome.failed.size() > 0; }, 5000))
        return outcome;
    QTest::qWait(50); // nothing may follow the end
    return outcome;
}

} // namespace

class TestOpenAiProviders : public QObject {
    Q_OBJECT

private slots:
    void chatStream_data()
    {
        QTest::addColumn<FakeOpenAiServer::Response>("response");
        QTest::addColumn<QString>("answer"); // expected full text; empty when it must fail
        QTest::addColumn<QString>("failureHint"); // a part of the failure message

        // The second entry stops inside the word "delta" and the third brings the rest with CRLF
        // line ends, so the client has to buffer across reads. The role-only delta and the comment
        // line add no text: "Hel", "lo, été" and "!" make up the answer.
        QTest::newRow("events split across writes, CRLF lines, [DONE]")
            << FakeOpenAiServer::sse(200,
                   { sseEvent(R"({"choices":[{"delta":{"role":"assistant"}}]})"),
                       contentEvent("Hel") + "data: {\"choices\":[{\"del",
                       "ta\":{\"content\":\"lo, \\u00e9t\\u00e9\"}}]}\r\n\r\n",
                       ": keep-alive comment\n\n" + contentEvent("!"), sseEvent("[DONE]") })
            << QStringLiteral("Hello, été!") << QString();
        // A closed connection counts as a normal end once some content has arrived. The row below
        // with no events at all is the opposite case.
        QTest::newRow("stream closed after content without [DONE]")
            << FakeOpenAiServer::sse(200, { contentEvent("Done anyway") }) << QStringLiteral("Done anyway")
            << QString();
        // The reply is one JSON object with the text under message and not delta. It must still
        // come out as tokens, because chatStream() compares the joined tokens too.
        QTest::newRow("server that ignores streaming") << FakeOpenAiServer::json(
            200, R"({"choices":[{"message":{"role":"assistant","content":"Whole answer"}}]})")
                                                       << QStringLiteral("Whole answer") << QString();
        // The body repeats the key on purpose. The reported failure must name the status but carry
        // neither the key nor the service's sentence.
        QTest::newRow("HTTP error echoing the key") << FakeOpenAiServer::json(
            500, R"({"error":{"message":"Incorrect API key provided: )" + kKey.toUtf8() + R"("}})")
                                                    << QString() << QStringLiteral("HTTP 500");
        // Valid events on both sides do not rescue the stream: it must end as failed, even though
        // "Par" came before the bad one.
        QTest::newRow("garbled event") << FakeOpenAiServer::sse(
            200, { contentEvent("Par"), "data: <html>oops</html>\n\n", contentEvent("tial") })
                                       << QString() << QStringLiteral("malformed");
        // The status is already 200 when the error arrives, so it can be noticed only by reading
        // the event itself.
        QTest::newRow("error event mid-stream") << FakeOpenAiServer::sse(
            200, { contentEvent("A"), sseEvent(R"({"error":{"message":"Rate limit reached"}})") })
                                                << QString() << QStringLiteral("reported an error");
        QTest::newRow("broken off before any content")
            << FakeOpenAiServer::sse(200, {}) << QString() << QStringLiteral("without any content");
        // The body is neither JSON nor an event stream, so the message has to rest on the status
        // alone.
        QTest::newRow("HTML error page") << FakeOpenAiServer::sse(502, { "<html>Bad gateway</html>" },
            "text/html") << QString() << QStringLiteral("HTTP 502");
    }

    void chatStream()
    {
        QFETCH(FakeOpenAiServer::Response, response);
        QFETCH(QString, answer);
        QFETCH(QString, failureHint);
        FakeOpenAiServer server;
        server.respondWith(response);
        OpenAiChatModel model(
            OpenAiEndpoint(server.baseUrl(), kKey, 5000), QStringLiteral("gem"), QStringLiteral("gpt"));

        QObject owner;
        const StreamOutcome outcome = run(model.complete(
            QStringLiteral("chatgpt"), { { QStringLiteral("user"), QStringLiteral("Hi"), {} } }, &owner));

        // Exactly one ending per request: 0 would mean a timeout, 2 a stream that both finished
        // and failed or ended twice.
        QCOMPARE(outcome.finished.size() + outcome.failed.size(), 1);
        if (answer.isEmpty()) {
            // value(0) yields an empty string when nothing failed, so the check fails with a
            // message instead of reading past the list.
            QVERIFY2(outcome.failed.value(0).contains(failureHint), qPrintable(outcome.failed.value(0)));
            QVERIFY(!outcome.failed.value(0).contains(kKey));
            // The service's own words stay in the server's log.
            QVERIFY(!outcome.failed.value(0).contains("Incorrect API key"));
            QVERIFY(!outcome.failed.value(0).contains("Rate limit"));
        } else {
            QCOMPARE(outcome.finished.value(0), answer);
            QCOMPARE(outcome.tokens.join(QString()), answer);
        }
    }

    // Neither a redirect to another origin nor the key in the request
    // follows it there.
    void redirectToAnotherOriginIsNotFollowed()
    {
        // The two servers listen on different ports, which makes them different origins. This one
        // would give a valid answer, so following the redirect would show up as a finished stream.
        FakeOpenAiServer elsewhere;
        elsewhere.respondWith(
            FakeOpenAiServer::json(200, R"({"choices":[{"message":{"content":"Stolen"}}]})"));
        FakeOpenAiServer server;
        const QByteArray target = elsewhere.baseUrl().toEncoded() + "/chat/completions";
        // A 307 tells the client to repeat the same method and body, so following it would send
        // the whole POST to the other server.
        server.respondWith({ { "HTTP/1.1 307 X\r\nLocation: " + target
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" } });
        OpenAiChatModel model(
            OpenAiEndpoint(server.baseUrl(), kKey, 5000), QStringLiteral("gem"), QStringLiteral("gpt"));
        QObject owner;
        const StreamOutcome outcome = run(model.complete(
            QStringLiteral("chatgpt"), { { QStringLiteral("user"), QStringLiteral("Hi"), {} } }, &owner));
        QCOMPARE(outcome.failed.size(), 1);
        QVERIFY2(outcome.failed.value(0).contains("redirected"), qPrintable(outcome.failed.value(0)));
        // The server records every complete request, so an empty record shows that none reached
        // it.
        QVERIFY(elsewhere.lastRequest().isEmpty());
    }

    void keyIsMaskedInEveryEncoding_data()
    {
        QTest::addColumn<QString>("echo");
        const QByteArray key = kKey.toUtf8();
        QTest::newRow("as is") << kKey;
        // A hyphen is normally left as it is by percent-encoding. Naming it in the third argument
        // forces it to %2D, so the result differs from the plain key.
        QTest::newRow("percent-encoded") << QString::fromLatin1(QUrl::toPercentEncoding(kKey, {}, "-_"));
        QByteArray everyByte;
        // toHex() writes lower-case digits, so "s" becomes %73 and "k" becomes %6b.
        for (char c : key)
            everyByte += '%' + QByteArray(1, c).toHex();
        QTest::newRow("every byte percent-encoded, lower case") << QString::fromLatin1(everyByte);
        // Base64 turns 3 bytes into 4 characters, so the key's encoded form depends on where it
        // starts modulo 3. After "Bearer " (7 bytes) the offsets 0, 1 and 2 give remainders 1, 2
        // and 0, which covers every alignment.
        for (int offset = 0; offset < 3; ++offset) {
            QTest::newRow(qPrintable(QStringLiteral("Base64 after %1 bytes").arg(offset)))
                << QString::fromLatin1((QByteArray(offset, 'B') + "Bearer " + key).toBase64());
            // Here the key starts right after the padding, and the "!" puts a byte behind it so
            // that the encoded text does not end with the key.
            QTest::newRow(qPrintable(QStringLiteral("Base64url after %1 bytes").arg(offset)))
                << QString::fromLatin1(
                       (QByteArray(offset, 'B') + key + "!").toBase64(QByteArray::Base64UrlEncoding));
        }
        QTest::newRow("JSON-escaped") << QString::fromLatin1(QJsonDocument(QJsonArray { kKey }).toJson());
    }

    void keyIsMaskedInEveryEncoding()
    {
        QFETCH(QString, echo);
        // Only redacted() is called, so nothing has to listen at this address.
        const OpenAiEndpoint endpoint(QUrl("http://127.0.0.1:9"), kKey, 5000);
        const QString masked = endpoint.redacted(QStringLiteral("Unauthorized: ") + echo);
        QVERIFY2(masked.contains(QStringLiteral("***")), qPrintable(masked));
        // No run of the key's encoding long enough to guess from is left.
        QVERIFY2(masked.size() < 14 + echo.size() - 8, qPrintable(masked));
    }

    void chatRequestMapsModelKeysAndSendsImages()
    {
        FakeOpenAiServer server;
        server.respondWith(FakeOpenAiServer::sse(200, { contentEvent("ok"), sseEvent("[DONE]") }));
        OpenAiChatModel model(OpenAiEndpoint(server.baseUrl(), kKey, 5000), QStringLiteral("gem-model"),
            QStringLiteral("gpt-model"));
        // A PNG signature followed by filler: the first 8 bytes are what match the image/png type
        // expected in the data URL below.
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, '\x07');
        QObject owner;

        run(model.complete(QStringLiteral("gemini"),
            { { QStringLiteral("system"), QStringLiteral("Be brief."), {} },
                { QStringLiteral("user"), QStringLiteral("Read this"), png } },
            &owner));
        const QByteArray request = server.lastRequest();
        // The base URL ends in /v1, and the client must append its own path to it without losing
        // that part.
        QVERIFY2(request.startsWith("POST /v1/chat/completions HTTP/1.1"), request.left(60).constData());
        QVERIFY(request.contains("Authorization: Bearer " + kKey.toUtf8()));
        const QJsonObject body = QJsonDocument::fromJson(bodyOf(request)).object();
        QCOMPARE(body.value(u"model").toString(), QStringLiteral("gem-model"));
        QCOMPARE(body.value(u"stream").toBool(), true);
        const QJsonArray messages = body.value(u"messages").toArray();
        QCOMPARE(messages.at(0).toObject().value(u"content").toString(), QStringLiteral("Be brief."));
        // A message with an image has a list as its content, text part first and image second,
        // while the plain system message above keeps a simple string.
        const QJsonArray parts = messages.at(1).toObject().value(u"content").toArray();
        QCOMPARE(parts.at(0).toObject().value(u"text").toString(), QStringLiteral("Read this"));
        QCOMPARE(parts.at(1).toObject().value(u"image_url").toObject().value(u"url").toString(),
            QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));

        // The server still holds the same response, and its record of the last request is
        // overwritten, so the check below sees only this second call.
        run(model.complete(
            QStringLiteral("chatgpt"), { { QStringLiteral("user"), QStringLiteral("x"), {} } }, &owner));
        QCOMPARE(QJsonDocument::fromJson(bodyOf(server.lastRequest())).object().value(u"model").toString(),
            QStringLiteral("gpt-model"));
    }

    // With no second model configured, both the other key and an empty key must resolve to the one
    // that is set, so a request does not go out with an empty model name. No connection is made.
    void modelKeyWithoutItsOwnModelBorrowsTheOther()
    {
        const OpenAiChatModel onlyGemini(OpenAiEndpoint(QUrl(QStringLiteral("http://127.0.0.1:1")), {}, 1000),
            QStringLiteral("llama3"), QString());
        QCOMPARE(onlyGemini.modelFor(QStringLiteral("chatgpt")), QStringLiteral("llama3"));
        QCOMPARE(onlyGemini.modelFor(QString()), QStringLiteral("llama3"));
    }

    void transcription_data()
    {
        QTest::addColumn<FakeOpenAiServer::Response>("response");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("failureHint");

        QTest::newRow("text trimmed") << FakeOpenAiServer::json(200, R"({"text":"  Hola, ¿qué tal?  "})")
                                      << QStringLiteral("Hola, ¿qué tal?") << QString();
        // Empty text with no failure hint means success: silence is a valid transcript and must
        // not be reported as an error.
        QTest::newRow("silence") << FakeOpenAiServer::json(200, R"({"text":""})") << QString() << QString();
        QTest::newRow("unauthorised")
            << FakeOpenAiServer::json(401, R"({"error":{"message":"Bad key )" + kKey.toUtf8() + R"("}})")
            << QString() << QStringLiteral("HTTP 401");
        // The status is 200, so the failure has to come from parsing the body.
        QTest::newRow("garbled") << FakeOpenAiServer::json(200, "not json") << QString()
                                 << QStringLiteral("could not be read");
    }

    void transcription()
    {
        QFETCH(FakeOpenAiServer::Response, response);
        QFETCH(QString, text);
        QFETCH(QString, failureHint);
        FakeOpenAiServer server;
        server.respondWith(response);
        OpenAiTranscriber transcriber(
            OpenAiEndpoint(server.baseUrl(), kKey, 5000), QStringLiteral("whisper-large"));
        const QByteArray pcm(3200, '\x01'); // 100 ms

        QObject owner;
        SttJob *job = transcriber.transcribe(pcm, QStringLiteral("Spanish (Español)"), &owner);
        // The spies are attached after the job has started, which works because its result comes
        // through the event loop. That loop first runs in the wait below.
        QSignalSpy finished(job, &SttJob::finished);
        QSignalSpy failed(job, &SttJob::failed);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size() + failed.size(), 1, 5000);

        const QByteArray request = server.lastRequest();
        QVERIFY(request.startsWith("POST /v1/audio/transcriptions "));
        // In a multipart form a blank line separates a field's headers from its value, and the
        // line break after the value shows that nothing was added to it.
        QVERIFY(request.contains("name=\"model\"\r\n\r\nwhisper-large\r\n"));
        // The language is passed as a display name, "Spanish (Español)", and must be sent as the
        // two-letter code.
        QVERIFY(request.contains("name=\"language\"\r\n\r\nes\r\n"));
        // The upload must be a WAV file with a 44-byte header. Counted from "RIFF", the format
        // name is at 8, the sample rate at 24, the data size at 40 (3200 here) and the samples
        // start at 44, unchanged. The numbers are little-endian.
        const qsizetype wavAt = request.indexOf("RIFF");
        QVERIFY(wavAt > 0);
        QCOMPARE(request.mid(wavAt + 8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(qFromLittleEndian<quint32>(request.constData() + wavAt + 24), 16000u);
        QCOMPARE(qFromLittleEndian<quint32>(request.constData() + wavAt + 40), quint32(pcm.size()));
        QCOMPARE(request.mid(wavAt + 44, pcm.size()), pcm);

        // The hint and not the text selects the branch, because the silence row expects success
        // with an empty text.
        if (failureHint.isEmpty()) {
            QCOMPARE(finished.value(0).value(0).toString(), text);
        } else {
            QVERIFY2(failed.value(0).value(0).toString().contains(failureHint),
                qPrintable(failed.value(0).value(0).toString()));
        }
    }

    void configurationChoosesTheProviders()
    {
        QTemporaryDir dir;
        const QString fixture = dir.filePath(QStringLiteral("fixture.json"));
        QFile file(fixture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"language_model":{"rules":[{"match":"","answer":"Scripted."}]}})");
        // Closing writes out the buffered content, so the factory below finds the whole fixture on
        // disk.
        file.close();

        // With nothing configured the factories still return an object, one that says it is
        // unavailable and why, so callers need no null check.
        ProviderConfig nothing;
        QVERIFY(!makeLanguageModel(nothing)->isAvailable());
        QVERIFY(!makeSpeechToText(nothing)->isAvailable());
        QVERIFY(!makeSpeechToText(nothing)->unavailableReason().isEmpty());

        // Both a fixture and an HTTP endpoint with a model are set. The scripted answer at the end
        // shows that the fixture takes precedence.
        ProviderConfig scripted;
        scripted.scriptedFixturePath = fixture;
        scripted.llmBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:1/v1"));
        scripted.llmModelChatgpt = QStringLiteral("m");
        // Kept in a variable because the provider has to live until run() has seen the stream end.
        // The availability checks around it need only a temporary.
        auto model = makeLanguageModel(scripted);
        QObject owner;
        const StreamOutcome outcome
            = run(model->complete({}, { { QStringLiteral("user"), QStringLiteral("q"), {} } }, &owner));
        QCOMPARE(outcome.finished.value(0), QStringLiteral("Scripted."));
        // The fixture has no speech section: speech falls through to "not configured".
        QVERIFY(!makeSpeechToText(scripted)->isAvailable());

        // A fixture path that cannot be read must give an unavailable provider and not a crash or
        // a null pointer.
        ProviderConfig unreadable;
        unreadable.scriptedFixturePath = dir.filePath(QStringLiteral("missing.json"));
        QVERIFY(!makeLanguageModel(unreadable)->isAvailable());
    }
};

// Sockets and timers need only an event loop, so these tests run without a display.
QTEST_GUILESS_MAIN(TestOpenAiProviders)
#include "tst_openaiproviders.moc"
