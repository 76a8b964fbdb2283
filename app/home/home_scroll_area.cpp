#include "app/home/home_scroll_area.h"

#include "ui_kit/widgets/keyboard_access.h"
#include "ui_kit/widgets/kit_scroll_bar.h"

#include <QScrollBar>

namespace vimo {

HomeScrollArea::HomeScrollArea(Appearance& appearance, QWidget* parent)
    : QScrollArea(parent), m_indicator(new KitScrollBar(Qt::Vertical, appearance, this))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    scrollWithKeys(*this);
    // The area's own bars never take room; the indicator mirrors the vertical one.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    QScrollBar* bar = verticalScrollBar();
    m_indicator->setFocusPolicy(Qt::NoFocus);
    m_indicator->hide();
    connect(bar, &QScrollBar::rangeChanged, m_indicator, [this, bar](int minimum, int maximum) {
        m_indicator->setRange(minimum, maximum);
        m_indicator->setPageStep(bar->pageStep());
        m_indicator->setSingleStep(bar->singleStep());
        m_indicator->setVisible(maximum > minimum);
        m_indicator->raise();
    });
    connect(bar, &QScrollBar::valueChanged, m_indicator, &QScrollBar::setValue);
    connect(m_indicator, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
}

void HomeScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    placeIndicator();
}

void HomeScrollArea::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    m_dragScroller.watchWindow();
}

void HomeScrollArea::hideEvent(QHideEvent* event)
{
    QScrollArea::hideEvent(event);
    m_dragScroller.stop();
}

void HomeScrollArea::placeIndicator()
{
    const int width = m_indicator->sizeHint().width();
    m_indicator->setGeometry(this->width() - width, 0, width, height());
}

} // namespace vimo
