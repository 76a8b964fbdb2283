#pragma once

#include <QByteArray>

#include <memory>

struct _XDisplay;

namespace vimo {

struct XDisplayCloser {
    void operator()(_XDisplay* display) const;
};
using XDisplayHandle = std::unique_ptr<_XDisplay, XDisplayCloser>;

// Every Xlib connection of the process is opened here, so that all of them live under one error
// policy: Xlib's own handler ends the process on any protocol error, while for our adapters a failed
// request only means that an event was not made or a reading is missing, which each call already
// reports by its result. The policy lets such errors pass quietly; fatal I/O errors (the server
// gone) stay Xlib's. An empty name opens $DISPLAY; nothing when no server answers.
XDisplayHandle openXDisplay(const QByteArray& name);

} // namespace vimo
