#include "widget/card_pictures.h"

#include "ui_kit/blurred_shadow.h"

#include <QCache>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace vimo {
namespace {

// Enough for the cards of a few extra-large widgets at twice the pixels.
constexpr qsizetype kCacheKilobytes = 24 * 1024;
// Pictures are kept while one of this many latest paints used them: a look changed or a widget
// removed leaves its pictures behind only that long.
constexpr quint64 kPaintsKept = 12;
// The glows of cards end up in their pictures; those of the indicators are small.
constexpr qsizetype kGlowKilobytes = 2 * 1024;
// Larger cards are rare and drawn directly.
constexpr qreal kMaxSide = 4096;

enum class Layer : char { background, overlay };

struct Picture {
    QImage image;
    quint64 lastPaint = 0;
};

thread_local QCache<QByteArray, Picture> t_pictures(kCacheKilobytes);
thread_local quint64 t_paint = 0;

void appendNumber(QByteArray& key, qreal value)
{
    const qint64 fixed = std::llround(value * 256);
    key.append(reinterpret_cast<const char*>(&fixed), sizeof fixed);
}

// The pixel ratio the painter applies beneath its world transform, which is not always its
// device's: a ratio below 1 is not applied at all. 0 when more than an even scale lies beneath.
qreal appliedPixelRatio(const QPainter& painter)
{
    const QTransform& world = painter.worldTransform();
    if (!world.isInvertible())
        return 0;
    const QTransform beneath = world.inverted() * painter.deviceTransform();
    const bool evenScale = beneath.type() <= QTransform::TxScale && qFuzzyIsNull(beneath.dx())
        && qFuzzyIsNull(beneath.dy()) && qFuzzyCompare(beneath.m11(), beneath.m22());
    return evenScale ? beneath.m11() : 0;
}

void paintLayer(
    Layer layer, QPainter& painter, const VimoGlassCard& card, const QRectF& rect, CardStyle style, ColorScheme scheme)
{
    if (layer == Layer::background)
        card.paintBackground(painter, rect, style, scheme);
    else
        card.paintOverlay(painter, rect, style, scheme);
}

void paintCached(
    Layer layer, QPainter& painter, const VimoGlassCard& card, const QRectF& rect, CardStyle style, ColorScheme scheme)
{
    const QTransform device = painter.deviceTransform();
    const qreal ratio = appliedPixelRatio(painter);
    const QRectF spill = device.mapRect(rect.marginsAdded(VimoGlassCard::shadowMargins()));
    if (device.type() > QTransform::TxScale || !(ratio > 0) || painter.opacity() != 1 || !spill.isValid()
        || !(spill.width() < kMaxSide && spill.height() < kMaxSide)) {
        paintLayer(layer, painter, card, rect, style, scheme);
        return;
    }
    // Whole device pixels: the card keeps its place within a pixel, so the copy matches a direct
    // draw, and the picture has the pixel ratio the painter applies, which the glow is blurred at.
    const QPoint origin(int(std::floor(spill.left())), int(std::floor(spill.top())));
    const QTransform local
        = painter.worldTransform() * QTransform::fromTranslate(-origin.x() / ratio, -origin.y() / ratio);
    const QRectF placed = (device * QTransform::fromTranslate(-origin.x(), -origin.y())).mapRect(rect);

    QByteArray key;
    key.append(char(layer));
    key.append(char(style));
    key.append(char(scheme));
    key.append(char(card.edge));
    key.append(char(card.glowOpacity > 0));
    const QRgba64 accent = card.accent.resolved(scheme).rgba64();
    key.append(reinterpret_cast<const char*>(&accent), sizeof accent);
    for (const qreal number :
        {card.cornerRadius, ratio, device.m11(), device.m22(), placed.x(), placed.y(), placed.width(), placed.height()})
        appendNumber(key, number);

    Picture* picture = t_pictures.object(key);
    if (!picture) {
        auto made = std::make_unique<Picture>();
        QImage& image = made->image;
        image = QImage(int(std::ceil(spill.right())) - origin.x() + 1, int(std::ceil(spill.bottom())) - origin.y() + 1,
            QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter imagePainter(&image);
            imagePainter.setRenderHints(painter.renderHints());
            imagePainter.setWorldTransform(local);
            paintLayer(layer, imagePainter, card, rect, style, scheme);
        }
        picture = made.get();
        const qsizetype kilobytes = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
        if (!t_pictures.insert(key, made.release(), kilobytes)) {
            // Too large for the cache: QCache has already deleted it.
            paintLayer(layer, painter, card, rect, style, scheme);
            return;
        }
    }
    picture->lastPaint = t_paint;
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPointF(origin) / ratio, picture->image);
    painter.restore();
}

} // namespace

void beginCardPicturesPaint()
{
    ++t_paint;
    for (const QByteArray& key : t_pictures.keys()) {
        if (t_pictures.object(key)->lastPaint + kPaintsKept < t_paint)
            t_pictures.remove(key);
    }
    limitBlurredShadowCache(kGlowKilobytes);
}

qsizetype cardPictureKilobytes()
{
    return t_pictures.totalCost();
}

void paintCardBackground(
    QPainter& painter, const VimoGlassCard& card, const QRectF& rect, CardStyle style, ColorScheme scheme)
{
    paintCached(Layer::background, painter, card, rect, style, scheme);
}

void paintCardOverlay(
    QPainter& painter, const VimoGlassCard& card, const QRectF& rect, CardStyle style, ColorScheme scheme)
{
    paintCached(Layer::overlay, painter, card, rect, style, scheme);
}

} // namespace vimo
