#pragma once

#include "overlay/ClickThroughManager.h"
#include "overlay/OverlayController.h"
#include "overlay/ScreenStateManager.h"
#include "overlay/platform/fake/FakePanelBackend.h"
#include "overlay/platform/fake/FakePlatformWindow.h"

namespace lumivale::testing {

inline DisplayInfo display(std::optional<QString> name, int x, int y, unsigned width, unsigned height)
{
    return DisplayInfo { std::move(name), x, y, width, height, 1.0 };
}

// Two 1920x1080 displays side by side, as on the test X server.
inline QList<DisplayInfo> sideBySide()
{
    return { display(QStringLiteral("DUMMY0"), 0, 0, 1920, 1080),
        display(QStringLiteral("DUMMY1"), 1920, 0, 1920, 1080) };
}

// A controller over a fake window and panel, with its own state records.
struct OverlayFixture {
    FakePlatformWindow window;
    FakePanelBackend panel;
    ScreenStateManager screenState;
    ClickThroughManager clickThrough;
    OverlayController controller { window, panel, screenState, clickThrough };

    explicit OverlayFixture(QList<DisplayInfo> displays = sideBySide())
    {
        window.displayList = std::move(displays);
    }
};

} // namespace lumivale::testing
