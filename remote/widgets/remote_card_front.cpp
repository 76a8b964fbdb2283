#include "remote/widgets/remote_card_front.h"

#include "platform/appearance/appearance.h"
#include "platform/text/localized.h"
#include "platform/text/plain_text.h"
#include "remote/lamp_dot.h"
#include "remote/widgets/plus_button_face.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"
#include "ui_kit/symbols.h"
#include "ui_kit/vimo_glass_card.h"
#include "ui_kit/vimo_theme.h"
#include "ui_kit/widgets/keyboard_access.h"
#include "ui_kit/widgets/vimo_soft_button.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace vimo {

using namespace RemoteCardFrontMetrics;

RemoteCardFront::RemoteCardFront(Appearance& appearance, QWidget* parent)
    : QWidget(parent),
      m_appearance(appearance),
      m_allowButton(new VimoSoftButton({localized(u"Allow control…"), std::nullopt, textFont(11, QFont::DemiBold)},
          m_model.accent().base, appearance, this)),
      m_keyboard(*this,
          {[this] { return keyboardItemCount(); }, [this](int item) { return keyboardItemOutline(item); },
              [this](int item) {
                  const QList<KeyboardTarget> targets = keyboardTargets();
                  if (item < targets.size())
                      press(targets[item].target);
              }})
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(false);
    m_allowButton->hide();
    connect(m_allowButton, &QAbstractButton::clicked, this, &RemoteCardFront::accessibilityRequested);
    followKeyboardTargets();
}

QAbstractButton* RemoteCardFront::accessibilityButton() const
{
    return m_allowButton;
}

void RemoteCardFront::setModel(const RemoteCardModel& model)
{
    m_model = model;
    m_allowButton->setTint(m_model.accent().base);
    m_layout.reset();
    placeButton();
    followKeyboardTargets();
    update();
    // Another text may need another height; a front not shown yet learns its width first.
    if (isVisible())
        Q_EMIT heightWanted(heightAt(width()));
}

QList<RemoteCardFront::KeyboardTarget> RemoteCardFront::keyboardTargets() const
{
    QList<KeyboardTarget> targets;
    const Layout& layout = currentLayout();
    if (m_model.pairingEnabled()) {
        const QRectF pair = layout.pairButton.isEmpty() ? layout.pairAnother : layout.pairButton;
        if (!pair.isEmpty())
            targets.append({PairTarget{}, pair});
    }
    const QList<PairedPhoneRow> rows = m_model.rows();
    for (qsizetype i = 0; i < layout.removeButtons.size() && i < rows.size(); ++i)
        targets.append({RemoveTarget{rows[i].id}, layout.removeButtons[i]});
    return targets;
}

QPainterPath RemoteCardFront::keyboardItemOutline(int item) const
{
    const QList<KeyboardTarget> targets = keyboardTargets();
    QPainterPath outline;
    if (item < targets.size())
        outline.addEllipse(targets[item].rect.adjusted(-3, -3, 3, 3));
    return outline;
}

void RemoteCardFront::followKeyboardTargets()
{
    // A face with nothing to press is no stop of the Tab chain.
    setFocusPolicy(keyboardItemCount() > 0 ? Qt::TabFocus : Qt::NoFocus);
    m_keyboard.follow();
}

void RemoteCardFront::focusInEvent(QFocusEvent* event)
{
    m_keyboard.focusIn(*event);
    QWidget::focusInEvent(event);
}

bool RemoteCardFront::focusNextPrevChild(bool next)
{
    return m_keyboard.step(next) || QWidget::focusNextPrevChild(next);
}

void RemoteCardFront::press(const Target& target)
{
    if (std::holds_alternative<PairTarget>(target))
        Q_EMIT pairRequested();
    else if (const auto* remove = std::get_if<RemoveTarget>(&target))
        Q_EMIT unpairRequested(remove->id);
}

const RemoteCardFront::Layout& RemoteCardFront::currentLayout() const
{
    const LayoutKey key{contentRect(), m_allowButton->sizeHint()};
    if (!m_layout || key != m_layoutKey) {
        m_layout = RemoteCardFrontLayout(m_model, key.button).layoutFor(key.content);
        m_layoutKey = key;
        ++m_layoutsMade;
    }
    return *m_layout;
}

int RemoteCardFront::heightAt(int width) const
{
    const qreal usual = RemoteCardModel::kCardHeight - 2 * kPadding;
    // Drawn at its usual height, the layout made for drawing says already whether the texts fit:
    // wrapping them is the costly part.
    const bool drawnAsUsual = width == this->width() && contentRect().height() == usual;
    if (drawnAsUsual && !currentLayout().accessibility.shortened)
        return int(std::ceil(RemoteCardModel::kCardHeight));
    const qreal content
        = RemoteCardFrontLayout(m_model, m_allowButton->sizeHint()).contentHeightFor(width - 2 * kPadding, usual);
    return int(std::ceil(content + 2 * kPadding));
}

QRectF RemoteCardFront::contentRect() const
{
    return QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
}

void RemoteCardFront::placeButton()
{
    const QRectF button = currentLayout().accessibility.allowButton;
    m_allowButton->setVisible(!button.isEmpty());
    if (!button.isEmpty())
        m_allowButton->setGeometry(button.toRect());
}

void RemoteCardFront::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButton();
    if (event->size().width() != event->oldSize().width())
        Q_EMIT heightWanted(heightAt(width()));
}

void RemoteCardFront::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    const Layout& layout = currentLayout();
    paintHeader(painter, layout);
    if (m_model.showsPairButton()) {
        paintPairButton(painter, layout.pairButton);
    } else {
        const QList<PairedPhoneRow> rows = m_model.rows();
        for (qsizetype i = 0; i < rows.size(); ++i)
            paintRow(painter, layout.rows[i], rows[i], layout.removeButtons[i]);
        paintPairAnother(painter, layout.pairAnother, layout.section.right());
    }
    paintAccessibility(painter, layout.accessibility);
}

void RemoteCardFront::paintHeader(QPainter& painter, const Layout& layout) const
{
    const ColorScheme scheme = m_appearance.colorScheme();
    const QBrush foreground(VimoTheme::foreground().resolved(scheme));
    const QRectF title(layout.header.left(), layout.header.top(), layout.header.width(), kTitleHeight);
    drawSymbol(
        painter, QRectF(title.left(), title.top(), 18, kTitleHeight), u"iphone.and.arrow.forward", 15, foreground);
    const qreal dotsLeft = layout.lampDots.isEmpty() ? title.right() : layout.lampDots.first().left();
    drawFittedLine(painter, QRectF(title.left() + 22, title.top(), dotsLeft - 4 - title.left() - 22, kTitleHeight),
        localized(u"Remote control"), textFont(15, QFont::DemiBold), foreground, 1, Qt::AlignLeft | Qt::AlignVCenter);
    const auto& lamps = m_model.lamps();
    for (qsizetype i = 0; i < layout.lampDots.size(); ++i)
        LampDot::paint(painter, layout.lampDots[i], lamps[std::size_t(i)].color, scheme);
    if (const std::optional<RemoteCardModel::HeaderLine> line = m_model.headerLine()) {
        const DynamicColor& color = line->warns ? VimoTheme::orange() : VimoTheme::chargingGreen();
        drawFittedLine(painter, QRectF(title.left(), title.bottom() + 3, title.width(), kConnectedHeight),
            displayLine(line->text), textFont(11, QFont::DemiBold), QBrush(color.resolved(scheme)), 1,
            Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void RemoteCardFront::paintPairButton(QPainter& painter, const QRectF& area) const
{
    const ColorScheme scheme = m_appearance.colorScheme();
    const VimoTheme::StatusStyle accent = m_model.accent();
    const QColor base = accent.base.resolved(scheme);
    const QColor bright = accent.bright.resolved(scheme);
    const bool on = m_model.pairingEnabled();
    const qreal s = m_model.pairButtonSize();
    const QRectF disc = centredSquare(area.center(), s);
    const CardStyle style = m_model.cardStyle();

    PlusButtonFace face{.rect = disc,
        .style = style,
        .fill = VimoTheme::gradient(accent, scheme, disc.topLeft(), disc.bottomRight()),
        .softRadius = 0.34 * s,
        .ringWidth = 3,
        .glows = {},
        .plusSize = 0.4 * s,
        .glossy = style == CardStyle::glass,
        .enabled = on};
    switch (style) {
    case CardStyle::glass:
        face.glows = {{withOpacity(base, 0.55), 16, {}}, {withOpacity(bright, 0.35), 30, {}}};
        // The faint ring around the disc.
        painter.save();
        painter.setOpacity(on ? 1 : 0.45);
        painter.setPen(QPen(withOpacity(base, on ? 0.28 : 0.08), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(area.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.restore();
        break;
    case CardStyle::soft: face.glows = {{withOpacity(base, 0.35), 14, {0, 6}}}; break;
    case CardStyle::outline: face.glows = {{withOpacity(base, 0.45), 10, {}}}; break;
    }
    face.paint(painter);

    drawFittedLine(painter, QRectF(area.left() - 40, area.bottom() + 10, area.width() + 80, kLabelHeight),
        pairNewLabel(), pairLabelFont(), QBrush(VimoTheme::foregroundSecondary().resolved(scheme)), 1);
}

void RemoteCardFront::paintRow(
    QPainter& painter, const QRectF& rect, const PairedPhoneRow& row, const QRectF& removeButton) const
{
    const ColorScheme scheme = m_appearance.colorScheme();
    const DynamicColor tint = m_model.phoneTint();
    const VimoGlassCard card{
        .cornerRadius = 14, .accent = tint, .glowOpacity = 0.05, .edge = VimoCardEdge::leading, .style = std::nullopt};
    card.paintBackground(painter, rect, m_model.cardStyle(), scheme);

    const QRectF icon(rect.left() + 10, rect.center().y() - 16, 32, 32);
    QPainterPath tile;
    tile.addRoundedRect(icon, 9, 9);
    painter.fillPath(tile, withOpacity(tint.resolved(scheme), 0.18));
    drawSymbol(painter, icon, u"iphone", 15, QBrush(tint.resolved(scheme)));

    const qreal textLeft = rect.left() + kRowTextLeft;
    const qreal textRight = removeButton.left() - 4;
    drawFittedLine(painter, QRectF(textLeft, rect.center().y() - 17, textRight - textLeft, 18), displayLine(row.name),
        textFont(13, QFont::DemiBold), QBrush(VimoTheme::foreground().resolved(scheme)), 1,
        Qt::AlignLeft | Qt::AlignVCenter);
    const QColor state
        = (row.connected ? VimoTheme::chargingGreen() : VimoTheme::foregroundTertiary()).resolved(scheme);
    const qreal stateTop = rect.center().y() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(state);
    painter.drawEllipse(QRectF(textLeft, stateTop + 4, 6, 6));
    drawFittedLine(painter, QRectF(textLeft + kStateTextIndent, stateTop, textRight - textLeft - kStateTextIndent, 14),
        row.connected ? connectedLabel() : notConnectedLabel(), stateFont(), QBrush(state), 1,
        Qt::AlignLeft | Qt::AlignVCenter);

    painter.setBrush(withOpacity(VimoTheme::foregroundStrong().resolved(scheme), 0.07));
    painter.drawEllipse(removeButton);
    drawSymbol(painter, removeButton, u"xmark", 10, QBrush(VimoTheme::foregroundTertiary().resolved(scheme)));

    card.paintOverlay(painter, rect, m_model.cardStyle(), scheme);
}

void RemoteCardFront::paintPairAnother(QPainter& painter, const QRectF& button, qreal right) const
{
    const ColorScheme scheme = m_appearance.colorScheme();
    const VimoTheme::StatusStyle accent = m_model.accent();
    QLinearGradient g2(button.topLeft(), button.bottomRight());
    g2.setColorAt(0, accent.base.resolved(scheme));
    g2.setColorAt(1, accent.bright.resolved(scheme));
    PlusButtonFace{.rect = button,
        .style = m_model.cardStyle(),
        .fill = g2,
        .softRadius = 10,
        .ringWidth = 2,
        .glows = {{withOpacity(accent.base.resolved(scheme), 0.5), 8, {}}},
        .plusSize = 14,
        .glossy = false,
        .enabled = m_model.pairingEnabled()}
        .paint(painter);

    const std::optional<QString> more = m_model.moreText();
    const qreal countWidth = moreWidth(more);
    const qreal labelRight = more ? right - countWidth - 10 : right;
    drawFittedLine(painter,
        QRectF(button.right() + 10, button.top(), labelRight - button.right() - 10, button.height()),
        pairAnotherLabel(), pairLabelFont(), QBrush(VimoTheme::foregroundSecondary().resolved(scheme)), 1,
        Qt::AlignLeft | Qt::AlignVCenter);
    if (more) {
        drawFittedLine(painter, QRectF(right - countWidth, button.top(), countWidth, button.height()), *more,
            moreFont(), QBrush(VimoTheme::foregroundTertiary().resolved(scheme)), 1, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void RemoteCardFront::paintAccessibility(QPainter& painter, const AccessibilityLayout& layout) const
{
    if (layout.row.isEmpty())
        return;
    const ColorScheme scheme = m_appearance.colorScheme();
    drawSymbol(painter, QRectF(layout.row.left(), layout.row.top(), 14, kLockHeight), u"lock.shield", 14,
        QBrush(VimoTheme::orange().resolved(scheme)));
    drawLines(painter, layout.hint, layout.hintLines, hintFont(), VimoTheme::foregroundSecondary().resolved(scheme));
    if (!layout.help.isEmpty())
        drawLines(painter, layout.help, layout.helpLines, helpFont(), VimoTheme::foregroundTertiary().resolved(scheme));
}

std::optional<int> RemoteCardFront::rowAt(const QPointF& point) const
{
    const Layout& layout = currentLayout();
    for (qsizetype i = 0; i < layout.rows.size(); ++i) {
        if (layout.rows[i].contains(point))
            return int(i);
    }
    return std::nullopt;
}

RemoteCardFront::Target RemoteCardFront::targetAt(const QPointF& point) const
{
    const Layout& layout = currentLayout();
    if (m_model.pairingEnabled() && (layout.pairButton.contains(point) || layout.pairAnother.contains(point)))
        return PairTarget{};
    const QList<PairedPhoneRow> rows = m_model.rows();
    for (qsizetype i = 0; i < layout.removeButtons.size(); ++i) {
        if (layout.removeButtons[i].contains(point))
            return RemoveTarget{rows[i].id};
    }
    return std::monostate{};
}

void RemoteCardFront::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = targetAt(event->position());
    QWidget::mousePressEvent(event);
}

void RemoteCardFront::mouseReleaseEvent(QMouseEvent* event)
{
    // A click counts when it is released over what it was pressed on.
    const Target pressed = std::exchange(m_pressed, std::monostate{});
    if (event->button() != Qt::LeftButton)
        return;
    const Target released = targetAt(event->position());
    if (std::holds_alternative<PairTarget>(pressed) && std::holds_alternative<PairTarget>(released)) {
        press(pressed);
        return;
    }
    const auto* removeDown = std::get_if<RemoveTarget>(&pressed);
    const auto* removeUp = std::get_if<RemoveTarget>(&released);
    if (removeDown && removeUp && removeDown->id == removeUp->id)
        press(pressed);
}

void RemoteCardFront::contextMenuEvent(QContextMenuEvent* event)
{
    const std::optional<int> row = rowAt(event->pos());
    if (!row)
        return;
    const QString id = m_model.rows()[*row].id;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(
        menu->addAction(localized(u"Remove")), &QAction::triggered, this, [this, id] { Q_EMIT unpairRequested(id); });
    menu->popup(event->globalPos());
}

bool RemoteCardFront::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const Layout& layout = currentLayout();
    for (qsizetype i = 0; i < layout.lampDots.size(); ++i) {
        if (layout.lampDots[i].adjusted(-3, -3, 3, 3).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), m_model.lampTooltip(m_model.lamps()[std::size_t(i)]), this);
            return true;
        }
    }
    for (const QRectF& button : layout.removeButtons) {
        if (button.contains(help->pos())) {
            QToolTip::showText(help->globalPos(), localized(u"Remove"), this);
            return true;
        }
    }
    if (layout.accessibility.shortened && layout.accessibility.row.contains(help->pos())) {
        const QString hint = m_model.permissionHint();
        QToolTip::showText(help->globalPos(),
            m_model.showsAccessibilityButton() ? hint + u"\n\n" + RemoteCardModel::allowControlHelp() : hint, this);
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

} // namespace vimo
