#pragma once

#include "core/CommandInvoker.h"

#include <QJsonObject>
#include <QString>

class QWindow;

namespace lumivale {

// The window operations the interface may call directly, behind one gate.
// The permission list of the window "main" grants the position and size
// changes, a drag, centring, bringing the window forward (show, unminimize,
// set_focus: a deep link from the browser should land in front of the
// user) and read-only queries; anything else ("set_always_on_top", ...) is
// refused with
// "window.<command> not allowed by the permission list" and leaves the
// window untouched.
//
// Commands served (arguments are JSON numbers in logical points):
//   set_size {width, height}, set_position {x, y}, center, start_dragging,
//   show, unminimize, set_focus,
//   title, scale_factor, inner_size, outer_size, inner_position,
//   outer_position, is_visible, is_minimized, is_maximized, is_fullscreen,
//   is_focused, is_decorated, is_always_on_top.
// Sizes answer {"width", "height"}, positions {"x", "y"}.
class WindowFacility {
public:
    explicit WindowFacility(QWindow *window);

    CommandReply call(const QString &command, const QJsonObject &args = {});

private:
    QWindow *m_window;
};

} // namespace lumivale
