#include "platform/display/x_display.h"

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names: included last.
#include <X11/Xlib.h>

namespace vimo {
namespace {

int letRequestFail(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

void XDisplayCloser::operator()(_XDisplay* display) const
{
    XCloseDisplay(display);
}

XDisplayHandle openXDisplay(const QByteArray& name)
{
    XSetErrorHandler(letRequestFail);
    return XDisplayHandle(XOpenDisplay(name.isEmpty() ? nullptr : name.constData()));
}

} // namespace vimo
