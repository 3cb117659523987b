#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace lumivale::server {

struct ProviderConfig;

// One transcription. Emits exactly one of finished() or failed(); after
// abort() it emits nothing more.
class SttJob : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SttJob() override;
    virtual void abort() = 0;

signals:
    void finished(const QString &text);
    void failed(const QString &message);
};

class SpeechToText {
public:
    virtual ~SpeechToText();
    virtual bool isAvailable() const = 0;
    virtual QString unavailableReason() const = 0;
    // pcm: 16-bit signed little-endian mono samples at 16000 Hz. language is
    // the client's label ("English", "Spanish (Español)"), possibly empty.
    // The job is owned by parent.
    virtual SttJob *transcribe(const QByteArray &pcm, const QString &language, QObject *parent) = 0;
};

std::unique_ptr<SpeechToText> makeSpeechToText(const ProviderConfig &config);

} // namespace lumivale::server
