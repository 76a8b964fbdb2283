#include "remote/widgets/hud_panel.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace vimo {

HUDPanel::HUDPanel(std::function<VolumeHUDLook()> look, bool composited)
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint),
      m_look(std::move(look)),
      m_composited(composited)
{
    if (m_composited)
        setAttribute(Qt::WA_TranslucentBackground);
    else
        setMask(QRegion(VolumeHUDView::outline().toFillPolygon().toPolygon()));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(VolumeHUDView::kSize.toSize());
    setWindowOpacity(0);
}

void HUDPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    VolumeHUDLook look = m_look();
    look.opaque = !m_composited;
    VolumeHUDView::paint(painter, look);
}

} // namespace vimo
