/*
 * Gives the client an identifier that survives restarts: it is looked up in local storage first
 * and made only when none is there.
 */
#include "client/realtime/DeviceIdentity.h"

#include "client/realtime/EntryStamps.h"
#include "client/storage/LocalStorage.h"

#include <QDateTime>
#include <QDebug>

namespace lumivale::realtime {

namespace {
const QString deviceIdKey = QStringLiteral("lumivale_device_id");

QString makeDeviceId()
{
    return QStringLiteral("hud_") + randomBase36(8)
        + QString::number(QDateTime::currentMSecsSinceEpoch(), 36);
}
} // namespace

QString deviceId(LocalStorage &storage)
{
    const std::optional<QString> stored = storage.value(deviceIdKey);
    // An empty stored value counts as missing and is replaced.
    if (stored && !stored->isEmpty())
        return *stored;
    const QString made = makeDeviceId();
    const Status saved = storage.setValue(deviceIdKey, made);
    // A failed write is only logged: the caller still gets a usable identifier.
    if (!saved)
        qWarning().noquote() << "[RealAudio] Could not store the device identifier:" << saved.error();
    return made;
}

} // namespace lumivale::realtime
