#include "remote/widgets/remote_card_front_layout.h"

#include "platform/text/localized.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace vimo {

namespace RemoteCardFrontMetrics {

QString pairNewLabel()
{
    return localized(u"Pair a new iPhone");
}

QString pairAnotherLabel()
{
    return localized(u"Pair another iPhone");
}

QFont pairLabelFont()
{
    return textFont(12, QFont::DemiBold);
}

QString connectedLabel()
{
    return localized(u"Connected");
}

QString notConnectedLabel()
{
    return localized(u"Not connected");
}

QFont stateFont()
{
    return textFont(11, QFont::Medium);
}

QFont moreFont()
{
    return textFont(12, QFont::Bold);
}

qreal moreWidth(const std::optional<QString>& more)
{
    return more ? QFontMetricsF(moreFont()).horizontalAdvance(*more) + 2 : 0;
}

QFont hintFont()
{
    return textFont(11, QFont::Medium);
}

QFont helpFont()
{
    return textFont(10.5, QFont::Normal);
}

void drawLines(QPainter& painter, const QRectF& box, const QString& lines, const QFont& font, const QColor& color)
{
    const qreal height = lineHeight(font);
    painter.setFont(font);
    painter.setPen(color);
    qreal top = box.top();
    for (const QString& line : lines.split(u'\n')) {
        painter.drawText(QRectF(box.left(), top, box.width(), height), Qt::AlignLeft | Qt::AlignVCenter, line);
        top += height;
    }
}

QRectF centredSquare(const QPointF& centre, qreal side)
{
    return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

} // namespace RemoteCardFrontMetrics

using namespace RemoteCardFrontMetrics;

namespace {

constexpr qreal kDotSize = 9;
constexpr qreal kDotSpacing = 7;
constexpr qreal kSectionSpacing = 12;
constexpr qreal kSectionGap = kSectionSpacing + 6; // the spacing plus the spacer's least length
constexpr qreal kColumnSpacing = 16;
constexpr qreal kRowHeight = 50;
constexpr qreal kRowSpacing = 8;
constexpr qreal kPairAnotherHeight = 30;
constexpr qreal kRemoveSize = 22;
constexpr qreal kButtonHeight = 22;
constexpr qreal kAccessibilityIndent = 22; // the lock and the spacing after it
constexpr qreal kAccessibilitySpacing = 4;
constexpr qreal kUnbounded = 1e6;

// Text wrapped to width in at most maxLines lines, the last one ending in an ellipsis when more
// was left out.
struct WrappedText {
    QStringList lines;
    bool shortened = false;
};

WrappedText wrappedText(const QString& text, const QFont& font, qreal width, int maxLines)
{
    const QStringList all = fitLines(text, font, width, std::numeric_limits<int>::max(), 1).text.split(u'\n');
    if (all.size() <= maxLines)
        return {all, false};
    return {fitLines(text, font, width, maxLines, 1).text.split(u'\n'), true};
}

qsizetype shownLength(const RemoteCardFrontLayout::AccessibilityLayout& layout)
{
    return layout.hintLines.size() + layout.helpLines.size();
}

} // namespace

qreal RemoteCardFrontLayout::headerHeight() const
{
    return kTitleHeight + (m_model.headerLine() ? 3 + kConnectedHeight : 0);
}

qreal RemoteCardFrontLayout::contentHeightFor(qreal width, qreal usual) const
{
    if (!layoutFor({0, 0, width, usual}).accessibility.shortened)
        return usual;
    // Under the section with the least gaps: the layout then puts it there, whole.
    const qreal underRow = accessibilityIn({0, 0, width, kUnbounded}).row.height();
    return std::max(usual, headerHeight() + 2 * kSectionSpacing + sectionHeight() + underRow);
}

qreal RemoteCardFrontLayout::sectionHeight() const
{
    if (m_model.showsPairButton())
        return 1.19 * m_model.pairButtonSize() + 10 + kLabelHeight;
    return qreal(m_model.rows().size()) * (kRowHeight + kRowSpacing) + kPairAnotherHeight;
}

qreal RemoteCardFrontLayout::sectionWidth() const
{
    const QFontMetricsF label(pairLabelFont());
    if (m_model.showsPairButton())
        return std::max(1.19 * m_model.pairButtonSize(), label.horizontalAdvance(pairNewLabel()));
    // The small "+" with its label and count, and a row with its state word whole.
    const std::optional<QString> more = m_model.moreText();
    const qreal pairAnother
        = kPairAnotherHeight + 10 + label.horizontalAdvance(pairAnotherLabel()) + (more ? 10 + moreWidth(more) : 0);
    const QFontMetricsF state(stateFont());
    const qreal stateWidth
        = std::max(state.horizontalAdvance(connectedLabel()), state.horizontalAdvance(notConnectedLabel()));
    return std::max(pairAnother, kRowTextLeft + kStateTextIndent + stateWidth + 4 + kRemoveSize + 10);
}

RemoteCardFrontLayout::AccessibilityLayout RemoteCardFrontLayout::accessibilityIn(const QRectF& box) const
{
    AccessibilityLayout layout;
    const qreal left = box.left() + kAccessibilityIndent;
    const qreal width = box.width() - kAccessibilityIndent;
    const qreal hintLine = lineHeight(hintFont());
    const bool button = m_model.showsAccessibilityButton();
    // The hint and the button come first; the help sentence takes the lines left below them.
    const int hintLines = int((box.height() - (button ? kAccessibilitySpacing + kButtonHeight : 0)) / hintLine);
    if (hintLines < 1 || box.height() < kLockHeight || !(width > 0))
        return layout;
    const WrappedText hint = wrappedText(m_model.permissionHint(), hintFont(), width, hintLines);
    layout.hintLines = hint.lines.join(u'\n');
    layout.hint = {left, box.top(), width, qreal(hint.lines.size()) * hintLine};
    layout.shortened = hint.shortened;
    qreal bottom = layout.hint.bottom();
    if (button) {
        layout.allowButton
            = {left, bottom + kAccessibilitySpacing, std::min<qreal>(m_allowButton.width(), width), kButtonHeight};
        bottom = layout.allowButton.bottom();
        const qreal helpLine = lineHeight(helpFont());
        const int helpLines = int((box.bottom() - bottom - kAccessibilitySpacing) / helpLine);
        const WrappedText help
            = wrappedText(RemoteCardModel::allowControlHelp(), helpFont(), width, std::max(helpLines, 0));
        layout.shortened = layout.shortened || help.shortened;
        if (helpLines > 0) {
            layout.helpLines = help.lines.join(u'\n');
            layout.help = {left, bottom + kAccessibilitySpacing, width, qreal(help.lines.size()) * helpLine};
            bottom = layout.help.bottom();
        }
    }
    bottom = std::max(bottom, box.top() + kLockHeight);
    layout.row = {box.left(), box.top(), box.width(), bottom - box.top()};
    return layout;
}

void RemoteCardFrontLayout::placeSection(Layout& layout, const QRectF& column, qreal top) const
{
    layout.section = {column.left(), top, column.width(), sectionHeight()};
    if (m_model.showsPairButton()) {
        const qreal ring = 1.19 * m_model.pairButtonSize();
        layout.pairButton = centredSquare({column.center().x(), top + ring / 2}, ring);
        return;
    }
    qreal y = top;
    const qsizetype rows = m_model.rows().size();
    for (qsizetype i = 0; i < rows; ++i, y += kRowHeight + kRowSpacing) {
        const QRectF row(column.left(), y, column.width(), kRowHeight);
        layout.rows.append(row);
        layout.removeButtons.append(centredSquare({row.right() - 10 - kRemoveSize / 2, row.center().y()}, kRemoveSize));
    }
    layout.pairAnother = {column.left(), y, kPairAnotherHeight, kPairAnotherHeight};
}

RemoteCardFrontLayout::Layout RemoteCardFrontLayout::layoutFor(const QRectF& content) const
{
    Layout layout;
    layout.header = {content.left(), content.top(), content.width(), headerHeight()};

    const auto& lamps = m_model.lamps();
    qreal x = content.right() - qreal(lamps.size()) * kDotSize
        - qreal(std::max<qsizetype>(0, qsizetype(lamps.size()) - 1)) * kDotSpacing;
    for (std::size_t i = 0; i < lamps.size(); ++i, x += kDotSize + kDotSpacing)
        layout.lampDots.append({x, content.top() + (kTitleHeight - kDotSize) / 2, kDotSize, kDotSize});

    const qreal stack = sectionHeight();
    const qreal below = layout.header.bottom() + kSectionSpacing;
    if (!m_model.showsAccessibilityRow()) {
        placeSection(
            layout, content, std::max(below, (layout.header.bottom() + kSectionGap + content.bottom() - stack) / 2));
        return layout;
    }

    // Under the section, as designed: the row at the bottom, the section midway above it.
    const qreal underRow = accessibilityIn({content.left(), 0, content.width(), kUnbounded}).row.height();
    const qreal gap = content.bottom() - underRow - layout.header.bottom() - stack;
    if (gap >= 2 * kSectionSpacing) {
        placeSection(layout, content, layout.header.bottom() + gap / 2);
        layout.accessibility
            = accessibilityIn({content.left(), content.bottom() - underRow, content.width(), kUnbounded});
        return layout;
    }
    // Beside the section, each centred in the height the header leaves, where the button keeps
    // its width there.
    const qreal room = content.bottom() - below;
    const qreal left = sectionWidth();
    const QRectF side(content.left() + left + kColumnSpacing, below, content.width() - left - kColumnSpacing, room);
    const bool buttonFitsBeside
        = !m_model.showsAccessibilityButton() || side.width() - kAccessibilityIndent >= m_allowButton.width();
    const qreal sideRow = accessibilityIn({side.left(), 0, side.width(), kUnbounded}).row.height();
    Layout beside = layout;
    placeSection(beside, {content.left(), below, left, room}, below + std::max(0.0, room - stack) / 2);
    if (buttonFitsBeside && sideRow > 0 && sideRow <= room) {
        beside.accessibility = accessibilityIn({side.left(), below + (room - sideRow) / 2, side.width(), kUnbounded});
        return beside;
    }
    // Too small for all of it: the row keeps the lines that fit, under or beside the section,
    // whichever shows more of its texts.
    beside.accessibility = accessibilityIn(side);
    placeSection(layout, content, below);
    const qreal top = layout.section.bottom() + kSectionSpacing;
    layout.accessibility = accessibilityIn({content.left(), top, content.width(), content.bottom() - top});
    return buttonFitsBeside && shownLength(beside.accessibility) > shownLength(layout.accessibility) ? beside : layout;
}

} // namespace vimo
