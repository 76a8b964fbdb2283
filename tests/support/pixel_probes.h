#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdlib>

namespace vimo::test {

// Probes of pictures for the tests that draw: a colour is near another when no channel of red,
// green and blue differs by more than the tolerance.

inline int channelDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

inline bool colorsNear(const QColor& a, const QColor& b, int tolerance)
{
    return channelDistance(a, b) <= tolerance;
}

// How many pixels of the area (the whole image when none is given) are near color; pixels that are
// mostly transparent count as none.
inline int pixelsNear(const QImage& image, const QColor& color, int tolerance, QRect area = {})
{
    area = area.isNull() ? image.rect() : area.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && colorsNear(pixel, color, tolerance))
                ++count;
        }
    }
    return count;
}

// Whether some pixel of the area is near color.
inline bool showsColor(const QImage& image, const QRect& area, const QColor& color, int tolerance)
{
    return pixelsNear(image, color, tolerance, area) > 0;
}

// How many pixels of the region (the whole of the smaller picture when none is given) differ
// between two pictures by more than the tolerance.
inline int differingPixels(const QImage& a, const QImage& b, int tolerance = 0, QRect region = {})
{
    const QRect common = a.rect().intersected(b.rect());
    region = region.isNull() ? common : region.intersected(common);
    int count = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x)
            count += channelDistance(a.pixelColor(x, y), b.pixelColor(x, y)) > tolerance ? 1 : 0;
    }
    return count;
}

} // namespace vimo::test
