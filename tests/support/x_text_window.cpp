#include "tests/support/x_text_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <clocale>
#include <thread>

namespace vimo::test {
namespace {

bool waitForExposure(Display* display)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == Expose)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

XTextWindow::XTextWindow(const QString& displayName, long eventMask)
    : m_display(XOpenDisplay(displayName.toLocal8Bit().constData()))
{
    if (!m_display)
        return;
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1280, 800, 0, 0, 0);
    XSelectInput(m_display, m_window, eventMask | ExposureMask);
    XMapRaised(m_display, m_window);
    XSync(m_display, False);
    if (!waitForExposure(m_display))
        return;
    XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
    // Load the key map now, as a program does when it starts: Xlib loads it at the first
    // lookup and only then asks to hear of changes, so a change made meanwhile goes unseen.
    XKeysymToKeycode(m_display, XK_a);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    XSetLocaleModifiers("@im=none");
    m_method = XOpenIM(m_display, nullptr, nullptr, nullptr);
    if (m_method)
        m_context = XCreateIC(
            m_method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, m_window, nullptr);
    // What came before the window was ready is nobody's input; a key map change still counts.
    XSync(m_display, False);
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == MappingNotify)
            XRefreshKeyboardMapping(&event.xmapping);
    }
}

XTextWindow::~XTextWindow()
{
    if (m_context)
        XDestroyIC(m_context);
    if (m_method)
        XCloseIM(m_method);
    if (m_display)
        XCloseDisplay(m_display);
}

QString XTextWindow::text(XEvent& press) const
{
    if (!m_context)
        return {};
    char buffer[64] = {};
    KeySym symbol = NoSymbol;
    Status status = 0;
    const int length = Xutf8LookupString(m_context, &press.xkey, buffer, sizeof buffer - 1, &symbol, &status);
    return QString::fromUtf8(buffer, length);
}

} // namespace vimo::test
