#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include "platform/appearance/appearance.h"
#include "platform/defaults/user_defaults.h"

#include <QChildEvent>
#include <QPainter>

#include <cmath>

namespace vimo {

class VimoGlassCardFrame::Overlay final : public QWidget {
public:
    explicit Overlay(VimoGlassCardFrame& frame) : QWidget(&frame), m_frame(frame)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_frame.m_card.paintOverlay(painter, m_frame.cardRect(), m_frame.resolvedStyle(), m_frame.colorScheme());
    }

private:
    VimoGlassCardFrame& m_frame;
};

VimoGlassCardFrame::VimoGlassCardFrame(
    VimoGlassCard card, UserDefaultsDomains& domains, Appearance& appearance, QWidget* parent)
    : QWidget(parent), m_card(std::move(card)), m_domains(domains), m_appearance(appearance)
{
    m_overlay = new Overlay(*this);
    setContentsMargins(room());
    connect(&m_appearance, &Appearance::colorSchemeChanged, this, &VimoGlassCardFrame::repaintAll);
    // The palette changes nothing drawn, but a card redraws with the rest of the window on it.
    connect(&m_domains.standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(kCardStyleKey) || key == QLatin1String(kPaletteKey))
            repaintAll();
    });
}

VimoGlassCardFrame::~VimoGlassCardFrame() = default;

QMargins VimoGlassCardFrame::room()
{
    const QMarginsF room = VimoGlassCard::shadowMargins();
    return {int(std::ceil(room.left())), int(std::ceil(room.top())), int(std::ceil(room.right())),
        int(std::ceil(room.bottom()))};
}

void VimoGlassCardFrame::setCard(VimoGlassCard card)
{
    m_card = std::move(card);
    repaintAll();
}

QRectF VimoGlassCardFrame::cardRect() const
{
    return QRectF(contentsRect());
}

CardStyle VimoGlassCardFrame::resolvedStyle() const
{
    return m_card.resolvedStyle(m_domains);
}

ColorScheme VimoGlassCardFrame::colorScheme() const
{
    return m_appearance.colorScheme();
}

bool VimoGlassCardFrame::event(QEvent* event)
{
    // The overlay stays above every child, also those added later.
    if (m_overlay && event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child() != m_overlay)
        m_overlay->raise();
    return QWidget::event(event);
}

void VimoGlassCardFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_card.paintBackground(painter, cardRect(), resolvedStyle(), colorScheme());
}

void VimoGlassCardFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

void VimoGlassCardFrame::repaintAll()
{
    update();
    m_overlay->update();
}

} // namespace vimo
