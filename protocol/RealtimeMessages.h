#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace lumivale::protocol {

// --- client to service ------------------------------------------------------

// One earlier exchange line an "ask_question" carries.
struct HistoryLine {
    QString role; // "user" or "assistant"
    QString content;
    friend bool operator==(const HistoryLine &, const HistoryLine &) = default;
};

struct AskQuestion {
    QString text;
    QList<HistoryLine> history;
    friend bool operator==(const AskQuestion &, const AskQuestion &) = default;
};

struct ReadScreen {
    QString imageBase64; // without a data-URL prefix
    QString targetLanguage;
    friend bool operator==(const ReadScreen &, const ReadScreen &) = default;
};

using ClientMessage = std::variant<AskQuestion, ReadScreen>;

// --- service to client ------------------------------------------------------

struct Transcript {
    QString text;
    bool isFinal = false;
    QString speaker; // empty: the service named no speaker
    friend bool operator==(const Transcript &, const Transcript &) = default;
};

struct PauseStatus {
    QString status; // empty: the service sent none
    friend bool operator==(const PauseStatus &, const PauseStatus &) = default;
};

struct QuestionDetected {
    QString text;
    QString speaker; // "Screen" for a question read from a screenshot
    friend bool operator==(const QuestionDetected &, const QuestionDetected &) = default;
};

struct LlmToken {
    QString token;
    friend bool operator==(const LlmToken &, const LlmToken &) = default;
};

// A story of the user's that the service put before the model for an answer.
struct StoryRef {
    QString id;
    QString title;
    friend bool operator==(const StoryRef &, const StoryRef &) = default;
};

struct LlmEnd {
    // The stories the answer drew on; left out of the message when none, so
    // that peers that do not know the field see the message they always did.
    QList<StoryRef> stories;
    friend bool operator==(const LlmEnd &, const LlmEnd &) = default;
};

struct LlmReset {
    friend bool operator==(const LlmReset &, const LlmReset &) = default;
};

struct ServiceError {
    static inline const QString providerUnavailable = QStringLiteral("llm_provider_unavailable");
    QString code;
    QString message; // empty: the service gave none
    friend bool operator==(const ServiceError &, const ServiceError &) = default;
};

// What the service can do, sent once as it accepts the socket, before
// anything else. A field it leaves out is unknown, which is not "no": a client
// claims nothing about a provider the service said nothing of.
struct Capabilities {
    std::optional<bool> speechToText;
    std::optional<bool> languageModel;
    friend bool operator==(const Capabilities &, const Capabilities &) = default;
};

using ServerMessage = std::variant<Transcript, PauseStatus, QuestionDetected, LlmToken, LlmEnd, LlmReset,
    ServiceError, Capabilities>;

// --- reading and writing ----------------------------------------------------

// A text message as it arrives. Fails, with a reason, on text that is not a
// JSON object, a type the direction does not have, or a field of the wrong
// kind; absent optional fields take their empty value.
Result<ClientMessage> parseClientMessage(const QString &text);
Result<ServerMessage> parseServerMessage(const QString &text);

// The message as compact JSON text. Empty optional fields are left out.
QString encode(const ClientMessage &message);
QString encode(const ServerMessage &message);

} // namespace lumivale::protocol
