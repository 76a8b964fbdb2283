#pragma once

#include "model/device_snapshot.h"
#include "ui_kit/vimo_battery_indicator.h"

#include <QImage>

namespace vimo::test {

// Every card style × indicator × palette × appearance for a few sample readings. The dark
// appearance fills the upper half and the light one the lower; in each, a row per palette and
// card style and a column per indicator and reading.
class ContactSheet {
public:
    // What the sample readings show, in column order.
    enum class Reading { normal, low, charging, full, noLevel };
    static constexpr int kReadingCount = 5;

    struct Cell {
        ColorScheme scheme;
        VimoPalette palette;
        CardStyle cardStyle;
        IndicatorStyle indicator;
        Reading reading;
    };

    static DeviceSnapshot sampleReading(Reading reading, TimePoint now);

    static QSize size();
    static QRectF cardRect(const Cell& cell);
    // The square the indicator fills.
    static QRectF indicatorRect(const Cell& cell);
    static VimoBatteryIndicator indicator(const Cell& cell, TimePoint now);

    static QImage render(TimePoint now);
};

} // namespace vimo::test
