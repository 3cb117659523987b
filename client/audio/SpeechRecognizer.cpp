/*
 * Two helpers without state: one sorts changed results into finished phrases and text still being
 * spoken, the other picks a language tag for a label.
 */
#include "client/audio/SpeechRecognizer.h"

#include <array>
#include <utility>

namespace lumivale::audio {

SpeechUpdate walkSpeechResults(const QList<SpeechResult> &results, int firstChanged)
{
    SpeechUpdate update;
    for (qsizetype i = std::max(0, firstChanged); i < results.size(); ++i) {
        const SpeechResult &result = results[i];
        if (result.isFinal) {
            const QString phrase = result.transcript.trimmed();
            if (!phrase.isEmpty())
                update.finalPhrases.append(phrase);
        } else {
            // Interim pieces are joined untrimmed, so their own spaces survive: "good " and
            // "morning" give "good morning".
            update.interimText += result.transcript;
        }
    }
    return update;
}

QString speechLanguageTag(const QString &languageLabel)
{
    static const std::array<std::pair<const char *, const char *>, 6> tags { {
        { "Spanish", "es-ES" },
        { "French", "fr-FR" },
        { "German", "de-DE" },
        { "Mandarin", "zh-CN" },
        { "Portuguese", "pt-BR" },
        { "Japanese", "ja-JP" },
    } };
    for (const auto &[name, tag] : tags) {
        // The match is a case-sensitive substring: "French (Canada)" gives "fr-FR", while "french"
        // falls through to "en-US".
        if (languageLabel.contains(QLatin1String(name)))
            return QLatin1String(tag);
    }
    return QStringLiteral("en-US");
}

} // namespace lumivale::audio
