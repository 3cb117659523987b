#pragma once

#include "overlay/PlatformWindow.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace lumivale {

// A display's name for the interface: its own, or "Screen n" counting from 1.
QString displayName(const QList<DisplayInfo> &displays, std::size_t index);

// The displays as the interface sees them (name, x, y, width, height,
// scale_factor, is_current). A display is current when the window's display
// has a name equal to its name.
QJsonArray monitorInfoList(const QList<DisplayInfo> &displays, const std::optional<DisplayInfo> &current);

} // namespace lumivale
