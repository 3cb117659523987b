/*
 * Turns one text message from the client into a question or a screenshot request, or into nothing.
 * Length is checked before parsing; after that a question that is too long is rejected whole,
 * while long history entries and language names are cut.
 */
#include "server/realtime/ClientMessages.h"

#include "protocol/RealtimeMessages.h"

namespace lumivale::server {

using namespace clientlimits;

namespace {

ClientMessage askQuestion(const protocol::AskQuestion &message)
{
    const QString text = message.text.trimmed();
    if (text.isEmpty() || text.size() > kMaxQuestionChars)
        return {};
    AskQuestion ask { text, {} };
    const QList<protocol::HistoryLine> &history = message.history;
    // The newest exchanges matter most: keep the tail when the client sends more.
    for (qsizetype i = qMax<qsizetype>(0, history.size() - kMaxHistoryEntries); i < history.size(); ++i) {
        // With 20 entries the loop starts at index 4. Entries skipped here still count towards the
        // sixteen, so fewer may be kept.
        const protocol::HistoryLine &entry = history.at(i);
        if ((entry.role != u"user" && entry.role != u"assistant") || entry.content.trimmed().isEmpty())
            continue;
        ask.history.append({ entry.role, entry.content.left(kMaxHistoryContentChars), {} });
    }
    return ask;
}

ClientMessage readScreen(const protocol::ReadScreen &message)
{
    // One invalid character fails the whole decoding. The request still goes on with an empty
    // image, which lets the connection report the problem.
    const auto decoded = QByteArray::fromBase64Encoding(
        message.imageBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return ReadScreen { decoded ? *decoded : QByteArray(),
        message.targetLanguage.trimmed().left(kMaxLanguageChars) };
}

} // namespace

ClientMessage parseClientMessage(const QString &text)
{
    if (text.size() > kMaxTextMessageBytes)
        return {};
    const Result<protocol::ClientMessage> message = protocol::parseClientMessage(text);
    if (!message)
        return {};
    if (const auto *ask = std::get_if<protocol::AskQuestion>(&*message))
        return askQuestion(*ask);
    // std::get throws for any other alternative, so a new kind of message needs its own branch
    // above.
    return readScreen(std::get<protocol::ReadScreen>(*message));
}

} // namespace lumivale::server
