#include "ui/practice/TextToSpeechVoice.h"

#include <QLocale>
#include <QTextToSpeech>

namespace lumivale::practice {

TextToSpeechVoice::TextToSpeechVoice(QObject *parent)
    : QuestionVoice(parent)
    , m_speech(new QTextToSpeech(this))
{
    connect(m_speech, &QTextToSpeech::stateChanged, this, &TextToSpeechVoice::stateChanged);
}

TextToSpeechVoice::~TextToSpeechVoice()
{
    if (m_speaking)
        m_speech->stop();
}

int TextToSpeechVoice::preferredVoice(const QStringList &voiceNames)
{
    static const QStringList markers { QStringLiteral("Natural"), QStringLiteral("Samantha"),
        QStringLiteral("Alex"), QStringLiteral("Google"), QStringLiteral("US") };
    for (int i = 0; i < voiceNames.size(); ++i) {
        for (const QString &marker : markers) {
            if (voiceNames.at(i).contains(marker))
                return i;
        }
    }
    return -1;
}

// Voices are listed per locale, so every voice left after the locale is set speaks English.
void TextToSpeechVoice::chooseVoice()
{
    m_voiceChosen = true;
    m_speech->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    m_speech->setRate(0.0);
    m_speech->setPitch(0.0);
    const QList<QVoice> voices = m_speech->availableVoices();
    QStringList names;
    for (const QVoice &voice : voices)
        names.append(voice.name());
    const int preferred = preferredVoice(names);
    if (preferred >= 0)
        m_speech->setVoice(voices.at(preferred));
}

void TextToSpeechVoice::say(const QString &text)
{
    if (m_speech->state() == QTextToSpeech::Error)
        return;
    if (!m_voiceChosen)
        chooseVoice();
    m_speech->stop();
    m_speech->say(text);
}

void TextToSpeechVoice::stop()
{
    if (m_speech->state() != QTextToSpeech::Error)
        m_speech->stop();
    if (m_speaking) {
        m_speaking = false;
        emit speakingChanged(false);
    }
}

void TextToSpeechVoice::stateChanged()
{
    const bool speaking = m_speech->state() == QTextToSpeech::Speaking;
    if (speaking == m_speaking)
        return;
    m_speaking = speaking;
    emit speakingChanged(speaking);
}

} // namespace lumivale::practice
