#include "platform/display/compositing_status.h"

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names: included last.
#include <X11/Xlib.h>

namespace vimo {

XCompositingStatus::XCompositingStatus(QByteArray displayName) : m_displayName(std::move(displayName))
{
}

XCompositingStatus::~XCompositingStatus() = default;

bool XCompositingStatus::isCompositing()
{
    if (!m_tried) {
        m_tried = true;
        if (!m_displayName.isEmpty())
            m_display = openXDisplay(m_displayName);
        if (m_display) {
            const QByteArray name
                = QByteArrayLiteral("_NET_WM_CM_S").append(QByteArray::number(DefaultScreen(m_display.get())));
            m_selection = XInternAtom(m_display.get(), name.constData(), False);
        }
    }
    if (!m_display)
        return true;
    return XGetSelectionOwner(m_display.get(), Atom(m_selection)) != 0;
}

} // namespace vimo
