#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace lumivale::realtime {

// How this machine introduces itself to the service.
struct DeviceDescription {
    QString name;
    QString os;
};
// Provided by the platform folder CMake picks.
DeviceDescription currentDeviceDescription();

struct SocketQuery {
    QString token;
    std::optional<QString> sessionId;
    QString language;
    QString deviceId;
    DeviceDescription device;
};

// Percent-encodes UTF-8 bytes, leaving ASCII letters, digits and - _ . ! ~ * ' ( ) as they are.
QString encodeUriComponent(const QString &value);

// The socket address: wsUrl with token, session_id, language, device_id,
// device_name and device_os appended in that order (the optional ones only
// when they have a value).
QUrl realtimeSocketUrl(const QString &wsUrl, const SocketQuery &query);

} // namespace lumivale::realtime
