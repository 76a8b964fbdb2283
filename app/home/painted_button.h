#pragma once

#include <QAbstractButton>

#include <functional>

namespace vimo {

// A plain button that is only its painted face: no bezel, no hover highlight, no focus ring, and
// the whole rectangle takes the click. The face is a paint function over the button's rectangle.
class PaintedButton final : public QAbstractButton {
    Q_OBJECT
public:
    using Face = std::function<void(QPainter& painter, const QRectF& rect)>;

    explicit PaintedButton(QWidget* parent = nullptr);

    void setFace(Face face, QSizeF naturalSize);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Face m_face;
    QSizeF m_naturalSize;
};

} // namespace vimo
