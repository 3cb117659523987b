#pragma once

#include <QString>

namespace lumivale {

// Placement state shared by the commands and the auto-follow poll. Both run
// on the GUI thread (the poll is a QTimer there), so nothing here is locked.
struct ScreenStateManager {
    bool autoFollow = true;
    // The remembered anchor; "custom" once the user has dragged the window.
    QString position = QStringLiteral("center");
};

} // namespace lumivale
