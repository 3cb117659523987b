/*
 * Checks the wire protocol in both directions: audio frames through encodeFrame and decodeFrame,
 * JSON messages through the two parse functions and encode. Most tests come in pairs, where a
 * function ending in _data declares typed columns and adds rows, and Qt Test then runs its partner
 * once per row. QFETCH finds a column by its name and type, so both halves of a pair must change
 * together. Recorded fixtures supply whole exchanges, while inline rows pin defaults, failure
 * reasons, sample rounding and frame limits. The class has no data members, so the tests can run
 * in any order.
 */
#include "protocol/AudioFrame.h"
#include "protocol/RealtimeMessages.h"
#include "tests/support/ProtocolFixtures.h"

#include <QTest>

#include <limits>

using namespace lumivale::protocol;

namespace {
// Comparing parsed objects instead of text makes key order and spacing irrelevant. Text that is
// not a JSON object comes out as an empty object.
QJsonObject jsonOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}
} // namespace

class TestProtocol : public QObject {
    Q_OBJECT

private slots:
    // Every recorded message reads without error and writes back to the same JSON.
    void recordedExchangesReadAndWriteBack_data()
    {
        QTest::addColumn<ProtocolFixtureLine>("line");
        for (const QString &name : protocolFixtureNames()) {
            const QList<ProtocolFixtureLine> lines = readProtocolFixture(name);
            // Rows count from 1, so the first line of a fixture is tagged with its name and ":1".
            // The cast to qlonglong makes the argument match %lld where qsizetype is narrower.
            for (qsizetype i = 0; i < lines.size(); ++i)
                QTest::addRow("%s:%lld", qPrintable(name), qlonglong(i + 1)) << lines.at(i);
        }
    }
    void recordedExchangesReadAndWriteBack()
    {
        QFETCH(ProtocolFixtureLine, line);
        if (line.isFrame()) {
            // Frames are compared byte for byte with the recording, unlike messages, which are
            // compared as JSON objects.
            QCOMPARE(
                encodeFrame(Channel(line.channel), std::span(line.samples.constData(), line.samples.size())),
                line.frame);
            const auto decoded = decodeFrame(line.frame);
            // A failed QVERIFY2 returns from the test, so the result is dereferenced below only
            // when it holds a frame.
            QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
            QCOMPARE(int(decoded->channel), line.channel);
            // The decoded frame gives out samples by index, so they are gathered into a list; the
            // comparison then covers both their number and their values.
            QList<std::int16_t> samples;
            for (qsizetype i = 0; i < decoded->sampleCount(); ++i)
                samples.append(decoded->sample(i));
            QCOMPARE(samples, line.samples);
        } else if (line.fromClient) {
            const auto parsed = parseClientMessage(line.text());
            QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
            QCOMPARE(jsonOf(encode(*parsed)), line.message);
        } else {
            const auto parsed = parseServerMessage(line.text());
            QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
            QCOMPARE(jsonOf(encode(*parsed)), line.message);
        }
    }

    // A round trip alone would still pass if reading and writing mixed up two fields in the same
    // way, so this test looks at the parsed structs themselves.
    void readsTheFieldsItNames()
    {
        const auto ask = parseClientMessage(QStringLiteral(
            R"({"type":"ask_question","text":"Why?","history":[{"role":"user","content":"Interviewer: Hi"}]})"));
        QVERIFY(ask.ok());
        // std::get throws if the parser chose another message type, so this checks the type as
        // well as the fields.
        QCOMPARE(std::get<AskQuestion>(*ask),
            (AskQuestion {
                QStringLiteral("Why?"), { { QStringLiteral("user"), QStringLiteral("Interviewer: Hi") } } }));
        const auto transcript = parseServerMessage(
            QStringLiteral(R"({"type":"transcript","text":"Hi","is_final":true,"speaker":"You"})"));
        QVERIFY(transcript.ok());
        QCOMPARE(std::get<Transcript>(*transcript),
            (Transcript { QStringLiteral("Hi"), true, QStringLiteral("You") }));
        const auto capabilities = parseServerMessage(
            QStringLiteral(R"({"type":"capabilities","speech_to_text":false,"language_model":true})"));
        QVERIFY(capabilities.ok());
        // The two flags have different values, so swapping them would fail the comparison.
        QCOMPARE(std::get<Capabilities>(*capabilities), (Capabilities { false, true }));
    }

    void absentOptionalFieldsAreEmpty_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expectedJson"); // what it writes back as
        // An absent token reads as empty text and is written out again, whereas the absent status
        // in the next row stays absent.
        QTest::newRow("token without text") << R"({"type":"llm_token"})"
                                            << R"({"token":"","type":"llm_token"})";
        QTest::newRow("pause without status") << R"({"type":"pause_status"})"
                                              << R"({"type":"pause_status"})";
        // The two missing fields differ: finality falls back to false and is written, while the
        // speaker is left out.
        QTest::newRow("transcript without speaker or finality")
            << R"({"type":"transcript","text":"Hi"})"
            << R"({"is_final":false,"text":"Hi","type":"transcript"})";
        QTest::newRow("error without message") << R"({"type":"error","code":"rate_limited"})"
                                               << R"({"code":"rate_limited","type":"error"})";
        // Unknown, which a client must not take for "no".
        QTest::newRow("capabilities without a provider")
            << R"({"type":"capabilities","language_model":false})"
            << R"({"language_model":false,"type":"capabilities"})";
        QTest::newRow("unknown fields are ignored") << R"({"type":"llm_end","extra":[1,2]})"
                                                    << R"({"type":"llm_end"})";
        // An empty list writes back like an absent one, with no "stories" key at all.
        QTest::newRow("end without stories, as older services send it")
            << R"({"type":"llm_end","stories":[]})"
            << R"({"type":"llm_end"})";
        // Unknown fields are dropped inside list entries too, so "extra" does not come back.
        QTest::newRow("end naming the stories used")
            << R"({"type":"llm_end","stories":[{"id":"s1","title":"Billing migration","extra":1}]})"
            << R"({"stories":[{"id":"s1","title":"Billing migration"}],"type":"llm_end"})";
    }
    void absentOptionalFieldsAreEmpty()
    {
        QFETCH(QString, text);
        QFETCH(QString, expectedJson);
        const auto parsed = parseServerMessage(text);
        QVERIFY2(parsed.ok(), qPrintable(parsed.error()));
        // This compares text, not objects, so the expected rows must list keys alphabetically and
        // without spaces, as encode writes them.
        QCOMPARE(encode(*parsed), expectedJson);
    }

    void malformedMessagesFailWithAReason_data()
    {
        QTest::addColumn<bool>("fromClient");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << false << "{\"type\":"
                                  << "Not JSON";
        QTest::newRow("empty text") << true << ""
                                    << "Not JSON";
        // Valid JSON, but with an array at the top, so it gets a different reason from the broken
        // text above.
        QTest::newRow("an array") << false << R"([{"type":"llm_end"}])"
                                  << "Not a JSON object";
        QTest::newRow("no type") << false << R"({"token":"x"})"
                                 << "No message type";
        // Each parser accepts the message types of its own direction alone; this text would be a
        // good message if a client had sent it.
        QTest::newRow("type of the other direction") << false << R"({"type":"ask_question","text":"x"})"
                                                     << "Unknown message type \"ask_question\"";
        QTest::newRow("server type sent by a client") << true << R"({"type":"llm_end"})"
                                                      << "Unknown message type \"llm_end\"";
        QTest::newRow("number as token") << false << R"({"type":"llm_token","token":5})"
                                         << "Field \"token\" is not text";
        QTest::newRow("text as finality") << false << R"({"type":"transcript","text":"x","is_final":"yes"})"
                                          << "Field \"is_final\" is not true or false";
        QTest::newRow("text as a capability")
            << false << R"({"type":"capabilities","speech_to_text":"no","language_model":true})"
            << "Field \"speech_to_text\" is not true or false";
        QTest::newRow("history not a list") << true << R"({"type":"ask_question","text":"x","history":{}})"
                                            << "Field \"history\" is not a list";
        // One bad entry fails the whole message; the entry is not skipped.
        QTest::newRow("history line without content")
            << true << R"({"type":"ask_question","text":"x","history":[{"role":"user"}]})"
            << "Field \"history\" is not a list of {role, content} texts";
        QTest::newRow("story without a title") << false << R"({"type":"llm_end","stories":[{"id":"s1"}]})"
                                               << "Field \"stories\" is not a list of {id, title} texts";
        QTest::newRow("image as a number") << true << R"({"type":"read_screen","image_base64":1})"
                                           << "Field \"image_base64\" is not text";
    }
    void malformedMessagesFailWithAReason()
    {
        QFETCH(bool, fromClient);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        // The rows mix both directions, and fromClient picks the parser that has to refuse the
        // text.
        const QString error
            = fromClient ? parseClientMessage(text).error() : parseServerMessage(text).error();
        // The rows hold just the start of the reason, so a parser may add detail after it.
        QVERIFY2(error.startsWith(reason), qPrintable(error));
    }

    // A signed 16-bit sample runs from -32768 to 32767, so each sign has its own scale. For
    // example, -0.5 * 32768 is exactly -16384, while 0.5 * 32767 = 16383.5 loses its fraction and
    // gives 16383. In the same way -0.00002 * 32768 is about -0.66 and becomes 0.
    void convertsFloatSamples_data()
    {
        QTest::addColumn<float>("sample");
        QTest::addColumn<int>("expected");
        QTest::newRow("-1.0 reaches the negative end") << -1.0f << -32768;
        QTest::newRow("-0.5 scales by 32768") << -0.5f << -16384;
        QTest::newRow("0") << 0.0f << 0;
        QTest::newRow("0.5 scales by 32767 and truncates") << 0.5f << 16383;
        QTest::newRow("1.0") << 1.0f << 32767;
        QTest::newRow("1.5 is clamped") << 1.5f << 32767;
        QTest::newRow("-7 is clamped") << -7.0f << -32768;
        QTest::newRow("-0.00002 truncates toward zero") << -0.00002f << 0;
        QTest::newRow("NaN is silence") << std::numeric_limits<float>::quiet_NaN() << 0;
    }
    void convertsFloatSamples()
    {
        QFETCH(float, sample);
        QFETCH(int, expected);
        QCOMPARE(int(toWireSample(sample)), expected);
        const float samples[] = { sample };
        // The same value must survive a one-sample frame, which ties the conversion to the byte
        // order used for writing and reading.
        const QByteArray frame = encodeFrame(Channel::User, samples);
        QCOMPARE(int(decodeFrame(frame)->sample(0)), expected);
    }

    void malformedFramesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("empty") << QByteArray();
        // The explicit length matters in these rows: without it QByteArray would stop at the first
        // zero byte.
        QTest::newRow("channel byte only") << QByteArray("\x01", 1);
        QTest::newRow("half a sample") << QByteArray("\x01\x00\x00\x00", 4);
        // Three bytes, a channel and one sample, is a well-formed size, so in this row and the
        // next the channel number is the sole reason to refuse.
        QTest::newRow("channel 0") << QByteArray("\x00\x00\x00", 3);
        QTest::newRow("channel 3") << QByteArray("\x03\x00\x00", 3);
        // One byte more than maxFrameBytes, on a valid channel.
        QTest::newRow("above the size limit") << QByteArray("\x01", 1) + QByteArray(maxFrameBytes, '\0');
    }
    void malformedFramesAreRefused()
    {
        QFETCH(QByteArray, frame);
        const auto decoded = decodeFrame(frame);
        QVERIFY(!decoded.ok());
        QVERIFY(!decoded.error().isEmpty());
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
