#pragma once

#include <QImage>
#include <QString>

namespace lumivale {

// A picture of the whole screen from the desktop's screenshot portal
// (org.freedesktop.portal.Screenshot on the session bus), the one way a
// program sees what native Wayland windows show. Asks for no dialog; a
// desktop that wants the user's consent first still shows its own.
struct PortalScreenshot {
    QImage image;
    // When there is no image: what went wrong and what the user can do, in words.
    QString error;
};

// Needs a QCoreApplication; runs a local event loop until the portal answers.
// The file the portal wrote for this request is removed once read.
PortalScreenshot takePortalScreenshot();

} // namespace lumivale
