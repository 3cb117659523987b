#pragma once

#include <QSize>
#include <QString>

namespace lumivale {

// The program's identity and the definition of its one window. Fixed at
// build time; nothing here is read from disk.
namespace AppConfig {
inline const QString productName = QStringLiteral("Lumivale Desktop");
inline const QString version = QStringLiteral("1.0.8");
inline const QString identifier = QStringLiteral("com.lumivale.desktop");
inline const QString packageName = QStringLiteral("lumivale-desktop");
inline const QString description
    = QStringLiteral("Invisible Real-Time Desktop Copilot for High-Stakes Calls");
inline const QString urlScheme = QStringLiteral("lumivale");

inline const QString windowLabel = QStringLiteral("main");
inline const QString windowTitle = QStringLiteral("Lumivale Stealth HUD");
inline constexpr QSize windowSize { 440, 600 };

// How long one exchange with the sound server may take before it counts as
// not answering. A server that accepts the connection and then stalls would
// otherwise hold the recording thread, or the GUI thread, for ever. Longer
// than the connect screen's own deadline, which tells the user first.
inline constexpr int soundServerAnswerMs = 8000;

inline const QString settingsFileName = QStringLiteral(".lumivale-settings.dat");
} // namespace AppConfig

// The per-user data directory (created on demand): <generic data dir>/com.lumivale.desktop
QString userDataDir();

} // namespace lumivale
