/*
 * Parses a JSON object and also records which keys were repeated, something the parsed QJsonObject
 * can no longer tell because it holds each key once. parse() lets QJsonDocument check the text and
 * its root type, then DuplicateKeyScanner walks the same bytes again. That order matters: the
 * scanner reads ahead and pops frames without checks of its own, relying on valid input.
 */
#include "shell/ArgumentObject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QList>
#include <QSet>

namespace lumivale {

namespace {

// Walks JSON text that is already known to be valid, noting every key that
// appears twice in the same object.
class DuplicateKeyScanner {
public:
    explicit DuplicateKeyScanner(const QByteArray &text)
        : m_text(text)
    {
    }

    // Maps a top-level key to the first repeated key found at or beneath it. For
    // {"a":{"b":1,"b":2},"a":3} the inner repeat records a -> b, and the second "a" leaves that
    // entry alone.
    QHash<QString, QString> scan()
    {
        for (m_pos = 0; m_pos < m_text.size(); ++m_pos) {
            switch (m_text.at(m_pos)) {
            case '{':
                open(true);
                break;
            case '[':
                open(false);
                break;
            case '}':
            case ']':
                m_frames.removeLast();
                break;
            case ',':
                // In an array this stays false, so its strings are not taken for keys.
                if (!m_frames.isEmpty())
                    m_frames.last().expectingKey = m_frames.last().isObject;
                break;
            case ':':
                m_frames.last().expectingKey = false;
                break;
            case '"':
                readString();
                break;
            default:
                break;
            }
        }
        return m_found;
    }

private:
    // One open object or array; the last frame in m_frames is the innermost.
    struct Frame {
        bool isObject = false;
        bool expectingKey = false;
        QString topLevelKey; // empty for the root object itself
        QString currentKey;
        QSet<QString> keys;
    };

    void open(bool isObject)
    {
        Frame frame;
        frame.isObject = isObject;
        frame.expectingKey = isObject;
        if (!m_frames.isEmpty()) {
            const Frame &parent = m_frames.last();
            // Directly under the root the parent's current key is the top-level one; deeper frames
            // inherit it, so in {"x":[{"k":1}]} both the array and the inner object carry "x".
            frame.topLevelKey = m_frames.size() == 1 ? parent.currentKey : parent.topLevelKey;
        }
        m_frames.append(frame);
    }

    void readString()
    {
        const qsizetype start = m_pos;
        // Stops on the closing quote, and scan() then steps past it, so brackets and commas inside
        // strings never reach its switch. Skipping the byte after a backslash keeps an escaped
        // quote from ending the string.
        for (++m_pos; m_text.at(m_pos) != '"'; ++m_pos) {
            if (m_text.at(m_pos) == '\\')
                ++m_pos;
        }
        Frame &frame = m_frames.last();
        if (!frame.isObject || !frame.expectingKey)
            return;
        const QString key = decodeString(m_text.mid(start, m_pos - start + 1));
        frame.currentKey = key;
        if (frame.keys.contains(key)) {
            const QString topLevelKey = m_frames.size() == 1 ? key : frame.topLevelKey;
            if (!m_found.contains(topLevelKey))
                m_found.insert(topLevelKey, key);
        }
        frame.keys.insert(key);
    }

    // Escapes ("\u0061" is "a") must compare equal to their plain form.
    static QString decodeString(const QByteArray &quoted)
    {
        // The brackets make the lone string an array document, so Qt does the unescaping.
        return QJsonDocument::fromJson('[' + quoted + ']').array().first().toString();
    }

    // A reference, so the text must outlive the scanner.
    const QByteArray &m_text;
    qsizetype m_pos = 0;
    QList<Frame> m_frames;
    QHash<QString, QString> m_found;
};

} // namespace

Result<ArgumentObject> ArgumentObject::parse(const QByteArray &jsonText)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(jsonText, &error);
    if (error.error != QJsonParseError::NoError)
        return Result<ArgumentObject>::failure(
            QStringLiteral("arguments are not valid JSON: %1").arg(error.errorString()));
    if (!document.isObject())
        return Result<ArgumentObject>::failure(QStringLiteral("arguments must be a JSON object"));
    return ArgumentObject { document.object(), DuplicateKeyScanner(jsonText).scan() };
}

} // namespace lumivale
