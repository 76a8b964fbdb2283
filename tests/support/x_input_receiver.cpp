#include "tests/support/x_input_receiver.h"

#include <QDeadlineTimer>
#include <QThread>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <clocale>
#include <utility>

namespace vimo::test {

XInputReceiver::XInputReceiver(const QString& displayName)
    : m_display(XOpenDisplay(displayName.toLocal8Bit().constData()))
{
    if (!m_display)
        return;
    const Window root = DefaultRootWindow(m_display);
    m_window = XCreateSimpleWindow(m_display, root, 0, 0, 1280, 800, 0, 0, 0);
    XSelectInput(m_display, m_window,
        KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ExposureMask);
    XMapRaised(m_display, m_window);
    XSync(m_display, False);
    waitFor(Expose);
    XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
    // Load the key map now, as a program does when it starts: Xlib loads it at the first
    // lookup and only then asks to hear of changes, so a change made meanwhile goes unseen.
    XKeysymToKeycode(m_display, XK_a);
    XSync(m_display, False);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    XSetLocaleModifiers("@im=none");
    m_inputMethod = XOpenIM(m_display, nullptr, nullptr, nullptr);
    if (m_inputMethod)
        m_inputContext = XCreateIC(
            m_inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, m_window, nullptr);
    m_events.clear();
}

XInputReceiver::~XInputReceiver()
{
    if (m_inputContext)
        XDestroyIC(m_inputContext);
    if (m_inputMethod)
        XCloseIM(m_inputMethod);
    if (m_display)
        XCloseDisplay(m_display);
}

bool XInputReceiver::waitFor(int type, int count)
{
    const QDeadlineTimer deadline(5'000);
    while (!deadline.hasExpired()) {
        readPending();
        if (std::count_if(m_events.begin(), m_events.end(), [type](const Received& r) { return r.type == type; })
            >= count)
            return true;
        QThread::msleep(5);
    }
    return false;
}

bool XInputReceiver::waitForText(qsizetype units)
{
    const QDeadlineTimer deadline(5'000);
    while (!deadline.hasExpired()) {
        readPending();
        if (typedText().size() >= units)
            return true;
        QThread::msleep(5);
    }
    return false;
}

std::vector<XInputReceiver::Received> XInputReceiver::take()
{
    readPending();
    return std::exchange(m_events, {});
}

QString XInputReceiver::typedText() const
{
    QString text;
    for (const Received& received : m_events) {
        if (received.type == KeyPress)
            text += received.text;
    }
    return text;
}

void XInputReceiver::readPending()
{
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        Received received;
        received.type = event.type;
        switch (event.type) {
        case KeyPress:
        case KeyRelease: {
            received.keysym = XLookupKeysym(&event.xkey, 0);
            if (event.type == KeyPress && m_inputContext) {
                char buffer[64] = {};
                KeySym symbol = NoSymbol;
                Status status = 0;
                const int length
                    = Xutf8LookupString(m_inputContext, &event.xkey, buffer, sizeof buffer - 1, &symbol, &status);
                received.text = QString::fromUtf8(buffer, length);
            }
            break;
        }
        case ButtonPress:
        case ButtonRelease:
            received.button = event.xbutton.button;
            received.position = QPoint(event.xbutton.x_root, event.xbutton.y_root);
            break;
        case MotionNotify:
            received.state = event.xmotion.state;
            received.position = QPoint(event.xmotion.x_root, event.xmotion.y_root);
            break;
        case MappingNotify:
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        default:
            break;
        }
        m_events.push_back(received);
    }
}

} // namespace vimo::test
