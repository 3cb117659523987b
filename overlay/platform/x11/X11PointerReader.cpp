#include "overlay/platform/x11/X11PointerReader.h"

#include <cstdlib>
#include <memory>

namespace lumivale {

X11PointerReader::X11PointerReader()
    : m_connection(xcb_connect(nullptr, nullptr))
{
    if (!xcb_connection_has_error(m_connection))
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

X11PointerReader::~X11PointerReader()
{
    xcb_disconnect(m_connection);
}

std::optional<QPoint> X11PointerReader::position() const
{
    if (m_root == XCB_NONE)
        return std::nullopt;
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr), &std::free);
    if (!reply)
        return std::nullopt;
    return QPoint(reply->root_x, reply->root_y);
}

} // namespace lumivale
