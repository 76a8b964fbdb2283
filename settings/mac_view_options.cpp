#include "settings/mac_view_options.h"

#include "platform/appearance/appearance.h"
#include "platform/defaults/user_defaults.h"
#include "platform/text/localized.h"
#include "ui_kit/blurred_shadow.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"
#include "ui_kit/vimo_theme.h"
#include "ui_kit/widgets/keyboard_access.h"
#include "ui_kit/widgets/vimo_soft_button.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace vimo {
namespace {

constexpr qreal kBlockSpacing = 12;
constexpr qreal kColumnSpacing = 14;
constexpr qreal kRowSpacing = 10;
constexpr qreal kPillHeight = 28;
constexpr qreal kPillMinimumWidth = 76;
constexpr qreal kPillPadding = 14;
constexpr qreal kPillSpacing = 4;
constexpr qreal kTrackPadding = 3;
constexpr qreal kTitleHeight = 16;
constexpr qreal kTileHeight = 32;
constexpr qreal kTileSpacing = 8;
constexpr int kTileColumns = 3;

QFont rowTitleFont()
{
    return textFont(12, QFont::DemiBold);
}

QFont pillFont(bool selected)
{
    return textFont(12.5, selected ? QFont::Bold : QFont::DemiBold);
}

qreal pillWidth(const QString& title)
{
    // Measured in bold, so a pill keeps its width when it is selected.
    return std::max(kPillMinimumWidth, QFontMetricsF(pillFont(true)).horizontalAdvance(title) + 2 * kPillPadding);
}

qreal trackHeight()
{
    return kPillHeight + 2 * kTrackPadding;
}

qreal gridHeight()
{
    const qsizetype rows = ViewOptionsModel::rows().size();
    return qreal(rows) * trackHeight() + qreal(rows - 1) * kRowSpacing;
}

} // namespace

MacViewOptions::MacViewOptions(
    UserDefaultsDomains& domains, Appearance& appearance, std::function<void()> onReorder, QWidget* parent)
    : QWidget(parent),
      m_model(domains),
      m_appearance(appearance),
      m_changeOrder(
          new VimoSoftButton({localized(u"Change order"), QStringLiteral("hand.draw"), textFont(12, QFont::DemiBold)},
              m_model.accent().base, appearance, this)),
      m_keyboard(*this,
          {[this] { return keyboardItemCount(); }, [this](int item) { return keyboardItemOutline(item); },
              [this](int item) { chooseKeyboardItem(item); }})
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_changeOrder, &QAbstractButton::clicked, this, [reorder = std::move(onReorder)] {
        if (reorder)
            reorder();
    });
    connect(&domains.standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (ViewOptionsModel::isWatchedKey(key))
            restyle();
    });
    connect(&appearance, &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
}

void MacViewOptions::restyle()
{
    m_changeOrder->setTint(m_model.accent().base);
    update();
}

qreal MacViewOptions::widestTitle(TitleMeasure measure)
{
    const QFontMetricsF metrics(rowTitleFont());
    qreal width = 0;
    for (const ViewOptionRow& row : ViewOptionsModel::rows()) {
        const QStringList parts
            = measure == TitleMeasure::wholeTitle ? QStringList{row.title} : row.title.split(u' ', Qt::SkipEmptyParts);
        for (const QString& part : parts)
            width = std::max(width, metrics.horizontalAdvance(part));
    }
    return std::ceil(width);
}

qreal MacViewOptions::widestTrack()
{
    qreal widest = 0;
    for (const ViewOptionRow& row : ViewOptionsModel::rows()) {
        qreal track = 2 * kTrackPadding + (row.options.size() - 1) * kPillSpacing;
        for (const ViewOption& option : row.options)
            track += pillWidth(option.title);
        widest = std::max(widest, track);
    }
    return widest;
}

qreal MacViewOptions::titleColumnWidth() const
{
    // A narrow editor (the popover's 408 points) gives up title width first: the titles wrap
    // at their spaces rather than pushing the pills past the edge.
    const qreal room = width() - kColumnSpacing - widestTrack();
    return std::clamp(std::floor(room), widestTitle(TitleMeasure::longestWord), widestTitle(TitleMeasure::wholeTitle));
}

qreal MacViewOptions::paletteTop() const
{
    return gridHeight() + kBlockSpacing;
}

QList<MacViewOptions::Pill> MacViewOptions::pills() const
{
    QList<Pill> pills;
    const qreal left = titleColumnWidth() + kColumnSpacing + kTrackPadding;
    qreal top = kTrackPadding;
    const QList<ViewOptionRow>& rows = ViewOptionsModel::rows();
    for (int r = 0; r < rows.size(); ++r, top += trackHeight() + kRowSpacing) {
        qreal x = left;
        for (int o = 0; o < rows[r].options.size(); ++o) {
            const qreal width = pillWidth(rows[r].options[o].title);
            pills.append({r, o, QRectF(x, top, width, kPillHeight)});
            x += width + kPillSpacing;
        }
    }
    return pills;
}

QList<MacViewOptions::Tile> MacViewOptions::tiles() const
{
    QList<Tile> tiles;
    const qreal width = (qreal(this->width()) - (kTileColumns - 1) * kTileSpacing) / kTileColumns;
    const qreal top = paletteTop() + kTitleHeight + 8;
    int index = 0;
    for (const auto& [palette, name] : EnumStrings<VimoPalette>::table) {
        const int column = index % kTileColumns;
        const int row = index / kTileColumns;
        tiles.append({palette,
            QRectF(column * (width + kTileSpacing), top + row * (kTileHeight + kTileSpacing), width, kTileHeight)});
        ++index;
    }
    return tiles;
}

int MacViewOptions::contentHeight() const
{
    const int tileRows = (int(EnumStrings<VimoPalette>::table.size()) + kTileColumns - 1) / kTileColumns;
    const qreal palette = kTitleHeight + 8 + tileRows * kTileHeight + (tileRows - 1) * kTileSpacing;
    return int(std::ceil(paletteTop() + palette + kBlockSpacing + m_changeOrder->sizeHint().height()));
}

QSize MacViewOptions::sizeHint() const
{
    return {int(std::ceil(widestTitle(TitleMeasure::wholeTitle) + kColumnSpacing + widestTrack())), contentHeight()};
}

QSize MacViewOptions::minimumSizeHint() const
{
    return {int(std::ceil(widestTitle(TitleMeasure::longestWord) + kColumnSpacing + widestTrack())), contentHeight()};
}

void MacViewOptions::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize button = m_changeOrder->sizeHint();
    const qreal tilesBottom = tiles().constLast().rect.bottom();
    m_changeOrder->setGeometry(0, int(std::ceil(tilesBottom + kBlockSpacing)), button.width(), button.height());
}

void MacViewOptions::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = m_appearance.colorScheme();
    const VimoTheme::StatusStyle accent = m_model.accent();
    const QColor strong = VimoTheme::foregroundStrong().resolved(scheme);
    const QBrush secondary(VimoTheme::foregroundSecondary().resolved(scheme));
    const QBrush foreground(VimoTheme::foreground().resolved(scheme));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QList<ViewOptionRow>& rows = ViewOptionsModel::rows();
    const QList<Pill> pills = this->pills();
    const qreal trackLeft = titleColumnWidth() + kColumnSpacing;
    for (int r = 0; r < rows.size(); ++r) {
        const qreal top = r * (trackHeight() + kRowSpacing);
        painter.setFont(rowTitleFont());
        painter.setPen(QPen(secondary, 1));
        painter.drawText(QRectF(0, top, trackLeft - kColumnSpacing, trackHeight()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, rows[r].title);
        qreal right = trackLeft;
        for (const Pill& pill : pills) {
            if (pill.row == r)
                right = pill.rect.right() + kTrackPadding;
        }
        QPainterPath track;
        const QRectF trackRect(trackLeft, top, right - trackLeft, trackHeight());
        track.addRoundedRect(trackRect, trackHeight() / 2, trackHeight() / 2);
        painter.fillPath(track, withOpacity(strong, 0.07));
        painter.strokePath(track.translated(0, 0), QPen(withOpacity(strong, 0.08), 1));
    }
    for (const Pill& pill : pills) {
        const ViewOptionRow& row = rows[pill.row];
        const ViewOption& option = row.options[pill.option];
        const bool selected = m_model.isSelected(row, option);
        if (selected) {
            QPainterPath capsule;
            capsule.addRoundedRect(pill.rect, kPillHeight / 2, kPillHeight / 2);
            drawBlurredShadow(painter, capsule, withOpacity(accent.base.resolved(scheme), 0.4), 6);
            QLinearGradient fill(pill.rect.topLeft(), pill.rect.topRight());
            fill.setColorAt(0, accent.base.resolved(scheme));
            fill.setColorAt(1, accent.bright.resolved(scheme));
            painter.fillPath(capsule, fill);
        }
        drawFittedLine(
            painter, pill.rect, option.title, pillFont(selected), selected ? QBrush(Qt::white) : foreground, 1);
    }

    drawFittedLine(painter, QRectF(0, paletteTop(), width(), kTitleHeight), localized(u"Palette"), rowTitleFont(),
        secondary, 1, Qt::AlignLeft | Qt::AlignVCenter);
    for (const Tile& tile : tiles()) {
        const bool selected = m_model.isSelected(tile.palette);
        QPainterPath shape;
        shape.addRoundedRect(tile.rect.adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
        painter.fillPath(shape, selected ? withOpacity(accent.base.resolved(scheme), 0.16) : withOpacity(strong, 0.05));
        painter.strokePath(
            shape, selected ? QPen(accent.base.resolved(scheme), 1.5) : QPen(withOpacity(strong, 0.08), 1));

        const QString name = ViewOptionsModel::paletteName(tile.palette);
        const QFont font = textFont(12, selected ? QFont::Bold : QFont::DemiBold);
        const qreal swatchWidth = 3 * 9 + 2 * 3;
        const qreal nameWidth
            = std::min(QFontMetricsF(font).horizontalAdvance(name), tile.rect.width() - swatchWidth - 6 - 8);
        qreal x = tile.rect.center().x() - (swatchWidth + 6 + nameWidth) / 2;
        painter.setPen(Qt::NoPen);
        for (const DynamicColor& swatch : VimoTheme::swatchColors(tile.palette)) {
            painter.setBrush(swatch.resolved(scheme));
            painter.drawEllipse(QRectF(x, tile.rect.center().y() - 4.5, 9, 9));
            x += 9 + 3;
        }
        drawFittedLine(painter, QRectF(x - 3 + 6, tile.rect.top(), nameWidth, tile.rect.height()), name, font,
            foreground, 0.8, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void MacViewOptions::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF point = event->position();
    const QList<ViewOptionRow>& rows = ViewOptionsModel::rows();
    for (const Pill& pill : pills()) {
        if (pill.rect.contains(point)) {
            m_model.choose(rows[pill.row], rows[pill.row].options[pill.option]);
            return;
        }
    }
    for (const Tile& tile : tiles()) {
        if (tile.rect.contains(point)) {
            m_model.choose(tile.palette);
            return;
        }
    }
}

int MacViewOptions::keyboardItemCount() const
{
    return int(pills().size() + tiles().size());
}

QPainterPath MacViewOptions::keyboardItemOutline(int item) const
{
    const QList<Pill> pills = this->pills();
    QPainterPath outline;
    if (item < pills.size()) {
        const QRectF rect = pills[item].rect.adjusted(-2, -2, 2, 2);
        outline.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    } else if (const QList<Tile> tiles = this->tiles(); item - pills.size() < tiles.size()) {
        outline.addRoundedRect(tiles[item - pills.size()].rect.adjusted(-1, -1, 1, 1), 11, 11);
    }
    return outline;
}

void MacViewOptions::chooseKeyboardItem(int item)
{
    const QList<Pill> pills = this->pills();
    const QList<ViewOptionRow>& rows = ViewOptionsModel::rows();
    if (item < pills.size()) {
        const Pill& pill = pills[item];
        m_model.choose(rows[pill.row], rows[pill.row].options[pill.option]);
    } else if (const QList<Tile> tiles = this->tiles(); item - pills.size() < tiles.size()) {
        m_model.choose(tiles[item - pills.size()].palette);
    }
}

void MacViewOptions::focusInEvent(QFocusEvent* event)
{
    m_keyboard.focusIn(*event);
    QWidget::focusInEvent(event);
}

bool MacViewOptions::focusNextPrevChild(bool next)
{
    return m_keyboard.step(next) || QWidget::focusNextPrevChild(next);
}

bool MacViewOptions::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (const Tile& tile : tiles()) {
            if (tile.rect.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), ViewOptionsModel::paletteName(tile.palette), this);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace vimo
