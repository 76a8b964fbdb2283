#include "tests/app_e2e/home_probes.h"

#include "app/home/home_painting.h"
#include "model/demo_devices.h"
#include "tests/support/pixel_probes.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/grid_rule.h"

#include <QPainter>

#include <cmath>

namespace vimo::test {
namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// The home window's layout rules.
constexpr int kPadding = 24;
constexpr int kTopRowSpacing = 14;
constexpr int kThisComputerCardSide = 248;
constexpr double kGridSpacing = 12;
constexpr int kMainDemoDevices = 5; // all but this computer
constexpr ColorScheme kScheme = ColorScheme::light;
constexpr VimoPalette kPalette = VimoPalette::vimo;

DeviceSnapshot demoDevice(DeviceType type)
{
    for (const DeviceSnapshot& device : demoDevices(QStringLiteral("this-computer"), 0)) {
        if (device.type == type)
            return device;
    }
    return {};
}

QColor deviceAccent(DeviceType type)
{
    return VimoTheme::deviceStyle(demoDevice(type), kPalette, std::nullopt).base.resolved(kScheme);
}

// The demo computer is full: its ring is drawn in the charging look.
QColor computerRing()
{
    const DeviceSnapshot computer = demoDevice(DeviceType::mac);
    return VimoTheme::statusStyle(computer, kPalette, computer.updatedAt, std::nullopt).base.resolved(kScheme);
}

// A strong colour of the same hue as the style's base: the pixels of a battery ring drawn in the
// style's gradient, never the pale background or grey text.
bool sameHue(QColor found, QColor base)
{
    const QColor hsv = found.toHsv();
    const int spread
        = std::max({found.red(), found.green(), found.blue()}) - std::min({found.red(), found.green(), found.blue()});
    if (spread < 80)
        return false;
    const int apart = std::abs(hsv.hue() - base.toHsv().hue());
    return std::min(apart, 360 - apart) <= 40;
}

int countHue(const QImage& shot, const QRect& area, QColor base, QPointF* centre = nullptr)
{
    int count = 0;
    QPointF sum;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (sameHue(shot.pixelColor(x, y), base)) {
                ++count;
                sum += QPointF(x, y);
            }
        }
    }
    if (centre && count > 0)
        *centre = sum / count;
    return count;
}

int countDark(const QImage& shot, const QRect& area)
{
    int count = 0;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += shot.pixelColor(x, y).lightness() < 100 ? 1 : 0;
    }
    return count;
}

// The first row, going down column x from top to bottom, whose pixel is the colour wanted.
std::optional<int> firstRowOf(const QImage& shot, int x, int top, int bottom, QColor wanted)
{
    for (int y = std::max(top, 0); y <= std::min(bottom, shot.height() - 1); ++y) {
        if (test::colorsNear(shot.pixelColor(x, y), wanted, 12))
            return y;
    }
    return std::nullopt;
}

// An accent edge across a card's top: the wanted colour at both ends and in the middle of row y.
AssertionResult edgeAcross(const QImage& shot, int y, int left, int right, QColor wanted, const char* what)
{
    for (int x : {left + 30, (left + right) / 2, right - 30}) {
        if (!test::colorsNear(shot.pixelColor(x, y), wanted, 12))
            return AssertionFailure() << what << ": at (" << x << ", " << y << ") "
                                      << shot.pixelColor(x, y).name().toStdString() << ", not its accent edge "
                                      << wanted.name().toStdString();
    }
    return AssertionSuccess();
}

} // namespace

HomeWindowProbes::HomeWindowProbes(QImage shot) : m_shot(std::move(shot))
{
    if (m_shot.isNull())
        return;
    m_background = QImage(m_shot.size(), QImage::Format_RGB32);
    QPainter painter(&m_background);
    paintHomeBackground(painter, QRectF(m_background.rect()), kPalette, kScheme);
}

AssertionResult HomeWindowProbes::background() const
{
    if (m_shot.isNull())
        return AssertionFailure() << "no screenshot";
    const int right = m_shot.width() - 4;
    const int bottom = m_shot.height() - 4;
    const QPoint places[] = {{3, 3}, {right, 3}, {3, bottom}, {right, bottom}, {m_shot.width() / 2, bottom}};
    QList<QRgb> seen;
    for (const QPoint& place : places) {
        const QColor found = m_shot.pixelColor(place);
        const QColor wanted = m_background.pixelColor(place);
        if (!test::colorsNear(found, wanted, 6))
            return AssertionFailure() << "background at (" << place.x() << ", " << place.y() << ") is "
                                      << found.name().toStdString() << ", the window gradient there "
                                      << wanted.name().toStdString();
        if (!seen.contains(found.rgb()))
            seen.append(found.rgb());
    }
    // One colour everywhere would be a plain fill that happens to be close to the gradient.
    if (seen.size() < 3)
        return AssertionFailure() << "the background is nearly one colour: no gradient or glow";
    return AssertionSuccess();
}

std::optional<int> HomeWindowProbes::topRowTop() const
{
    // Below the header, in the middle of this computer's card.
    return firstRowOf(
        m_shot, kPadding + kThisComputerCardSide / 2, kPadding, kPadding + 120, deviceAccent(DeviceType::mac));
}

AssertionResult HomeWindowProbes::thisComputersCard() const
{
    const std::optional<int> top = topRowTop();
    if (!top)
        return AssertionFailure() << "no accent edge of this computer's card below the header";
    const AssertionResult edge = edgeAcross(m_shot, *top + 1, kPadding, kPadding + kThisComputerCardSide,
        deviceAccent(DeviceType::mac), "this computer's card");
    if (!edge)
        return edge;
    const QRect card(kPadding, *top, kThisComputerCardSide, kThisComputerCardSide);
    const int ringPixels = countHue(m_shot, card, computerRing());
    if (ringPixels < 1500)
        return AssertionFailure() << "this computer's card shows " << ringPixels << " pixels of its full ring";
    return AssertionSuccess();
}

AssertionResult HomeWindowProbes::remoteCard() const
{
    const std::optional<int> top = topRowTop();
    if (!top)
        return AssertionFailure() << "no top row";
    const int left = kPadding + kThisComputerCardSide + kTopRowSpacing;
    const int right = m_shot.width() - kPadding;
    const QColor accent = VimoTheme::accent(kPalette).base.resolved(kScheme);
    const AssertionResult edge
        = edgeAcross(m_shot, *top + 1, left, right, accent, "the remote-control card, level with this computer's");
    if (!edge)
        return edge;
    const int title = countDark(m_shot, QRect(left, *top, (right - left) / 2, 60));
    if (title < 60)
        return AssertionFailure() << "the remote-control card has no title: " << title << " dark pixels";
    // The server runs once the first frame is shown: the demo phone is connected, so the header
    // has green lamps and "Connected: iPhone" (a server never started shows red and grey only).
    const int green
        = countHue(m_shot, QRect(left, *top, right - left, 60), VimoTheme::chargingGreen().resolved(kScheme));
    if (green < 40)
        return AssertionFailure() << "the remote-control server never started: " << green
                                  << " green pixels on its card";
    return AssertionSuccess();
}

std::optional<QRect> HomeWindowProbes::firstTileArea() const
{
    const std::optional<int> top = topRowTop();
    if (!top)
        return std::nullopt;
    const double gridWidth = m_shot.width() - 2 * kPadding;
    const int columns
        = std::min(VimoTheme::gridColumnCount(gridWidth, kGridSpacing, HomeLayout::tiles), kMainDemoDevices);
    const int width = int((gridWidth - kGridSpacing * (columns - 1)) / columns);
    const int gridTop = *top + kThisComputerCardSide + kTopRowSpacing;
    const std::optional<int> edge
        = firstRowOf(m_shot, kPadding + width / 2, gridTop, m_shot.height() - 1, deviceAccent(DeviceType::iPhone));
    if (!edge)
        return std::nullopt;
    // The card's top part, where its ring is: cards are shorter than they are wide.
    return QRect(kPadding, *edge, width, width * 3 / 4);
}

AssertionResult HomeWindowProbes::firstTile() const
{
    const std::optional<QRect> area = firstTileArea();
    if (!area)
        return AssertionFailure() << "no accent edge of the phone's card in the grid's first column";
    const AssertionResult edge = edgeAcross(
        m_shot, area->top() + 1, area->left(), area->right(), deviceAccent(DeviceType::iPhone), "the phone's card");
    if (!edge)
        return edge;
    const int ringPixels = countHue(m_shot, *area, deviceAccent(DeviceType::iPhone));
    if (ringPixels < 800)
        return AssertionFailure() << "the phone's card shows " << ringPixels << " pixels of its ring";
    return AssertionSuccess();
}

std::optional<QPoint> HomeWindowProbes::firstTileTarget() const
{
    const std::optional<QRect> area = firstTileArea();
    if (!area)
        return std::nullopt;
    QPointF centre;
    if (countHue(m_shot, area->adjusted(0, 4, 0, 0), deviceAccent(DeviceType::iPhone), &centre) == 0)
        return std::nullopt;
    return centre.toPoint();
}

int HomeWindowProbes::largePhoneRingPixels() const
{
    return countHue(m_shot, QRect(m_shot.width() / 2 - 130, kPadding, 260, 360), deviceAccent(DeviceType::iPhone));
}

AssertionResult HomeWindowProbes::homeContentGone() const
{
    const int left
        = countHue(m_shot, QRect(kPadding, kPadding, kThisComputerCardSide, 2 * kThisComputerCardSide), computerRing());
    if (left > 200)
        return AssertionFailure() << "this computer's card is still there: " << left << " pixels of its ring";
    return AssertionSuccess();
}

AssertionResult HomeWindowProbes::phoneDetails() const
{
    const int ringPixels = largePhoneRingPixels();
    if (ringPixels < 4000)
        return AssertionFailure() << "the details screen shows " << ringPixels << " pixels of the phone's large ring";
    return homeContentGone();
}

AssertionResult HomeWindowProbes::settingsPage() const
{
    const int ringPixels = largePhoneRingPixels();
    if (ringPixels > 1000)
        return AssertionFailure() << "a device's details are shown: " << ringPixels << " pixels of the phone's ring";
    return homeContentGone();
}

QPoint HomeWindowProbes::settingsButton() const
{
    // The last of the header's round buttons, 32 wide, at the trailing edge of a 36-high header.
    return {m_shot.width() - kPadding - 16, kPadding + 18};
}

QPoint HomeWindowProbes::syncButton() const
{
    // 32 wide, 8 before "Settings".
    return settingsButton() - QPoint(32 + 8, 0);
}

QRect HomeWindowProbes::headerButtonArea(QPoint centre)
{
    return {centre - QPoint(18, 18), QSize(36, 36)};
}

AssertionResult HomeWindowProbes::home() const
{
    for (const AssertionResult& probe : {thisComputersCard(), remoteCard(), firstTile(), background()}) {
        if (!probe)
            return probe;
    }
    return AssertionSuccess();
}

} // namespace vimo::test
