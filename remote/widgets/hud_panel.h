#pragma once

#include "remote/volume_hud_view.h"

#include <QWidget>

#include <functional>

namespace vimo {

// The floating window of the on-screen display: frameless, above other windows, never focused
// or activated, and transparent to clicks. It draws the look it is handed at each paint. Under a
// compositor it is see-through and fades; without one it is a solid window cut to the display's
// rounded shape, since a see-through window would show black corners there.
class HUDPanel : public QWidget {
    Q_OBJECT
public:
    HUDPanel(std::function<VolumeHUDLook()> look, bool composited);

    bool isComposited() const { return m_composited; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<VolumeHUDLook()> m_look;
    bool m_composited;
};

} // namespace vimo
