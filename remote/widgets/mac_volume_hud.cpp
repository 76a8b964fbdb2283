#include "remote/widgets/mac_volume_hud.h"

#include "platform/display/compositing_status.h"
#include "platform/timer/timers.h"
#include "remote/widgets/hud_panel.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace vimo {
namespace {

// From the bottom of the screen's free area to the bottom of the panel.
constexpr double kBottomMargin = 90;

} // namespace

MacVolumeHUD::MacVolumeHUD(Sources sources)
    : m_timers(sources.timers),
      m_defaults(sources.defaults),
      m_compositing(sources.compositing),
      m_panel(makePanel(true)),
      m_fade(sources.timers, sources.clock, [this](double opacity) { m_panel->setWindowOpacity(opacity); })
{
}

std::unique_ptr<HUDPanel> MacVolumeHUD::makePanel(bool composited)
{
    auto panel = std::make_unique<HUDPanel>(
        [this] {
            return VolumeHUDLook{m_model.kind(), m_model.volume(), m_model.muted(), currentPalette(m_defaults)};
        },
        composited);
    for (auto changed : {&VolumeHUDModel::kindChanged, &VolumeHUDModel::volumeChanged, &VolumeHUDModel::mutedChanged})
        QObject::connect(&m_model, changed, panel.get(), qOverload<>(&QWidget::update));
    return panel;
}

void MacVolumeHUD::matchCompositor()
{
    const bool composited = !m_compositing || m_compositing->isCompositing();
    if (m_panel->isVisible() || m_panel->isComposited() == composited)
        return;
    m_panel = makePanel(composited);
    m_panel->setWindowOpacity(m_fade.opacity());
}

MacVolumeHUD::~MacVolumeHUD() = default;

void MacVolumeHUD::show(HUDKind kind, double value, bool muted)
{
    m_model.setKind(kind);
    m_model.setVolume(value);
    m_model.setMuted(muted);
    if (!m_isShowing)
        matchCompositor();
    place();
    if (!m_isShowing) {
        m_isShowing = true;
        m_panel->show();
        m_fade.start(1, kFadeInSeconds); // from wherever a fade-out left it
    }
    m_hideTask = m_timers.after(kShownSeconds, [this] { hide(); });
}

void MacVolumeHUD::hide()
{
    m_isShowing = false;
    m_fade.start(0, kFadeOutSeconds, [this] {
        if (!m_isShowing)
            m_panel->hide();
    });
}

void MacVolumeHUD::place()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return; // keeps its last place
    const QRectF area = screen->availableGeometry();
    const QPointF origin(area.center().x() - VolumeHUDView::kSize.width() / 2,
        area.bottom() - kBottomMargin - VolumeHUDView::kSize.height());
    m_panel->move(QPoint(int(std::lround(origin.x())), int(std::lround(origin.y()))));
}

} // namespace vimo
