#include "tests/ui_kit_contact_sheet/contact_sheet.h"

#include "model/device_texts.h"
#include "tests/support/device_builder.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/vimo_glass_card.h"

#include <QPainter>

namespace vimo::test {
namespace {

constexpr int kCell = 84;
constexpr qreal kCardInset = 8;
constexpr qreal kCornerRadius = 18;
constexpr qreal kIndicatorSize = 44;
constexpr int kLabelWidth = 116;
constexpr int kHeaderHeight = 40;
constexpr int kRows = int(allCases<VimoPalette>().size() * allCases<CardStyle>().size());
constexpr int kColumns = int(allCases<IndicatorStyle>().size()) * ContactSheet::kReadingCount;
constexpr int kPanelHeight = kHeaderHeight + kRows * kCell;
constexpr ContactSheet::Reading kReadings[] = {ContactSheet::Reading::normal, ContactSheet::Reading::low,
    ContactSheet::Reading::charging, ContactSheet::Reading::full, ContactSheet::Reading::noLevel};
constexpr const char* kReadingNames[] = {"64 %", "low", "charging", "full", "no level"};

QRectF cellRect(const ContactSheet::Cell& cell)
{
    const int top = cell.scheme == ColorScheme::dark ? 0 : kPanelHeight;
    const int row = int(cell.palette) * int(allCases<CardStyle>().size()) + int(cell.cardStyle);
    const int column = int(cell.indicator) * ContactSheet::kReadingCount + int(cell.reading);
    return QRectF(kLabelWidth + column * kCell, top + kHeaderHeight + row * kCell, kCell, kCell);
}

void drawLabel(QPainter& painter, const QRectF& box, const QString& text, int pixelSize, ColorScheme scheme,
    Qt::Alignment alignment = Qt::AlignCenter)
{
    painter.setFont(textFont(pixelSize, QFont::DemiBold));
    painter.setPen(VimoTheme::foregroundSecondary().resolved(scheme));
    painter.drawText(box, alignment, text);
}

void drawPanel(QPainter& painter, ColorScheme scheme, TimePoint now)
{
    const QRectF panel(0, scheme == ColorScheme::dark ? 0 : kPanelHeight, ContactSheet::size().width(), kPanelHeight);
    QLinearGradient background(panel.topLeft(), panel.bottomLeft());
    background.setColorAt(0, VimoTheme::backgroundTop().resolved(scheme));
    background.setColorAt(0.5, VimoTheme::backgroundMiddle().resolved(scheme));
    background.setColorAt(1, VimoTheme::backgroundBottom().resolved(scheme));
    painter.fillRect(panel, background);

    for (const IndicatorStyle indicator : allCases<IndicatorStyle>()) {
        const ContactSheet::Cell first{
            scheme, VimoPalette::vimo, CardStyle::glass, indicator, ContactSheet::Reading::normal};
        const QRectF group(cellRect(first).left(), panel.top() + 2, kCell * ContactSheet::kReadingCount, 18);
        drawLabel(painter, group, toString(indicator), 13, scheme);
        for (const ContactSheet::Reading reading : kReadings) {
            ContactSheet::Cell cell = first;
            cell.reading = reading;
            drawLabel(painter, QRectF(cellRect(cell).left(), panel.top() + 20, kCell, 18),
                QString::fromLatin1(kReadingNames[int(reading)]), 11, scheme);
        }
    }

    for (const VimoPalette palette : allCases<VimoPalette>()) {
        for (const CardStyle cardStyle : allCases<CardStyle>()) {
            const ContactSheet::Cell rowStart{
                scheme, palette, cardStyle, IndicatorStyle::ring, ContactSheet::Reading::normal};
            const QRectF row(8, cellRect(rowStart).top(), kLabelWidth - 12, kCell);
            drawLabel(painter, row, toString(palette) + QStringLiteral(" · ") + toString(cardStyle), 12, scheme,
                Qt::AlignLeft | Qt::AlignVCenter);
            for (const IndicatorStyle indicator : allCases<IndicatorStyle>()) {
                for (const ContactSheet::Reading reading : kReadings) {
                    const ContactSheet::Cell cell{scheme, palette, cardStyle, indicator, reading};
                    const DeviceSnapshot device = ContactSheet::sampleReading(reading, now);
                    const VimoGlassCard card{kCornerRadius, VimoTheme::deviceStyle(device, palette, std::nullopt).base,
                        0.1, VimoCardEdge::top, cardStyle};
                    const QRectF cardRect = ContactSheet::cardRect(cell);
                    card.paintBackground(painter, cardRect, cardStyle, scheme);
                    ContactSheet::indicator(cell, now).paint(painter, ContactSheet::indicatorRect(cell), scheme);
                    card.paintOverlay(painter, cardRect, cardStyle, scheme);
                }
            }
        }
    }
}

} // namespace

DeviceSnapshot ContactSheet::sampleReading(Reading reading, TimePoint now)
{
    const auto make = [now](const QString& name, DeviceType type, qint64 level, DeviceBatteryState state) {
        DeviceSnapshot sample = device(QStringLiteral("sheet-") + name, now - 300, level, type, name);
        sample.batteryState = state;
        return sample;
    };
    switch (reading) {
    case Reading::normal: return make(QStringLiteral("iPhone"), DeviceType::iPhone, 64, DeviceBatteryState::unplugged);
    case Reading::low:
        return make(QStringLiteral("Apple Watch"), DeviceType::appleWatch, 12, DeviceBatteryState::unplugged);
    case Reading::charging: return make(QStringLiteral("iPad"), DeviceType::iPad, 45, DeviceBatteryState::charging);
    case Reading::full: return make(QStringLiteral("MacBook"), DeviceType::mac, 100, DeviceBatteryState::full);
    case Reading::noLevel: break;
    }
    return make(QStringLiteral("AirPods Pro"), DeviceType::airPods, -1, DeviceBatteryState::unknown);
}

QSize ContactSheet::size()
{
    return {kLabelWidth + kColumns * kCell, 2 * kPanelHeight};
}

QRectF ContactSheet::cardRect(const Cell& cell)
{
    return cellRect(cell).adjusted(kCardInset, kCardInset, -kCardInset, -kCardInset);
}

QRectF ContactSheet::indicatorRect(const Cell& cell)
{
    QRectF square(0, 0, kIndicatorSize, kIndicatorSize);
    square.moveCenter(cardRect(cell).center());
    return square;
}

VimoBatteryIndicator ContactSheet::indicator(const Cell& cell, TimePoint now)
{
    const DeviceSnapshot device = sampleReading(cell.reading, now);
    VimoBatteryIndicator indicator;
    indicator.kind = cell.indicator;
    indicator.level = device.batteryLevel;
    indicator.style = VimoTheme::statusStyle(device, cell.palette, now, std::nullopt);
    indicator.size = kIndicatorSize;
    indicator.icon = symbolName(device, std::nullopt);
    return indicator;
}

QImage ContactSheet::render(TimePoint now)
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawPanel(painter, ColorScheme::dark, now);
    drawPanel(painter, ColorScheme::light, now);
    return image;
}

} // namespace vimo::test
