#pragma once

#include "platform/display/x_display.h"

#include <QByteArray>

namespace vimo {

// Whether a compositing manager draws the desktop, so that see-through windows and window
// opacity work. Asked again at each call: a compositor may start or stop at any time.
class CompositingStatus {
public:
    virtual ~CompositingStatus() = default;
    virtual bool isCompositing() = 0;
};

// The X server's answer: a compositing manager owns the _NET_WM_CM_S<screen> selection of the
// default screen. Without an X server (another display system composites always) the answer is
// yes. The connection is opened at the first call.
class XCompositingStatus final : public CompositingStatus {
public:
    // The display named by $DISPLAY unless given.
    explicit XCompositingStatus(QByteArray displayName = qgetenv("DISPLAY"));
    ~XCompositingStatus() override;
    XCompositingStatus(const XCompositingStatus&) = delete;
    XCompositingStatus& operator=(const XCompositingStatus&) = delete;

    bool isCompositing() override;

private:
    QByteArray m_displayName;
    bool m_tried = false;
    XDisplayHandle m_display;
    unsigned long m_selection = 0;
};

} // namespace vimo
