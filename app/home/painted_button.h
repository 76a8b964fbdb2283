#pragma once

#include <QAbstractButton>
#include <QVariantList>

#include <functional>

namespace vimo {

// A plain button that is only its painted face: no bezel, no hover highlight, no focus ring, and
// the whole rectangle takes the click. The face is a paint function over the button's rectangle.
class PaintedButton final : public QAbstractButton {
    Q_OBJECT
public:
    using Face = std::function<void(QPainter& painter, const QRectF& rect)>;

    explicit PaintedButton(QWidget* parent = nullptr);

    // shown names what the face shows: the button repaints only when that changed.
    void setFace(Face face, QSizeF naturalSize, QVariantList shown);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Face m_face;
    QSizeF m_naturalSize;
    QVariantList m_shown;
};

} // namespace vimo
