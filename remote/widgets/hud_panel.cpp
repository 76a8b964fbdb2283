#include "remote/widgets/hud_panel.h"

#include <QPainter>

namespace vimo {

HUDPanel::HUDPanel(std::function<VolumeHUDLook()> look)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint),
      m_look(std::move(look))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(VolumeHUDView::kSize.toSize());
    setWindowOpacity(0);
}

void HUDPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    VolumeHUDView::paint(painter, m_look());
}

} // namespace vimo
