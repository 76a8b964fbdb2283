#include "app/home/painted_button.h"

#include <QPainter>

#include <cmath>

namespace vimo {

PaintedButton::PaintedButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void PaintedButton::setFace(Face face, QSizeF naturalSize, QVariantList shown)
{
    m_face = std::move(face);
    if (naturalSize != m_naturalSize) {
        m_naturalSize = naturalSize;
        updateGeometry();
    }
    if (shown != m_shown) {
        m_shown = std::move(shown);
        update();
    }
}

QSize PaintedButton::sizeHint() const
{
    return {int(std::ceil(m_naturalSize.width())), int(std::ceil(m_naturalSize.height()))};
}

void PaintedButton::paintEvent(QPaintEvent*)
{
    if (!m_face)
        return;
    QPainter painter(this);
    m_face(painter, QRectF(rect()));
}

} // namespace vimo
