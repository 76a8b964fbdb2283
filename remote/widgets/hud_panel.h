#pragma once

#include "remote/volume_hud_view.h"

#include <QWidget>

#include <functional>

namespace vimo {

// The floating window of the on-screen display: frameless, above other windows, never focused
// or activated, and transparent to clicks. It draws the look it is handed at each paint.
class HUDPanel : public QWidget {
    Q_OBJECT
public:
    explicit HUDPanel(std::function<VolumeHUDLook()> look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<VolumeHUDLook()> m_look;
};

} // namespace vimo
