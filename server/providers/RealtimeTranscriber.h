#pragma once

#include "server/providers/SpeechToText.h"

#include <QUrl>

namespace lumivale::server {

// Speech-to-text over an OpenAI Realtime transcription socket: the audio goes
// up as it is heard ("input_audio_buffer.append", PCM16 at 24 kHz), each
// pause is committed as an item, and the service's text comes back as it is
// recognised (".delta") and once per item (".completed"). The key goes as a
// bearer header and never into a log line.
//
// A dropped socket is opened again, and every item not yet completed is
// appended and committed again, followed by the audio not yet committed: the
// service hears each stretch of audio until its text has come back, and no
// completed stretch twice.
class RealtimeTranscriber final : public SpeechToText {
public:
    RealtimeTranscriber(QUrl url, QString apiKey, QString model, int timeoutMs);

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return {}; }
    // One utterance through a socket of its own.
    SttJob *transcribe(const QByteArray &pcm, const QString &language, QObject *parent) override;
    SttStream *openStream(const QString &language, QObject *parent) override;

private:
    QUrl m_url;
    QString m_key;
    QString m_model;
    int m_timeoutMs;
};

// 16 kHz PCM16 to the 24 kHz the protocol carries, by linear interpolation;
// keeps the last sample so that pieces join without a seam. Each item is
// converted on its own (flush() ends one), so that what the service hears of
// an item does not depend on what came before it on the socket.
class Upsampler {
public:
    QByteArray convert(const QByteArray &pcm16k);
    // The samples still owed past the last one, held level; then starts afresh.
    QByteArray flush();
    void reset() { *this = {}; }

private:
    qint64 m_in = 0;
    qint64 m_out = 0;
    qint16 m_previous = 0;
};

} // namespace lumivale::server
