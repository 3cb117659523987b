#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

namespace lumivale {

class ColorScheme;

// Reads the freedesktop portal's "org.freedesktop.appearance"
// "color-scheme" setting (1 = prefer dark, 0 or 2 = light) and follows its
// changes. Without a portal on the bus the scheme stays as it is (light).
class PortalColorScheme : public QObject {
    Q_OBJECT

public:
    PortalColorScheme(ColorScheme &scheme, QDBusConnection bus, QObject *parent = nullptr);

    static constexpr const char *service = "org.freedesktop.portal.Desktop";
    static constexpr const char *path = "/org/freedesktop/portal/desktop";
    static constexpr const char *interface = "org.freedesktop.portal.Settings";

public slots:
    // The portal's signal.
    void settingChanged(const QDBusMessage &signal);

private:
    void apply(const QVariant &value);

    ColorScheme &m_scheme;
};

} // namespace lumivale
