#include "server/realtime/ClientMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumivale::server {

using namespace clientlimits;

namespace {

ClientMessage askQuestion(const QJsonObject &message)
{
    const QString text = message.value(u"text").toString().trimmed();
    if (text.isEmpty() || text.size() > kMaxQuestionChars)
        return {};
    AskQuestion ask { text, {} };
    const QJsonArray history = message.value(u"history").toArray();
    // The newest exchanges matter most: keep the tail when the client sends more.
    for (qsizetype i = qMax<qsizetype>(0, history.size() - kMaxHistoryEntries); i < history.size(); ++i) {
        const QJsonObject entry = history.at(i).toObject();
        const QString role = entry.value(u"role").toString();
        const QString content = entry.value(u"content").toString();
        if ((role != u"user" && role != u"assistant") || content.trimmed().isEmpty())
            continue;
        ask.history.append({ role, content.left(kMaxHistoryContentChars), {} });
    }
    return ask;
}

ClientMessage readScreen(const QJsonObject &message)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        message.value(u"image_base64").toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return ReadScreen { decoded ? *decoded : QByteArray(),
        message.value(u"target_language").toString().trimmed().left(kMaxLanguageChars) };
}

} // namespace

ClientMessage parseClientMessage(const QString &text)
{
    if (text.size() > kMaxTextMessageBytes)
        return {};
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(u"type").toString();
    if (type == u"ask_question")
        return askQuestion(message);
    if (type == u"read_screen")
        return readScreen(message);
    return {};
}

} // namespace lumivale::server
