#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace lumivale::server {

struct ProviderConfig;

struct ChatMessage {
    QString role; // "system", "user" or "assistant"
    QString content;
    QByteArray imageJpeg; // empty unless a vision request
};

// One streamed completion. Emits token() zero or more times, then exactly one
// of finished() or failed(). After abort() it emits nothing more.
class LlmStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LlmStream() override;
    virtual void abort() = 0;

signals:
    void token(const QString &piece);
    void finished(const QString &fullText);
    void failed(const QString &message);
};

class LanguageModel {
public:
    virtual ~LanguageModel();
    virtual bool isAvailable() const = 0;
    // Why isAvailable() is false, in words fit for the user; empty otherwise.
    virtual QString unavailableReason() const = 0;
    // modelKey is the client's choice, "gemini" or "chatgpt"; anything else
    // takes the default model. The stream is owned by parent.
    virtual LlmStream *complete(const QString &modelKey, const QList<ChatMessage> &messages, QObject *parent)
        = 0;
};

std::unique_ptr<LanguageModel> makeLanguageModel(const ProviderConfig &config);

} // namespace lumivale::server
