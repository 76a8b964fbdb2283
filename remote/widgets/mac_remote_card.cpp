#include "remote/widgets/mac_remote_card.h"

#include "model/look_keys.h"
#include "platform/appearance/appearance.h"
#include "platform/clock/clock.h"
#include "platform/defaults/user_defaults.h"
#include "platform/timer/timers.h"
#include "remote/input_access.h"
#include "remote/remote_control_state.h"
#include "remote/widgets/flip_card.h"
#include "remote/widgets/remote_card_back.h"
#include "remote/widgets/remote_card_front.h"
#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <QVBoxLayout>

#include <cmath>

namespace vimo {
namespace {

VimoGlassCard faceCard(const RemoteCardModel& model, double glow)
{
    return {.cornerRadius = 22,
        .accent = model.accent().base,
        .glowOpacity = glow,
        .edge = VimoCardEdge::top,
        .style = model.cardStyle()};
}

VimoGlassCardFrame* frameAround(QWidget* content, UserDefaultsDomains& domains, Appearance& appearance)
{
    auto* frame = new VimoGlassCardFrame(VimoGlassCard{}, domains, appearance);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return frame;
}

} // namespace

MacRemoteCard::MacRemoteCard(Sources sources, QWidget* parent)
    : QWidget(parent),
      m_sources(sources),
      m_front(new RemoteCardFront(sources.appearance)),
      m_back(new RemoteCardBack(sources.appearance)),
      m_frontFrame(frameAround(m_front, sources.domains, sources.appearance)),
      m_backFrame(frameAround(m_back, sources.domains, sources.appearance)),
      m_flip(new FlipCard(m_frontFrame, m_backFrame, VimoGlassCardFrame::room(), sources.timers, sources.clock, this))
{
    const QMargins room = VimoGlassCardFrame::room();
    setFixedHeight(int(std::ceil(RemoteCardModel::kCardHeight)) + room.top() + room.bottom());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The width never depends on the height: a new height settles at once.
    connect(m_front, &RemoteCardFront::heightWanted, this,
        [this, room](int height) { setFixedHeight(height + room.top() + room.bottom()); });

    RemoteControlState& remote = sources.remote;
    for (auto changed : {&RemoteControlState::isListeningChanged, &RemoteControlState::pairingCodeChanged,
             &RemoteControlState::pairingExpiresAtChanged, &RemoteControlState::pairingAttemptsSpentChanged,
             &RemoteControlState::pairedDevicesChanged, &RemoteControlState::connectedDeviceIDsChanged})
        connect(&remote, changed, this, &MacRemoteCard::reload);
    connect(&sources.domains.standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(kPaletteKey) || key == QLatin1String(kCardStyleKey))
            reload();
    });
    connect(&sources.appearance, &Appearance::colorSchemeChanged, this, [this] {
        m_front->update();
        m_back->update();
    });
    connect(m_front, &RemoteCardFront::pairRequested, &remote, &RemoteControlState::startPairing);
    connect(m_front, &RemoteCardFront::unpairRequested, &remote, &RemoteControlState::unpair);
    connect(m_front, &RemoteCardFront::accessibilityRequested, this,
        [this] { m_sources.input.requestAccessibilityPrompt(); });
    connect(m_back, &RemoteCardBack::cancelRequested, &remote, &RemoteControlState::endPairing);
    connect(m_flip, &FlipCard::faceChanged, this, &MacRemoteCard::updateTimers);
    apply(RemoteCardModel(RemoteCardInputs::read(remote, sources.input, sources.domains)));
    updateTimers();
}

MacRemoteCard::~MacRemoteCard() = default;

QSize MacRemoteCard::sizeHint() const
{
    return {360, height()};
}

void MacRemoteCard::resizeEvent(QResizeEvent*)
{
    m_flip->setGeometry(rect());
}

void MacRemoteCard::reload()
{
    RemoteCardInputs inputs = RemoteCardInputs::read(m_sources.remote, m_sources.input, m_sources.domains);
    // Most refreshes find nothing new: they leave the faces as drawn.
    if (inputs != m_model.inputs())
        apply(RemoteCardModel(std::move(inputs)));
    updateTimers();
}

void MacRemoteCard::recheckAccess()
{
    // Everything else the card shows is announced by a signal. The trust costs a file read and a
    // round trip to the display server: it is asked once here.
    const RemoteCardInputs& shown = m_model.inputs();
    if (m_sources.input.isSandboxed() != shown.isSandboxed || m_sources.input.inputReady() != shown.inputReady)
        reload();
}

void MacRemoteCard::apply(RemoteCardModel model)
{
    if (model.inputs().pairingExpiresAt != m_model.inputs().pairingExpiresAt)
        m_expiryShownAt = {m_sources.clock.now(), m_sources.clock.monotonicNow()};
    m_model = std::move(model);
    m_frontFrame->setCard(faceCard(m_model, 0.12));
    m_backFrame->setCard(faceCard(m_model, 0.14));
    m_front->setModel(m_model);
    m_back->setModel(m_model);
    m_back->setNow(countdownNow());
    m_flip->setFlipped(m_model.isFlipped());
}

void MacRemoteCard::updateTimers()
{
    const bool visible = isVisible();
    const bool back = m_flip->backShowing();
    if (visible && !back) {
        if (!m_frontRefresh)
            m_frontRefresh = m_sources.timers.every(kFrontRefreshSeconds, [this] { recheckAccess(); });
    } else {
        m_frontRefresh.reset();
    }
    if (visible && back) {
        if (!m_countdown) {
            m_back->setNow(countdownNow());
            m_countdown = m_sources.timers.every(kCountdownSeconds, [this] { m_back->setNow(countdownNow()); });
        }
    } else {
        m_countdown.reset();
    }
}

TimePoint MacRemoteCard::countdownNow() const
{
    return m_expiryShownAt.wall + (m_sources.clock.monotonicNow() - m_expiryShownAt.monotonic);
}

void MacRemoteCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reload();
}

void MacRemoteCard::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTimers();
}

} // namespace vimo
