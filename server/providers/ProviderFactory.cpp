/*
 * Chooses the language model and the speech-to-text provider from the configuration. Both
 * functions try the scripted fixture first, then the configured addresses, and end with a provider
 * that carries the reason why none is available, so callers get an object in either case. The two
 * choices are independent: each reads the fixture for its own section, and one may be scripted
 * while the other is live.
 */
#include "server/providers/LanguageModel.h"
#include "server/providers/OpenAiChatModel.h"
#include "server/providers/OpenAiTranscriber.h"
#include "server/providers/ProviderConfig.h"
#include "server/providers/RealtimeTranscriber.h"
#include "server/providers/ScriptedProviders.h"
#include "server/providers/SpeechToText.h"
#include "server/providers/UnavailableProviders.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>

namespace lumivale::server {

namespace {

// The fixture's section for one provider, or an empty object when there is
// no fixture, it has no such section, or it cannot be read (said in the log).
QJsonObject fixtureSection(const QString &path, QStringView section)
{
    // Having no fixture is an ordinary setup and is not logged.
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "[Lumivale Server] Cannot open the scripted fixture"
                             << path + QStringLiteral(":") << file.errorString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Covers both a parse error, which yields a null document, and valid JSON of another kind,
    // such as an array.
    if (!document.isObject()) {
        qWarning().noquote() << "[Lumivale Server] The scripted fixture" << path
                             << "is not a JSON object:" << error.errorString();
        return {};
    }
    // A section that is missing, empty or not an object gives an empty object, which both callers
    // take as "not scripted".
    return document.object().value(section).toObject();
}

} // namespace

std::unique_ptr<LanguageModel> makeLanguageModel(const ProviderConfig &config)
{
    const QJsonObject scripted = fixtureSection(config.scriptedFixturePath, u"language_model");
    if (!scripted.isEmpty()) {
        qInfo().noquote() << "[Lumivale Server] Language model: scripted replay of"
                          << config.scriptedFixturePath;
        return std::make_unique<ScriptedLanguageModel>(scripted);
    }
    if (config.llmBaseUrl.isValid() && !config.llmBaseUrl.isEmpty()) {
        auto model = std::make_unique<OpenAiChatModel>(
            OpenAiEndpoint(config.llmBaseUrl, config.llmApiKey, config.requestTimeoutMs),
            config.llmModelGemini, config.llmModelChatgpt);
        // An address alone is not enough: with both model names empty the choice falls through to
        // the unavailable model.
        if (model->isAvailable()) {
            // This endpoint exists only to format the address without user info or query, so it
            // gets no key. The names come from modelFor(): with just one configured, both keys
            // show it.
            qInfo().noquote() << "[Lumivale Server] Language model:"
                              << OpenAiEndpoint(config.llmBaseUrl, {}, 0).displayAddress() << "gemini ->"
                              << model->modelFor(QStringLiteral("gemini")) << ", chatgpt ->"
                              << model->modelFor(QStringLiteral("chatgpt"));
            return model;
        }
    }
    const QString reason = QStringLiteral("No language model is configured on this server.");
    qWarning().noquote() << "[Lumivale Server]" << reason
                         << "Answers, notes and practice questions report the provider as unavailable.";
    return std::make_unique<UnavailableLanguageModel>(reason);
}

std::unique_ptr<SpeechToText> makeSpeechToText(const ProviderConfig &config)
{
    const QJsonObject scripted = fixtureSection(config.scriptedFixturePath, u"speech_to_text");
    if (!scripted.isEmpty()) {
        qInfo().noquote() << "[Lumivale Server] Speech-to-text: scripted replay of"
                          << config.scriptedFixturePath;
        return std::make_unique<ScriptedSpeechToText>(scripted);
    }
    // Tried before sttBaseUrl, so the socket wins when both are set.
    if (config.sttStreamUrl.isValid() && !config.sttStreamUrl.isEmpty()) {
        qInfo().noquote() << "[Lumivale Server] Speech-to-text: streaming to"
                          << OpenAiEndpoint(config.sttStreamUrl, {}, 0).displayAddress() << "model"
                          << config.sttModel;
        return std::make_unique<RealtimeTranscriber>(
            config.sttStreamUrl, config.sttApiKey, config.sttModel, config.requestTimeoutMs);
    }
    if (config.sttBaseUrl.isValid() && !config.sttBaseUrl.isEmpty()) {
        OpenAiEndpoint endpoint(config.sttBaseUrl, config.sttApiKey, config.requestTimeoutMs);
        // Logged before the move below, after which endpoint must not be used.
        qInfo().noquote() << "[Lumivale Server] Speech-to-text:" << endpoint.displayAddress() << "model"
                          << config.sttModel;
        return std::make_unique<OpenAiTranscriber>(std::move(endpoint), config.sttModel);
    }
    const QString reason = QStringLiteral("No speech-to-text service is configured on this server.");
    qWarning().noquote() << "[Lumivale Server]" << reason << "The call's audio is not transcribed.";
    return std::make_unique<UnavailableSpeechToText>(reason);
}

} // namespace lumivale::server
