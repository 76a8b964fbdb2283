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
constexpr qreal kMaxImageKilobytes = qreal(kCacheKilobytes) / 4;
// The least deviation, in samples, that a blur is done at; wider ones use coarser samples.
constexpr qreal kMinSigmaSamples = 4;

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
    const int lowerCount
        = int(std::lround((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4)));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i)
        radii[std::size_t(i)] = ((i < lowerCount ? lower : upper) - 1) / 2;
    return radii;
}

// One pass of a sliding box of radius r down each column, outside is zero; a whole row at a time,
// so that memory is read in order and the sums of a row are added side by side.
void columnBoxPass(const float* source, float* target, int width, int height, int radius)
{
    const float scale = 1.0f / float(2 * radius + 1);
    std::vector<float> sums(std::size_t(width), 0.0f);
    const auto add = [&](int y, float sign) {
        const float* in = source + std::size_t(y) * width;
        for (int x = 0; x < width; ++x)
            sums[std::size_t(x)] += sign * in[x];
    };
    for (int y = 0; y <= std::min(radius, height - 1); ++y)
        add(y, 1);
    for (int y = 0; y < height; ++y) {
        float* out = target + std::size_t(y) * width;
        for (int x = 0; x < width; ++x)
            out[x] = sums[std::size_t(x)] * scale;
        if (y + radius + 1 < height)
            add(y + radius + 1, 1);
        if (y - radius >= 0)
            add(y - radius, -1);
    }
}

void transpose(const std::vector<float>& source, std::vector<float>& target, int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            target[std::size_t(x) * height + y] = source[std::size_t(y) * width + x];
}

// The columns are blurred, then the rows as the columns of the transposed values.
void gaussianBlur(std::vector<float>& values, int width, int height, qreal sigma)
{
    if (sigma < 0.5)
        return;
    std::vector<float> other(values.size());
    const auto blurColumns = [&](int columns, int rows) {
        for (const int radius : boxRadii(sigma)) {
            columnBoxPass(values.data(), other.data(), columns, rows, radius);
            values.swap(other);
        }
    };
    blurColumns(width, height);
    transpose(values, other, width, height);
    values.swap(other);
    blurColumns(height, width);
    transpose(values, other, height, width);
    values.swap(other);
}

// Where each output pixel falls between two samples of a row or column step times coarser.
struct Interpolation {
    std::vector<int> index;
    std::vector<float> weight;
};

Interpolation interpolation(int outputCount, int sampleCount, int step)
{
    Interpolation result{std::vector<int>(std::size_t(outputCount)), std::vector<float>(std::size_t(outputCount))};
    for (int i = 0; i < outputCount; ++i) {
        const float at = std::max(0.0f, (float(i) + 0.5f) / float(step) - 0.5f);
        const int index = std::min(int(at), sampleCount - 1);
        result.index[std::size_t(i)] = index;
        result.weight[std::size_t(i)] = index + 1 < sampleCount ? at - float(index) : 0.0f;
    }
    return result;
}

// The blurred alpha (0 to 255 per sample, step output pixels apart) scaled up linearly to pixels
// and painted in color.
QImage coloured(const std::vector<float>& alpha, QSize samples, int step, QSize pixels, const QColor& color)
{
    std::array<QRgb, 256> shades{};
    const QRgb opaque = color.rgb();
    for (int a = 0; a < 256; ++a)
        shades[std::size_t(a)] = qPremultiply(qRgba(qRed(opaque), qGreen(opaque), qBlue(opaque), a));
    const float colorAlpha = float(color.alphaF());

    const Interpolation across = interpolation(pixels.width(), samples.width(), step);
    const Interpolation down = interpolation(pixels.height(), samples.height(), step);
    std::vector<float> row(std::size_t(samples.width()));
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y) {
        const std::size_t index = std::size_t(down.index[std::size_t(y)]);
        const float weight = down.weight[std::size_t(y)];
        const float* upper = alpha.data() + index * std::size_t(samples.width());
        const float* lower = weight > 0 ? upper + samples.width() : upper;
        for (std::size_t x = 0; x < row.size(); ++x)
            row[x] = (upper[x] + (lower[x] - upper[x]) * weight) * colorAlpha;
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const std::size_t i = std::size_t(across.index[std::size_t(x)]);
            const float w = across.weight[std::size_t(x)];
            const float left = row[i];
            const float value = w > 0 ? left + (row[i + 1] - left) * w : left;
            // A blend of alphas is never below zero, where adding a half rounds; lround would cost a call per pixel.
            // NOLINTNEXTLINE(bugprone-incorrect-roundings)
            line[x] = shades[std::size_t(std::clamp(int(value + 0.5f), 0, 255))];
        }
    }
    return shadow;
}

QImage renderShadow(const QPainterPath& localShape, QSize pixels, qreal pixelRatio, const QColor& color,
    qreal blurRadius, QPointF offset, bool outsideOnly)
{
    // A wide blur is so smooth that interpolating it from coarser samples loses nothing that shows.
    const qreal sigma = blurRadius / 2 * pixelRatio;
    const int step = std::max(1, int(sigma / kMinSigmaSamples));
    const QSize samples((pixels.width() + step - 1) / step, (pixels.height() + step - 1) / step);
    QImage mask(samples, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixelRatio / step, pixelRatio / step);
        painter.fillPath(localShape, Qt::black);
    }
    std::vector<float> alpha(std::size_t(samples.width()) * std::size_t(samples.height()));
    for (int y = 0; y < samples.height(); ++y) {
        const uchar* line = mask.constScanLine(y);
        std::copy(line, line + samples.width(), alpha.begin() + std::ptrdiff_t(y) * samples.width());
    }
    gaussianBlur(alpha, samples.width(), samples.height(), sigma / step);

    // Only a cut-out shadow is scaled up here, so that its cut stays crisp however coarse the blur
    // was; any other is drawn scaled up smoothly, which interpolates it as finely.
    const int upscale = outsideOnly ? step : 1;
    QImage shadow = coloured(alpha, samples, upscale, outsideOnly ? pixels : samples, color);
    if (outsideOnly) {
        QPainter painter(&shadow);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(pixelRatio, pixelRatio);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(localShape.translated(-offset), Qt::black);
    }
    shadow.setDevicePixelRatio(pixelRatio * upscale / step);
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
    // A painter applies no device pixel ratio below 1.
    const qreal pixelRatio = std::max<qreal>(1, painter.device() ? painter.device()->devicePixelRatioF() : 1);
    if (!(area.width() * pixelRatio <= kMaxAreaSide && area.height() * pixelRatio <= kMaxAreaSide))
        return;
    const qreal kilobytes = area.width() * area.height() * pixelRatio * pixelRatio * 4 / 1024;
    const qreal renderRatio
        = pixelRatio * (kilobytes <= kMaxImageKilobytes ? 1 : std::sqrt(kMaxImageKilobytes / kilobytes));
    const qreal widthPixels = std::ceil(area.width() * renderRatio);
    const qreal heightPixels = std::ceil(area.height() * renderRatio);

    const QByteArray key = cacheKey(shape, area.topLeft(), color, blurRadius, offset, outsideOnly, pixelRatio);
    // Drawn into the logical area: an image blurred at a lower resolution is scaled up smoothly.
    const auto draw = [&](const QImage& image) {
        const QRectF target(area.topLeft() + offset, QSizeF(image.size()) / image.devicePixelRatio());
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, image.devicePixelRatio() < pixelRatio);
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

void limitBlurredShadowCache(qsizetype kilobytes)
{
    t_cache.setMaxCost(std::clamp<qsizetype>(kilobytes, 0, kCacheKilobytes));
}

void releaseBlurredShadows()
{
    t_cache.clear();
}

quint64 blurredShadowRenderCount()
{
    return t_renderCount;
}

} // namespace vimo
