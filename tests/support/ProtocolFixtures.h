#pragma once

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <cstdint>

// The recorded exchanges of the realtime socket under tests/fixtures/protocol,
// one wire message per line: {"from": "client"|"server", "message": {...}} for
// a text message, {"from": "client", "frame": hex, "channel": n, "samples":
// [...]} for an audio frame. Both sides' tests replay them.
struct ProtocolFixtureLine {
    bool fromClient = false;
    QJsonObject message; // empty for a frame
    QByteArray frame; // the frame's bytes; empty for a text message
    int channel = 0;
    QList<std::int16_t> samples;

    bool isFrame() const { return !frame.isEmpty(); }
    QString text() const { return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)); }
    QString type() const { return message.value(QLatin1String("type")).toString(); }
};

inline QString protocolFixtureDir()
{
    return QStringLiteral(LUMIVALE_PROTOCOL_FIXTURES);
}

inline QStringList protocolFixtureNames()
{
    return QDir(protocolFixtureDir()).entryList({ QStringLiteral("*.jsonl") }, QDir::Files, QDir::Name);
}

inline QList<ProtocolFixtureLine> readProtocolFixture(const QString &name)
{
    QList<ProtocolFixtureLine> lines;
    QFile file(protocolFixtureDir() + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Cannot read the protocol fixture %s", qPrintable(file.fileName()));
    for (const QByteArray &raw : file.readAll().split('\n')) {
        if (raw.trimmed().isEmpty())
            continue;
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(raw, &error).object();
        if (error.error != QJsonParseError::NoError)
            qFatal("Bad line in %s: %s", qPrintable(name), qPrintable(error.errorString()));
        ProtocolFixtureLine line;
        line.fromClient = object.value(QLatin1String("from")).toString() == QLatin1String("client");
        line.message = object.value(QLatin1String("message")).toObject();
        line.frame = QByteArray::fromHex(object.value(QLatin1String("frame")).toString().toLatin1());
        line.channel = object.value(QLatin1String("channel")).toInt();
        for (const QJsonValue &sample : object.value(QLatin1String("samples")).toArray())
            line.samples.append(std::int16_t(sample.toInt()));
        lines.append(line);
    }
    return lines;
}

// The fixture's messages from one side, as wire text.
inline QStringList protocolFixtureTexts(const QList<ProtocolFixtureLine> &lines, bool fromClient)
{
    QStringList texts;
    for (const ProtocolFixtureLine &line : lines)
        if (line.fromClient == fromClient && !line.isFrame())
            texts.append(line.text());
    return texts;
}

Q_DECLARE_METATYPE(ProtocolFixtureLine)
