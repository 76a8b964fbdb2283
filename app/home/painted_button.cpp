#include "app/home/painted_button.h"
#include "ui_kit/widgets/keyboard_access.h"

#include <QPainter>

#include <cmath>

namespace vimo {

PaintedButton::PaintedButton(QWidget* parent) : QAbstractButton(parent)
{
    FocusMark::install(*this, FocusMark::roundedRect(8));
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
