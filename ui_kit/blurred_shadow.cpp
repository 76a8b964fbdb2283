#include "ui_kit/blurred_shadow.h"

#include <QCache>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vimo {
namespace {

// Bounded so that a window resized through many card sizes cannot hoard memory.
constexpr qsizetype kCacheKilobytes = 48 * 1024;
// Beyond any screen; also refuses shapes whose coordinates are no finite numbers.
constexpr qreal kMaxAreaSide = 32768;
// Larger glows are blurred at a lower resolution and drawn scaled up: a soft glow loses nothing
// that shows, and every image fits the cache several times over, so none is blurred again.
constexpr qreal kMaxImageKilobytes = kCacheKilobytes / 4;

thread_local QCache<QByteArray, QImage> t_cache(kCacheKilobytes);
thread_local quint64 t_renderCount = 0;

void appendNumber(QByteArray& key, qreal value)
{
    const qint64 fixed = std::llround(value * 64);
    key.append(reinterpret_cast<const char*>(&fixed), sizeof fixed);
}

// The shape relative to its bounds, so one image serves the shape wherever it is drawn.
QByteArray cacheKey(const QPainterPath& shape, QPointF origin, const QColor& color, qreal blurRadius, QPointF offset,
                    bool outsideOnly, qreal pixelRatio)
{
    QByteArray key;
    key.reserve(int(shape.elementCount() * 20 + 64));
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element element = shape.elementAt(i);
        key.append(char(element.type));
        appendNumber(key, element.x - origin.x());
        appendNumber(key, element.y - origin.y());
    }
    key.append(char(shape.fillRule()));
    const QRgba64 rgba = color.rgba64();
    key.append(reinterpret_cast<const char*>(&rgba), sizeof rgba);
    for (const qreal number : {blurRadius, offset.x(), offset.y(), pixelRatio})
        appendNumber(key, number);
    key.append(char(outsideOnly));
    return key;
}

// Box sizes whose three passes together approximate a Gaussian of deviation sigma.
std::array<int, 3> boxRadii(qreal sigma)
{
    const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const int lowerCount = int(std::lround((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4)));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i)
        radii[std::size_t(i)] = ((i < lowerCount ? lower : upper) - 1) / 2;
    return radii;
}

// One pass of a sliding box of radius r along count values spaced stride apart; outside is zero.
void boxPass(const float* source, float* target, int count, int stride, int radius)
{
    const float scale = 1.0f / float(2 * radius + 1);
    float sum = 0;
    for (int i = 0; i <= std::min(radius, count - 1); ++i)
        sum += source[i * stride];
    for (int i = 0; i < count; ++i) {
        target[i * stride] = sum * scale;
        if (i + radius + 1 < count)
            sum += source[(i + radius + 1) * stride];
        if (i - radius >= 0)
            sum -= source[(i - radius) * stride];
    }
}

void gaussianBlur(std::vector<float>& values, int width, int height, qreal sigma)
{
    if (sigma < 0.5)
        return;
    std::vector<float> scratch(values.size());
    for (const int radius : boxRadii(sigma)) {
        for (int y = 0; y < height; ++y)
            boxPass(values.data() + std::size_t(y) * width, scratch.data() + std::size_t(y) * width, width, 1, radius);
        for (int x = 0; x < width; ++x)
            boxPass(scratch.data() + x, values.data() + x, height, width, radius);
    }
}

QImage renderShadow(const QPainterPath& localShape, QSize pixels, qreal pixelRatio, const QColor& color, qreal blurRadius,
                    QPointF offset, bool outsideOnly)
{
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixelRatio, pixelRatio);
        painter.fillPath(localShape, Qt::black);
    }
    const int width = pixels.width();
    const int height = pixels.height();
    std::vector<float> alpha(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar* line = mask.constScanLine(y);
        std::copy(line, line + width, alpha.begin() + std::ptrdiff_t(y) * width);
    }
    gaussianBlur(alpha, width, height, blurRadius / 2 * pixelRatio);

    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    const QRgb opaque = color.rgb();
    const float colorAlpha = float(color.alphaF());
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float a = std::clamp(alpha[std::size_t(y) * width + x] * colorAlpha, 0.0f, 255.0f);
            line[x] = qPremultiply(qRgba(qRed(opaque), qGreen(opaque), qBlue(opaque), int(a + 0.5f)));
        }
    }
    if (outsideOnly) {
        QPainter painter(&shadow);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixelRatio, pixelRatio);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(localShape.translated(-offset), Qt::black);
    }
    shadow.setDevicePixelRatio(pixelRatio);
    ++t_renderCount;
    return shadow;
}

} // namespace

void drawBlurredShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal blurRadius,
                       QPointF offset, bool outsideOnly)
{
    const QRectF bounds = shape.boundingRect();
    if (color.alpha() == 0 || bounds.isEmpty() || !std::isfinite(blurRadius) || blurRadius < 0
        || !std::isfinite(offset.x()) || !std::isfinite(offset.y()))
        return;
    const qreal margin = std::ceil(1.5 * blurRadius) + 1;
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
    const qreal pixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    if (!(area.width() * pixelRatio <= kMaxAreaSide && area.height() * pixelRatio <= kMaxAreaSide))
        return;
    const qreal kilobytes = area.width() * area.height() * pixelRatio * pixelRatio * 4 / 1024;
    const qreal renderRatio = pixelRatio * (kilobytes <= kMaxImageKilobytes ? 1 : std::sqrt(kMaxImageKilobytes / kilobytes));
    const qreal widthPixels = std::ceil(area.width() * renderRatio);
    const qreal heightPixels = std::ceil(area.height() * renderRatio);

    const QByteArray key = cacheKey(shape, area.topLeft(), color, blurRadius, offset, outsideOnly, pixelRatio);
    // Drawn into the logical area: an image blurred at a lower resolution is scaled up smoothly.
    const auto draw = [&](const QImage& image) {
        const QRectF target(area.topLeft() + offset, QSizeF(image.size()) / image.devicePixelRatio());
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, renderRatio < pixelRatio);
        painter.drawImage(target, image);
        painter.restore();
    };
    if (const QImage* cached = t_cache.object(key)) {
        draw(*cached);
        return;
    }
    const QImage rendered = renderShadow(shape.translated(-area.topLeft()), QSize(int(widthPixels), int(heightPixels)),
                                         renderRatio, color, blurRadius, offset, outsideOnly);
    draw(rendered);
    t_cache.insert(key, new QImage(rendered), std::max<qsizetype>(1, rendered.sizeInBytes() / 1024));
}

quint64 blurredShadowRenderCount()
{
    return t_renderCount;
}

} // namespace vimo
