#include "server/realtime/ServerMessages.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lumivale::server::servermessage {

namespace {

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

QString transcript(const QString &text, const QString &speaker, bool isFinal)
{
    return compact(
        { { QStringLiteral("type"), QStringLiteral("transcript") }, { QStringLiteral("text"), text },
            { QStringLiteral("is_final"), isFinal }, { QStringLiteral("speaker"), speaker } });
}

QString pauseStatus(const QString &status)
{
    return compact(
        { { QStringLiteral("type"), QStringLiteral("pause_status") }, { QStringLiteral("status"), status } });
}

QString questionDetected(const QString &text, const QString &speaker)
{
    return compact({ { QStringLiteral("type"), QStringLiteral("question_detected") },
        { QStringLiteral("text"), text }, { QStringLiteral("speaker"), speaker } });
}

QString llmToken(const QString &token)
{
    return compact(
        { { QStringLiteral("type"), QStringLiteral("llm_token") }, { QStringLiteral("token"), token } });
}

QString llmEnd()
{
    return QStringLiteral(R"({"type":"llm_end"})");
}

QString providerUnavailable(const QString &message)
{
    return compact({ { QStringLiteral("type"), QStringLiteral("error") },
        { QStringLiteral("code"), QStringLiteral("llm_provider_unavailable") },
        { QStringLiteral("message"), message } });
}

} // namespace lumivale::server::servermessage
