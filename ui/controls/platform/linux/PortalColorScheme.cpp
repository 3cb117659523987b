/*
 * Feeds the desktop portal's colour preference into a ColorScheme over D-Bus. The constructor
 * subscribes to changes and then requests the current value; the reply and later signals both end
 * in apply(), which unwraps the value and sets the scheme.
 */
#include "ui/controls/platform/linux/PortalColorScheme.h"

#include "ui/controls/ColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace lumivale {

namespace {

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// Read() answers a variant inside a variant; some portals drop the outer one.
QVariant unwrapped(QVariant value)
{
    // Loops so that a value with two wrappers, one or none comes out the same.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

PortalColorScheme::PortalColorScheme(ColorScheme &scheme, QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_scheme(scheme)
{
    if (!bus.isConnected())
        return;
    // Subscribing before the read leaves no gap in which a change could be missed. The slot takes
    // the whole message and checks its arguments itself.
    bus.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
        QStringLiteral("SettingChanged"), this, SLOT(settingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(QString::fromLatin1(service),
        QString::fromLatin1(path), QString::fromLatin1(interface), QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    // Asynchronous, so that a slow or absent portal never holds up start-up.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // On an error reply the scheme keeps its current value.
        if (!reply.isError())
            apply(reply.argumentAt(0));
        // Deleted later because the watcher is still emitting its own signal here.
        call->deleteLater();
    });
}

void PortalColorScheme::settingChanged(const QDBusMessage &signal)
{
    const QVariantList arguments = signal.arguments();
    // The signal is sent for other settings too, with group, key and value as arguments, so the
    // first two must match.
    if (arguments.size() == 3 && arguments.at(0).toString() == appearanceGroup
        && arguments.at(1).toString() == colorSchemeKey)
        apply(arguments.at(2));
}

void PortalColorScheme::apply(const QVariant &value)
{
    bool isNumber = false;
    // A value that is not a number leaves the scheme alone; 1 sets dark and any other number sets
    // light.
    const uint preference = unwrapped(value).toUInt(&isNumber);
    if (isNumber)
        m_scheme.setDark(preference == 1);
}

} // namespace lumivale
