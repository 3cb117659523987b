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

// One speaker's audio transcribed as it is heard. Audio goes up as it
// arrives; commit() closes what was appended since the last commit as one
// item, whose text comes back as completed(), one per commit and in order.
// While an item is being heard, partial() gives its text so far.
class SttStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SttStream() override;
    // 16-bit signed little-endian mono samples at 16000 Hz.
    virtual void append(const QByteArray &pcm) = 0;
    virtual void commit() = 0;
    // Forgets the audio appended since the last commit.
    virtual void clear() = 0;

signals:
    void partial(const QString &text);
    void completed(const QString &text);
    // The items committed and not yet completed are lost; message is fit for
    // a client (the service's own words went to the log, masked).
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
    // A live transcription, or null when this service only takes whole
    // utterances. Owned by parent.
    virtual SttStream *openStream(const QString &language, QObject *parent);
};

std::unique_ptr<SpeechToText> makeSpeechToText(const ProviderConfig &config);

} // namespace lumivale::server
