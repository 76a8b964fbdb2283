#include "tests/support/x_display_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vimo::test {
namespace {

int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

// The process that made a window, as it says in _NET_WM_PID; 0 when it does not say.
qint64 processOf(Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
            &format, &items, &after, &value)
            != Success
        || !value)
        return 0;
    const qint64 pid = format == 32 && items == 1 ? qint64(*reinterpret_cast<const unsigned long*>(value)) : 0;
    XFree(value);
    return pid;
}

} // namespace

XDisplayClient::XDisplayClient(const QString& displayName)
{
    // Xlib's own handler ends the program at the first error, such as reading a window that has
    // just gone away.
    XSetErrorHandler(ignoreError);
    // No name would be Xlib's DISPLAY: the developer's own screen, never a test's.
    if (!displayName.isEmpty())
        m_display = XOpenDisplay(displayName.toLocal8Bit().constData());
}

XDisplayClient::~XDisplayClient()
{
    if (m_display)
        XCloseDisplay(m_display);
}

namespace {

// The top-level windows of process pid, with their attributes.
std::vector<std::pair<Window, XWindowAttributes>> windowsOf(Display* display, qint64 pid)
{
    std::vector<std::pair<Window, XWindowAttributes>> windows;
    if (!display)
        return windows;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return windows;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (processOf(display, children[i]) == pid && XGetWindowAttributes(display, children[i], &attributes))
            windows.emplace_back(children[i], attributes);
    }
    if (children)
        XFree(children);
    return windows;
}

} // namespace

XWindowId XDisplayClient::topLevelWindow(qint64 pid) const
{
    XWindowId found = 0;
    std::pair<bool, qint64> foundRank(false, 0);
    for (const auto& [window, attributes] : windowsOf(m_display, pid)) {
        // A shown window before any hidden one left from an earlier opening.
        const std::pair rank(attributes.map_state == IsViewable, qint64(attributes.width) * attributes.height);
        if (rank > foundRank) {
            found = window;
            foundRank = rank;
        }
    }
    return found;
}

int XDisplayClient::viewableWindows(qint64 pid) const
{
    const auto windows = windowsOf(m_display, pid);
    return int(std::count_if(
        windows.begin(), windows.end(), [](const auto& window) { return window.second.map_state == IsViewable; }));
}

bool XDisplayClient::isViewable(XWindowId window) const
{
    XWindowAttributes attributes{};
    return m_display && XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

QRect XDisplayClient::geometry(XWindowId window) const
{
    XWindowAttributes attributes{};
    if (!m_display || !XGetWindowAttributes(m_display, window, &attributes))
        return {};
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(m_display, window, attributes.root, 0, 0, &x, &y, &child))
        return {};
    return {x, y, attributes.width, attributes.height};
}

QImage XDisplayClient::capture(XWindowId window, const QRect& part) const
{
    const QRect place = geometry(window);
    if (place.isEmpty() || !isViewable(window))
        return {};
    // XGetImage refuses any part of a window that is off the screen.
    const QRect screen(
        0, 0, DisplayWidth(m_display, DefaultScreen(m_display)), DisplayHeight(m_display, DefaultScreen(m_display)));
    const QRect wanted = (part.isNull() ? QRect(QPoint(0, 0), place.size()) : part)
                             .intersected(screen.translated(-place.topLeft()))
                             .intersected(QRect(QPoint(0, 0), place.size()));
    if (wanted.isEmpty())
        return {};
    XImage* pixels = XGetImage(m_display, window, wanted.x(), wanted.y(), unsigned(wanted.width()),
        unsigned(wanted.height()), AllPlanes, ZPixmap);
    if (!pixels)
        return {};
    // Xvfb's 24-bit screens hold each pixel as 32 bits, 0x__RRGGBB.
    QImage image;
    if (pixels->bits_per_pixel == 32 && pixels->byte_order == LSBFirst && pixels->red_mask == 0xff0000
        && pixels->green_mask == 0xff00 && pixels->blue_mask == 0xff) {
        image = QImage(wanted.size(), QImage::Format_RGB32);
        for (int y = 0; y < wanted.height(); ++y) {
            const auto* from = reinterpret_cast<const quint32*>(pixels->data + qsizetype(y) * pixels->bytes_per_line);
            auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < wanted.width(); ++x)
                to[x] = from[x] | 0xff000000u;
        }
    }
    XDestroyImage(pixels);
    return image;
}

XWindowId XDisplayClient::focusedWindow() const
{
    Window focused = 0;
    int revert = 0;
    if (m_display)
        XGetInputFocus(m_display, &focused, &revert);
    return focused;
}

void XDisplayClient::requestClose(XWindowId window)
{
    if (!m_display)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XSync(m_display, False);
}

void XDisplayClient::movePointer(XWindowId window, const QPoint& at)
{
    const QRect place = geometry(window);
    if (place.isEmpty())
        return;
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), place.x() + at.x(), place.y() + at.y(), CurrentTime);
    XSync(m_display, False);
}

QPoint XDisplayClient::pointerPosition() const
{
    if (!m_display)
        return {};
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned int mask = 0;
    XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return {rootX, rootY};
}

void XDisplayClient::movePointerTo(const QPoint& onScreen)
{
    if (!m_display)
        return;
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), onScreen.x(), onScreen.y(), CurrentTime);
    XSync(m_display, False);
}

void XDisplayClient::click(XWindowId window, const QPoint& at)
{
    movePointer(window, at);
    if (!m_display)
        return;
    XTestFakeButtonEvent(m_display, Button1, True, CurrentTime);
    XTestFakeButtonEvent(m_display, Button1, False, CurrentTime);
    XSync(m_display, False);
}

void XDisplayClient::scroll(XWindowId window, const QPoint& at, int clicks)
{
    movePointer(window, at);
    if (!m_display)
        return;
    // X reports the wheel as buttons 4 (up) and 5 (down).
    const unsigned int button = clicks > 0 ? Button5 : Button4;
    for (int i = 0; i < std::abs(clicks); ++i) {
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    }
    XSync(m_display, False);
}

void XDisplayClient::pressKey(unsigned long keysym, std::initializer_list<unsigned long> modifiers)
{
    if (!m_display)
        return;
    std::vector<KeyCode> held;
    for (unsigned long modifier : modifiers) {
        held.push_back(XKeysymToKeycode(m_display, modifier));
        XTestFakeKeyEvent(m_display, held.back(), True, CurrentTime);
    }
    const KeyCode key = XKeysymToKeycode(m_display, keysym);
    XTestFakeKeyEvent(m_display, key, True, CurrentTime);
    XTestFakeKeyEvent(m_display, key, False, CurrentTime);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
    XSync(m_display, False);
}

bool isBlank(const QImage& image)
{
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

} // namespace vimo::test
