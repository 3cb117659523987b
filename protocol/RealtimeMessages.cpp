/*
 * Translates between JSON text and the typed client and server messages. Parsing turns the text
 * into an object, picks a branch by its "type" field, reads the fields through a FieldReader and
 * widens the finished message into the variant. Field errors are gathered along the way and
 * surface only in finish(), so a message with a bad field is never returned. Encoding visits the
 * variant, builds an object with the matching toJson overload and writes it compactly. Optional
 * fields left out when encoding are read back as empty or unset.
 */
#include "protocol/RealtimeMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumivale::protocol {

namespace {

// Reads the fields of one message object, keeping the first problem found.
class FieldReader {
public:
    explicit FieldReader(const QJsonObject &object)
        : m_object(object)
    {
    }

    // A missing or null field counts as empty text and is no error. A value of another type
    // records the problem and also yields empty text, so the caller can go on reading and learns
    // of it from finish().
    QString text(QLatin1String key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return {};
        if (!value.isString())
            fail(key, "text");
        return value.toString();
    }
    bool boolean(QLatin1String key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return false;
        if (!value.isBool())
            fail(key, "true or false");
        return value.toBool();
    }
    // Keeps "not said" apart from false: a missing or null field gives no value, where boolean()
    // would give false.
    std::optional<bool> optionalBoolean(QLatin1String key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isBool())
            fail(key, "true or false");
        return value.toBool();
    }
    // Missing or null gives an empty list. One malformed entry rejects the whole list, so no
    // caller sees a history with gaps.
    QList<HistoryLine> history(QLatin1String key)
    {
        const QJsonValue value = m_object.value(key);
        QList<HistoryLine> lines;
        if (value.isUndefined() || value.isNull())
            return lines;
        if (!value.isArray()) {
            fail(key, "a list");
            return lines;
        }
        for (const QJsonValue &entry : value.toArray()) {
            // For an entry that is not an object, toObject() gives an empty one, so the lookups
            // below are harmless and the check after them catches it.
            const QJsonObject line = entry.toObject();
            const QJsonValue role = line.value(QLatin1String("role"));
            const QJsonValue content = line.value(QLatin1String("content"));
            if (!entry.isObject() || !role.isString() || !content.isString()) {
                fail(key, "a list of {role, content} texts");
                return {};
            }
            lines.append({ role.toString(), content.toString() });
        }
        return lines;
    }

    // Follows the rules of history(): missing or null is an empty list, and one entry without a
    // text id and title fails the whole field.
    QList<StoryRef> stories(QLatin1String key)
    {
        const QJsonValue value = m_object.value(key);
        QList<StoryRef> stories;
        if (value.isUndefined() || value.isNull())
            return stories;
        if (!value.isArray()) {
            fail(key, "a list");
            return stories;
        }
        for (const QJsonValue &entry : value.toArray()) {
            const QJsonValue id = entry.toObject().value(QLatin1String("id"));
            const QJsonValue title = entry.toObject().value(QLatin1String("title"));
            if (!entry.isObject() || !id.isString() || !title.isString()) {
                fail(key, "a list of {id, title} texts");
                return {};
            }
            stories.append({ id.toString(), title.toString() });
        }
        return stories;
    }

    // Must come after the last field is read, since it reports what the reads recorded. An error
    // wins over the message, however complete that is.
    template <typename Message> Result<Message> finish(Message message) const
    {
        if (!m_error.isEmpty())
            return Result<Message>::failure(m_error);
        return message;
    }

private:
    void fail(QLatin1String key, const char *expected)
    {
        // Later problems are dropped, so the report names the first bad field in the order the
        // parser reads them.
        if (m_error.isEmpty())
            m_error = QStringLiteral("Field \"%1\" is not %2").arg(key, QLatin1String(expected));
    }

    // A reference, not a copy: the object must outlive the reader. The parsers keep it in a local
    // Result declared before the reader.
    const QJsonObject &m_object;
    QString m_error;
};

// Accepts only a JSON object at the top level; a valid array such as [1] is refused with its own
// message.
Result<QJsonObject> messageObject(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return Result<QJsonObject>::failure(QStringLiteral("Not JSON: ") + error.errorString());
    if (!document.isObject())
        return Result<QJsonObject>::failure(QStringLiteral("Not a JSON object"));
    return document.object();
}

QString unknownType(const QJsonObject &object)
{
    const QJsonValue type = object.value(QLatin1String("type"));
    if (!type.isString())
        return QStringLiteral("No message type");
    // The type is text from the other side and of any length, so only its first 64 characters go
    // into the error.
    return QStringLiteral("Unknown message type \"%1\"").arg(type.toString().left(64));
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject typed(const char *type)
{
    return { { QStringLiteral("type"), QLatin1String(type) } };
}

// Leaves the key out instead of writing an empty text. FieldReader::text() reads both the same
// way, so nothing is lost on a round trip.
void putIfNotEmpty(QJsonObject &object, const char *key, const QString &value)
{
    if (!value.isEmpty())
        object.insert(QLatin1String(key), value);
}

// A Result of one message type is not a Result of the variant, so the value is moved into the
// variant and an error is carried over unchanged. Callers name both types, as the variant cannot
// be deduced.
template <typename Message, typename Variant> Result<Variant> widen(Result<Message> message)
{
    if (!message)
        return Result<Variant>::failure(message.error());
    return Variant(std::move(message.value()));
}

} // namespace

Result<ClientMessage> parseClientMessage(const QString &text)
{
    const Result<QJsonObject> object = messageObject(text);
    if (!object)
        return Result<ClientMessage>::failure(object.error());
    FieldReader fields(*object);
    // A missing or non-text type becomes empty here, matches no branch and ends in unknownType(),
    // which tells the two cases apart.
    const QString type = object->value(QLatin1String("type")).toString();
    if (type == QLatin1String("ask_question")) {
        AskQuestion ask;
        ask.text = fields.text(QLatin1String("text"));
        ask.history = fields.history(QLatin1String("history"));
        return widen<AskQuestion, ClientMessage>(fields.finish(std::move(ask)));
    }
    if (type == QLatin1String("read_screen")) {
        ReadScreen read;
        read.imageBase64 = fields.text(QLatin1String("image_base64"));
        read.targetLanguage = fields.text(QLatin1String("target_language"));
        return widen<ReadScreen, ClientMessage>(fields.finish(std::move(read)));
    }
    return Result<ClientMessage>::failure(unknownType(*object));
}

// Works like parseClientMessage() but for the other direction, so a client message type is
// reported as unknown here. Fields that a branch does not read are ignored, which lets the sender
// add new ones.
Result<ServerMessage> parseServerMessage(const QString &text)
{
    const Result<QJsonObject> object = messageObject(text);
    if (!object)
        return Result<ServerMessage>::failure(object.error());
    FieldReader fields(*object);
    const QString type = object->value(QLatin1String("type")).toString();
    if (type == QLatin1String("transcript")) {
        Transcript transcript;
        transcript.text = fields.text(QLatin1String("text"));
        transcript.isFinal = fields.boolean(QLatin1String("is_final"));
        transcript.speaker = fields.text(QLatin1String("speaker"));
        return widen<Transcript, ServerMessage>(fields.finish(std::move(transcript)));
    }
    if (type == QLatin1String("pause_status"))
        return widen<PauseStatus, ServerMessage>(
            fields.finish(PauseStatus { fields.text(QLatin1String("status")) }));
    if (type == QLatin1String("question_detected")) {
        QuestionDetected question;
        question.text = fields.text(QLatin1String("text"));
        question.speaker = fields.text(QLatin1String("speaker"));
        return widen<QuestionDetected, ServerMessage>(fields.finish(std::move(question)));
    }
    if (type == QLatin1String("llm_token"))
        return widen<LlmToken, ServerMessage>(
            fields.finish(LlmToken { fields.text(QLatin1String("token")) }));
    if (type == QLatin1String("llm_end"))
        return widen<LlmEnd, ServerMessage>(
            fields.finish(LlmEnd { fields.stories(QLatin1String("stories")) }));
    // Carries no fields, so there is nothing to check and the reader is not used.
    if (type == QLatin1String("llm_reset"))
        return ServerMessage(LlmReset {});
    if (type == QLatin1String("error")) {
        ServiceError error;
        error.code = fields.text(QLatin1String("code"));
        error.message = fields.text(QLatin1String("message"));
        return widen<ServiceError, ServerMessage>(fields.finish(std::move(error)));
    }
    if (type == QLatin1String("capabilities")) {
        Capabilities capabilities;
        capabilities.speechToText = fields.optionalBoolean(QLatin1String("speech_to_text"));
        capabilities.languageModel = fields.optionalBoolean(QLatin1String("language_model"));
        return widen<Capabilities, ServerMessage>(fields.finish(std::move(capabilities)));
    }
    return Result<ServerMessage>::failure(unknownType(*object));
}

namespace {

// Writes "history" even when it is empty, as [], in the order of the list and with the same role
// and content keys that FieldReader::history() demands.
QJsonObject toJson(const AskQuestion &ask)
{
    QJsonArray history;
    for (const HistoryLine &line : ask.history)
        history.append(QJsonObject {
            { QStringLiteral("role"), line.role }, { QStringLiteral("content"), line.content } });
    QJsonObject object = typed("ask_question");
    object.insert(QStringLiteral("text"), ask.text);
    object.insert(QStringLiteral("history"), history);
    return object;
}

QJsonObject toJson(const ReadScreen &read)
{
    QJsonObject object = typed("read_screen");
    object.insert(QStringLiteral("image_base64"), read.imageBase64);
    object.insert(QStringLiteral("target_language"), read.targetLanguage);
    return object;
}

QJsonObject toJson(const Transcript &transcript)
{
    QJsonObject object = typed("transcript");
    object.insert(QStringLiteral("text"), transcript.text);
    // Written even when false, unlike the speaker, which is left out when empty.
    object.insert(QStringLiteral("is_final"), transcript.isFinal);
    putIfNotEmpty(object, "speaker", transcript.speaker);
    return object;
}

QJsonObject toJson(const PauseStatus &pause)
{
    QJsonObject object = typed("pause_status");
    putIfNotEmpty(object, "status", pause.status);
    return object;
}

QJsonObject toJson(const QuestionDetected &question)
{
    QJsonObject object = typed("question_detected");
    object.insert(QStringLiteral("text"), question.text);
    putIfNotEmpty(object, "speaker", question.speaker);
    return object;
}

QJsonObject toJson(const LlmToken &token)
{
    QJsonObject object = typed("llm_token");
    object.insert(QStringLiteral("token"), token.token);
    return object;
}

QJsonObject toJson(const LlmEnd &end)
{
    QJsonObject object = typed("llm_end");
    // Without stories the key is absent, and FieldReader::stories() turns that back into an empty
    // list.
    if (!end.stories.isEmpty()) {
        QJsonArray stories;
        for (const StoryRef &story : end.stories)
            stories.append(
                QJsonObject { { QStringLiteral("id"), story.id }, { QStringLiteral("title"), story.title } });
        object.insert(QStringLiteral("stories"), stories);
    }
    return object;
}

QJsonObject toJson(const LlmReset &)
{
    return typed("llm_reset");
}

QJsonObject toJson(const ServiceError &error)
{
    QJsonObject object = typed("error");
    object.insert(QStringLiteral("code"), error.code);
    putIfNotEmpty(object, "message", error.message);
    return object;
}

QJsonObject toJson(const Capabilities &capabilities)
{
    QJsonObject object = typed("capabilities");
    // Tests whether a value is set, not whether it is true: a known false is written as false, and
    // only an unset one is left out. That keeps all three states through a round trip.
    if (capabilities.speechToText)
        object.insert(QStringLiteral("speech_to_text"), *capabilities.speechToText);
    if (capabilities.languageModel)
        object.insert(QStringLiteral("language_model"), *capabilities.languageModel);
    return object;
}

} // namespace

QString encode(const ClientMessage &message)
{
    // Overload resolution picks toJson() by the type held in the variant, so a message type added
    // to it needs an overload above. The same holds for server messages.
    return compact(std::visit([](const auto &typedMessage) { return toJson(typedMessage); }, message));
}

QString encode(const ServerMessage &message)
{
    return compact(std::visit([](const auto &typedMessage) { return toJson(typedMessage); }, message));
}

} // namespace lumivale::protocol
