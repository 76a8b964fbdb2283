#include "ui_kit/widgets/kit_scroll_bar.h"

#include "ui_kit/widgets/keyboard_access.h"

#include "platform/appearance/appearance.h"
#include "ui_kit/vimo_theme.h"

#include <QEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollArea>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

namespace vimo {
namespace {

constexpr int kMinimumThumb = 28;
constexpr qreal kThumbWidth = 6;
constexpr qreal kActiveThumbWidth = 8;
constexpr qreal kThumbInset = 2;
constexpr double kThumbOpacity = 0.28;
constexpr double kActiveThumbOpacity = 0.45;

} // namespace

// Lays the bar out as one groove with the thumb in it (no line buttons) and paints the thumb; the
// stock scroll bar logic (dragging, paging, the wheel) works on these rectangles unchanged.
class KitScrollBar::Style final : public QProxyStyle {
public:
    Style() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) { }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent: return kExtent;
        case PM_ScrollBarSliderMin: return kMinimumThumb;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
        const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar)
            return QProxyStyle::subControlRect(control, option, part, widget);
        const QRect groove = bar->rect;
        const bool vertical = bar->orientation == Qt::Vertical;
        const int length = vertical ? groove.height() : groove.width();
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        int thumb
            = range > 0 ? int(qint64(length) * bar->pageStep / std::max<qint64>(1, range + bar->pageStep)) : length;
        thumb = std::clamp(thumb, std::min(kMinimumThumb, length), std::max(0, length));
        const int start
            = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - thumb, bar->upsideDown);
        const QRect slider = vertical ? QRect(groove.left(), groove.top() + start, groove.width(), thumb)
                                      : QRect(groove.left() + start, groove.top(), thumb, groove.height());
        switch (part) {
        case SC_ScrollBarSlider: return slider;
        case SC_ScrollBarGroove: return groove;
        case SC_ScrollBarSubPage:
            return vertical ? QRect(groove.left(), groove.top(), groove.width(), slider.top() - groove.top())
                            : QRect(groove.left(), groove.top(), slider.left() - groove.left(), groove.height());
        case SC_ScrollBarAddPage:
            return vertical
                ? QRect(groove.left(), slider.bottom() + 1, groove.width(), groove.bottom() - slider.bottom())
                : QRect(slider.right() + 1, groove.top(), groove.right() - slider.right(), groove.height());
        default: return {};
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget) const override
    {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        if (bar->maximum <= bar->minimum)
            return;
        const bool active = (bar->state & State_MouseOver)
            || (bar->activeSubControls & SC_ScrollBarSlider && bar->state & State_Sunken);
        const qreal width = active ? kActiveThumbWidth : kThumbWidth;
        QRectF thumb = subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget);
        if (bar->orientation == Qt::Vertical)
            thumb = QRectF(
                thumb.center().x() - width / 2, thumb.top() + kThumbInset, width, thumb.height() - 2 * kThumbInset);
        else
            thumb = QRectF(
                thumb.left() + kThumbInset, thumb.center().y() - width / 2, thumb.width() - 2 * kThumbInset, width);
        QColor color = bar->palette.color(QPalette::WindowText);
        color.setAlphaF(float(color.alphaF() * (active ? kActiveThumbOpacity : kThumbOpacity)));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawRoundedRect(thumb, width / 2, width / 2);
        painter->restore();
    }
};

KitScrollBar::KitScrollBar(Qt::Orientation orientation, Appearance& appearance, QWidget* parent)
    : QScrollBar(orientation, parent), m_appearance(appearance), m_style(std::make_unique<Style>())
{
    setStyle(m_style.get());
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    applyColors();
    connect(&m_appearance, &Appearance::colorSchemeChanged, this, &KitScrollBar::applyColors);
}

KitScrollBar::~KitScrollBar()
{
    // The widget must not outlive its style's last use.
    setStyle(nullptr);
}

QColor KitScrollBar::thumbColor() const
{
    return VimoTheme::foregroundStrong().resolved(m_appearance.colorScheme());
}

void KitScrollBar::applyColors()
{
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, thumbColor());
    setPalette(colors);
    update();
}

bool KitScrollBar::event(QEvent* event)
{
    // The thumb widens while the pointer is on the bar.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QScrollBar::event(event);
}

void useKitScrolling(QScrollArea& area, Appearance& appearance)
{
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBar(new KitScrollBar(Qt::Vertical, appearance));
    area.viewport()->setAutoFillBackground(false);
    scrollWithKeys(area);
}

} // namespace vimo
