#pragma once

#include "server/providers/LanguageModel.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <variant>

namespace lumivale::server {

struct AskQuestion {
    QString text;
    QList<ChatMessage> history; // earlier exchanges, "user"/"assistant" only
};

struct ReadScreen {
    QByteArray image; // decoded; empty when the Base64 could not be read
    QString targetLanguage;
};

using ClientMessage = std::variant<std::monostate, AskQuestion, ReadScreen>;

// Admits one text message from the client: read by the wire protocol, then
// trimmed to what this server accepts. Anything malformed, of another type,
// or beyond the size limits comes back as std::monostate: ignored.
ClientMessage parseClientMessage(const QString &text);

namespace clientlimits {
inline constexpr qsizetype kMaxTextMessageBytes = 12 << 20; // a Base64 screenshot of a large screen
inline constexpr qsizetype kMaxQuestionChars = 8000;
inline constexpr qsizetype kMaxHistoryEntries = 16;
inline constexpr qsizetype kMaxHistoryContentChars = 20000;
inline constexpr qsizetype kMaxLanguageChars = 64;
} // namespace clientlimits

} // namespace lumivale::server
