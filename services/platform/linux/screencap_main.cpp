// lumivale-screencap FILE: writes a JPEG of the whole X screen to FILE.
//
// X11 cannot keep a window out of a capture, so the windows of the program
// that started us (our parent process, by _NET_WM_PID) are given an empty
// bounding shape for the moment of the capture: the server then shows and
// exposes what lies beneath, and we wait until those windows have repainted
// before reading the pixels. The shapes are put back before we exit (only
// SIGKILL can stop that).
//
// On a Wayland session the X server (XWayland) shows only X11 windows, so the
// picture comes from the desktop's screenshot portal instead; our windows are
// hidden the same way first, since the HUD is an X11 window there too.
//
// Exit status 0 when the file was written, 1 otherwise (message on stderr).

#include "services/platform/linux/PortalScreenshot.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QThread>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> owned(T *reply)
{
    return Reply<T>(reply, &std::free);
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Hides the viewable windows of one process and restores their bounding shapes on destruction.
class ProcessWindowHider {
public:
    ProcessWindowHider(xcb_connection_t *connection, xcb_window_t root, uint32_t pid)
        : m_connection(connection)
        , m_pidAtom(internAtom(connection, "_NET_WM_PID"))
        , m_pid(pid)
    {
        // Without a window manager top-level windows are children of the
        // root; a reparenting one puts them one level lower, inside its frame.
        for (const xcb_window_t topLevel : children(root)) {
            if (!isViewableOutput(topLevel))
                continue;
            if (belongsToProcess(topLevel)) {
                hide(topLevel);
                continue;
            }
            for (const xcb_window_t client : children(topLevel)) {
                if (belongsToProcess(client)) {
                    hide(topLevel);
                    break;
                }
            }
        }
        roundTrip();
    }

    ~ProcessWindowHider()
    {
        for (const Hidden &hidden : m_hidden) {
            if (hidden.wasShaped) {
                xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, hidden.ordering,
                    hidden.window, 0, 0, static_cast<uint32_t>(hidden.rectangles.size()),
                    hidden.rectangles.constData());
            } else {
                xcb_shape_mask(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, hidden.window, 0, 0,
                    XCB_PIXMAP_NONE);
            }
        }
        roundTrip();
    }

    bool hidAny() const { return !m_hidden.isEmpty(); }

private:
    struct Hidden {
        xcb_window_t window;
        bool wasShaped;
        uint8_t ordering;
        QList<xcb_rectangle_t> rectangles;
    };

    void roundTrip()
    {
        owned(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    QList<xcb_window_t> children(xcb_window_t window) const
    {
        const auto tree
            = owned(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree)
            return {};
        const xcb_window_t *first = xcb_query_tree_children(tree.get());
        return QList<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
    }

    bool isViewableOutput(xcb_window_t window) const
    {
        const auto attributes = owned(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
            && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    }

    bool belongsToProcess(xcb_window_t window) const
    {
        const auto property = owned(xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        return property && xcb_get_property_value_length(property.get()) == 4
            && *static_cast<const uint32_t *>(xcb_get_property_value(property.get())) == m_pid;
    }

    void hide(xcb_window_t window)
    {
        Hidden hidden { window, false, XCB_CLIP_ORDERING_UNSORTED, {} };
        const auto extents = owned(xcb_shape_query_extents_reply(
            m_connection, xcb_shape_query_extents(m_connection, window), nullptr));
        if (extents && extents->bounding_shaped) {
            const auto rectangles = owned(xcb_shape_get_rectangles_reply(m_connection,
                xcb_shape_get_rectangles(m_connection, window, XCB_SHAPE_SK_BOUNDING), nullptr));
            if (rectangles) {
                const xcb_rectangle_t *first = xcb_shape_get_rectangles_rectangles(rectangles.get());
                hidden.wasShaped = true;
                hidden.ordering = rectangles->ordering;
                hidden.rectangles = QList<xcb_rectangle_t>(
                    first, first + xcb_shape_get_rectangles_rectangles_length(rectangles.get()));
            }
        }
        xcb_shape_rectangles(m_connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
            XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0, nullptr);
        m_hidden.append(hidden);
    }

    xcb_connection_t *m_connection;
    xcb_atom_t m_pidAtom;
    uint32_t m_pid;
    QList<Hidden> m_hidden;
};

QImage grabScreen(xcb_connection_t *connection, const xcb_screen_t *screen)
{
    const auto image = owned(xcb_get_image_reply(connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, screen->width_in_pixels,
            screen->height_in_pixels, ~0u),
        nullptr));
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    if (!image || image->depth < 24 || xcb_get_image_data_length(image.get()) < width * height * 4)
        return {};
    const uchar *data = xcb_get_image_data(image.get());
    return QImage(data, width, height, width * 4, QImage::Format_RGB32).copy();
}

// Windows beneath repaint in their own processes once exposed; wait until
// two grabs in a row agree (and at least a short moment has passed).
QImage grabWhenSettled(xcb_connection_t *connection, const xcb_screen_t *screen)
{
    constexpr unsigned long settleStepMs = 60;
    constexpr int maxSteps = 25;
    QThread::msleep(settleStepMs);
    QImage previous = grabScreen(connection, screen);
    for (int step = 0; step < maxSteps && !previous.isNull(); ++step) {
        QThread::msleep(settleStepMs);
        QImage current = grabScreen(connection, screen);
        if (current == previous)
            return current;
        previous = std::move(current);
    }
    return previous;
}

class TerminationHeld {
public:
    TerminationHeld()
    {
        sigemptyset(&m_signals);
        for (const int signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
            sigaddset(&m_signals, signal);
        sigprocmask(SIG_BLOCK, &m_signals, nullptr);
    }
    ~TerminationHeld() { sigprocmask(SIG_UNBLOCK, &m_signals, nullptr); }
    TerminationHeld(const TerminationHeld &) = delete;
    TerminationHeld &operator=(const TerminationHeld &) = delete;

private:
    sigset_t m_signals;
};

int saveImage(const QImage &image, const char *file)
{
    if (!image.save(QString::fromLocal8Bit(file), "JPG")) {
        std::fprintf(stderr, "lumivale-screencap: cannot write %s\n", file);
        return 1;
    }
    return 0;
}

int captureThroughPortal(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    lumivale::PortalScreenshot shot;
    {
        // An interrupt while the windows are hidden would leave them invisible.
        const TerminationHeld held;
        int screenNumber = 0;
        xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
        std::optional<ProcessWindowHider> hider;
        if (!xcb_connection_has_error(connection)) {
            xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
            for (int i = 0; i < screenNumber; ++i)
                xcb_screen_next(&screens);
            hider.emplace(connection, screens.data->root, static_cast<uint32_t>(getppid()));
            // The compositor shows the change at its next frame.
            if (hider->hidAny())
                QThread::msleep(150);
        }
        shot = lumivale::takePortalScreenshot();
        hider.reset();
        xcb_disconnect(connection);
    }
    if (shot.image.isNull()) {
        std::fprintf(stderr, "%s\n", qPrintable(shot.error));
        return 1;
    }
    return saveImage(shot.image, argv[1]);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumivale-screencap FILE\n");
        return 1;
    }
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return captureThroughPortal(argc, argv);
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "lumivale-screencap: cannot connect to the X server\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t *screen = screens.data;

    // An interrupt while the windows are hidden would leave them invisible:
    // hold the usual termination signals until their shapes are back.
    QImage image;
    {
        const TerminationHeld held;
        const ProcessWindowHider hider(connection, screen->root, static_cast<uint32_t>(getppid()));
        image = hider.hidAny() ? grabWhenSettled(connection, screen) : grabScreen(connection, screen);
    }
    xcb_disconnect(connection);

    if (image.isNull()) {
        std::fprintf(stderr, "lumivale-screencap: the X server gave no image of the screen\n");
        return 1;
    }
    return saveImage(image, argv[1]);
}
