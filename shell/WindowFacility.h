#pragma once

#include "core/CommandInvoker.h"

#include <QJsonObject>
#include <QString>

#include <functional>

class QObject;

class QWindow;

namespace lumivale {

class KeyboardFocus;
class WindowShape;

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
//   is_focused, is_decorated, is_always_on_top,
//   set_drawn_area {rects: [[x, y, width, height], ...]} (what the window
//   draws; an empty list is all of it), when the window has a shape.
// Sizes answer {"width", "height"}, positions {"x", "y"}.
//
// Apart from the gate, the keyboard on demand: the window takes the keyboard
// only while the interface wants it for a text field, then gives it back.
class WindowFacility {
public:
    WindowFacility(QWindow *window, KeyboardFocus &keyboard, WindowShape *shape = nullptr);

    CommandReply call(const QString &command, const QJsonObject &args = {});

    // true: the window takes the keyboard (again, if it lost it meanwhile);
    // false: it gives the keyboard back, once, if it took it.
    Status setKeyboardWanted(bool wanted);

    // `changed` with the window's focus each time it changes, while `receiver` lives.
    void watchFocus(QObject *receiver, std::function<void(bool focused)> changed);
    // `cameForward` each time the window is exposed, while `receiver` lives.
    void watchBroughtForward(QObject *receiver, std::function<void()> cameForward);

private:
    CommandReply setDrawnArea(const QJsonObject &args);

    QWindow *m_window;
    KeyboardFocus &m_keyboard;
    WindowShape *m_shape;
    bool m_keyboardTaken = false;
};

} // namespace lumivale
