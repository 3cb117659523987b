// Answers check_system_permissions once: its log line, then the reply as
// compact JSON, on standard output. Lets a test vary the sound server and
// display the check sees.
#include "services/OsSystemCommands.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const lumivale::CommandReply reply = lumivale::OsSystemCommands().checkSystemPermissions();
    std::printf("%s\n", QJsonDocument(reply.value().toObject()).toJson(QJsonDocument::Compact).constData());
    return reply.ok() ? 0 : 1;
}
