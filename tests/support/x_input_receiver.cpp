#include "tests/support/x_input_receiver.h"

#include <QDeadlineTimer>
#include <QThread>

#include <X11/Xutil.h>

#include <algorithm>
#include <utility>

namespace vimo::test {

XInputReceiver::XInputReceiver(const QString& displayName)
    : m_window(displayName, KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask)
{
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
    Display* const display = m_window.display();
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        Received received;
        received.type = event.type;
        switch (event.type) {
        case KeyPress:
        case KeyRelease: {
            received.keysym = XLookupKeysym(&event.xkey, 0);
            if (event.type == KeyPress)
                received.text = m_window.text(event);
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
        case MappingNotify: XRefreshKeyboardMapping(&event.xmapping); break;
        default: break;
        }
        m_events.push_back(received);
    }
}

} // namespace vimo::test
