#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <initializer_list>

struct _XDisplay;

namespace vimo::test {

// An X window id, as Xlib's Window.
using XWindowId = unsigned long;

// A connection of the program's own to an X server that looks at another program's window from
// outside, as a person and a window manager would: it finds the window, reads its state and
// pixels, and sends it the pointer and keys (through XTest) and the close request.
// X errors (a window that went away meanwhile) are ignored: every call then reports "nothing".
class XDisplayClient {
public:
    explicit XDisplayClient(const QString& displayName);
    ~XDisplayClient();
    XDisplayClient(const XDisplayClient&) = delete;
    XDisplayClient& operator=(const XDisplayClient&) = delete;

    bool isOpen() const { return m_display != nullptr; }

    // The largest top-level window that process pid made (by its _NET_WM_PID), a shown one before
    // a hidden one; 0 when there is none.
    XWindowId topLevelWindow(qint64 pid) const;
    // How many top-level windows of process pid are shown (a dialog counts too).
    int viewableWindows(qint64 pid) const;
    bool isViewable(XWindowId window) const;
    // Its place on the screen; empty when it is gone.
    QRect geometry(XWindowId window) const;
    // Its pixels (only part, in window coordinates, when part is given), as far as they are on the
    // screen; a null image when it is not viewable.
    QImage capture(XWindowId window, const QRect& part = QRect()) const;

    // The window that has the keyboard.
    XWindowId focusedWindow() const;
    // The window manager's part: the close request (WM_DELETE_WINDOW).
    void requestClose(XWindowId window);

    // The person's part: the pointer moved to a point of the window, a left click there, and one
    // key pressed and released while the modifiers (key symbols, e.g. XK_Control_L) are held.
    void movePointer(XWindowId window, const QPoint& at);
    // Where the pointer is on the screen, and a move of it to a point of the screen.
    QPoint pointerPosition() const;
    void movePointerTo(const QPoint& onScreen);
    void click(XWindowId window, const QPoint& at);
    // Turns the wheel by clicks at a point of the window: positive clicks scroll down.
    void scroll(XWindowId window, const QPoint& at, int clicks);
    void pressKey(unsigned long keysym, std::initializer_list<unsigned long> modifiers = {});

private:
    _XDisplay* m_display = nullptr;
};

// True for an image with nothing drawn in it: null, or a single colour (a window that is mapped
// but not painted yet shows what was below it, which on our servers is one colour).
bool isBlank(const QImage& image);

} // namespace vimo::test
