#pragma once

#include "client/audio/PlatformAudio.h"

#include <QPointer>

// Audio devices that deliver what the test hands them, for the session's
// and the screens' tests; the real devices are exercised in tst_liveaudio.
class FakeMicrophone : public lumivale::audio::AudioBlockSource {
    Q_OBJECT
public:
    explicit FakeMicrophone(QString failure)
        : m_failure(std::move(failure))
    {
    }

    lumivale::Status start() override
    {
        if (!m_failure.isNull())
            return lumivale::Status::failure(m_failure);
        m_live = true;
        return {};
    }
    void stop() override { m_live = false; }
    void setMuted(bool muted) override { m_muted = muted; }
    bool isLive() const override { return m_live; }

    void deliver(const QVector<float> &block, int rate)
    {
        emit blockCaptured(m_muted ? QVector<float>(block.size(), 0.0f) : block, rate);
    }

private:
    QString m_failure;
    bool m_live = false;
    bool m_muted = false;
};

class FakeRecognizer : public lumivale::audio::SpeechRecognizer {
    Q_OBJECT
public:
    lumivale::Status start(const QString &languageTag) override
    {
        startedTags.append(languageTag);
        if (!startError.isEmpty())
            return lumivale::Status::failure(startError);
        return {};
    }
    void stop() override { ++stops; }

    void hear(const QList<lumivale::audio::SpeechResult> &results, int firstChanged = 0)
    {
        emit resultsChanged(results, firstChanged);
    }
    void fail(const QString &code) { emit errorOccurred(code); }
    void end() { emit ended(); }

    QStringList startedTags;
    int stops = 0;
    // Set: start fails with it, as a recogniser whose microphone does not open.
    QString startError;
};

// Sound outputs as the test lists them (a failure when `error` is set); a
// capture of one delivers what the test hands it and ends when told to.
class FakeMeetingAudio : public lumivale::audio::MeetingAudioSystem {
public:
    class Source : public FakeMicrophone {
    public:
        Source()
            : FakeMicrophone(QString())
        {
        }
        void endByItself()
        {
            stop();
            emit ended(QStringLiteral("the device went away"));
        }
    };

    QList<lumivale::audio::AudioOutput> list { { "meeting", "Meeting" }, { "speakers", "Speakers" } };
    QString defaultId = QStringLiteral("meeting");
    QString error;
    QPointer<Source> latest;

    lumivale::Result<QList<lumivale::audio::AudioOutput>> outputs() override
    {
        if (!error.isEmpty())
            return lumivale::Result<QList<lumivale::audio::AudioOutput>>::failure(error);
        return list;
    }
    QString defaultOutputId() override { return defaultId; }
    std::unique_ptr<lumivale::audio::AudioBlockSource> captureOutput(const QString &) override
    {
        auto made = std::make_unique<Source>();
        latest = made.get();
        return made;
    }
};

struct FakeAudio {
    // Null: the microphone opens; otherwise the error it fails with.
    QString microphoneFailure;
    bool withRecognizer = true;
    QPointer<FakeMicrophone> microphone;
    QPointer<FakeRecognizer> recognizer;
    std::shared_ptr<FakeMeetingAudio> meeting = std::make_shared<FakeMeetingAudio>();

    lumivale::audio::AudioBackends backends()
    {
        lumivale::audio::AudioBackends result;
        result.openMicrophone = [this] {
            auto made = std::make_unique<FakeMicrophone>(microphoneFailure);
            microphone = made.get();
            return made;
        };
        result.meetingAudio = meeting;
        if (withRecognizer) {
            result.makeRecognizer = [this] {
                auto made = std::make_unique<FakeRecognizer>();
                recognizer = made.get();
                return made;
            };
        }
        return result;
    }
};
