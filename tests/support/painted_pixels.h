#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <functional>
#include <thread>

namespace vimo::test {

// A canvas of size filled with background, drawn on by draw.
inline QImage paintedImage(QSize size, const std::function<void(QPainter&)>& draw, QColor background = Qt::transparent)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    draw(painter);
    return image;
}

// Runs body on a thread of its own, which starts with the kit's per-thread caches empty: what a
// test counts or compares does not depend on what ran before it in the process.
inline void onFreshThread(const std::function<void()>& body)
{
    std::thread(body).join();
}

// top at its own opacity over an opaque bottom.
inline QColor over(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    const auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

inline QString describe(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

// The pixel at point (unpremultiplied) is within tolerance of expected in every channel.
inline ::testing::AssertionResult pixelNear(
    const QImage& image, QPoint point, const QColor& expected, int tolerance = 3)
{
    const QColor actual = image.pixelColor(point);
    const bool near = std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance
        && std::abs(actual.alpha() - expected.alpha()) <= tolerance;
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << point.x() << ", " << point.y() << ") is "
                                         << qPrintable(describe(actual)) << ", expected "
                                         << qPrintable(describe(expected)) << " ± " << tolerance;
}

} // namespace vimo::test
