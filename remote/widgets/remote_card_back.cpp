#include "remote/widgets/remote_card_back.h"

#include "platform/appearance/appearance.h"
#include "platform/qr/qr_image.h"
#include "platform/text/localized.h"
#include "ui_kit/blurred_shadow.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/kit_text.h"
#include "ui_kit/vimo_theme.h"
#include "ui_kit/widgets/keyboard_access.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>

namespace vimo {
namespace {

constexpr qreal kSpacing = 10;
constexpr qreal kCodeHeight = 30;
constexpr qreal kCountdownHeight = 16;

QFont codeFont()
{
    return monospacedFont(24, QFont::Bold);
}

} // namespace

RemoteCardBack::RemoteCardBack(Appearance& appearance, QWidget* parent)
    : QWidget(parent),
      m_appearance(appearance),
      m_code(new QLabel(this)),
      m_cancel(new QPushButton(localized(u"Cancel"), this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The painted code carries the gradient; the label over it only makes the text selectable.
    m_code->setTextFormat(Qt::PlainText);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setFont(codeFont());
    QPalette clear = m_code->palette();
    clear.setColor(QPalette::WindowText, Qt::transparent);
    clear.setColor(QPalette::Text, Qt::transparent);
    m_code->setPalette(clear);
    m_cancel->setFont(textFont(12, QFont::Medium));
    FocusMark::install(*m_cancel, FocusMark::roundedRect(6));
    connect(m_cancel, &QPushButton::clicked, this, &RemoteCardBack::cancelRequested);
    place();
}

void RemoteCardBack::setModel(const RemoteCardModel& model)
{
    m_model = model;
    const std::optional<QString> link = m_model.pairingLinkText();
    if (link != m_qrText) {
        m_qrText = link;
        m_qr = link ? makeQRImage(*link) : std::nullopt;
        if (link)
            ++m_qrImagesMade;
    }
    m_code->setText(m_model.displayedCode().value_or(QString()));
    place();
    update();
}

void RemoteCardBack::setNow(TimePoint now)
{
    m_now = now;
    update(currentLayout().countdown.toAlignedRect());
}

RemoteCardBack::Layout RemoteCardBack::currentLayout() const
{
    Layout layout;
    if (!m_model.isFlipped())
        return layout;
    const qreal tileSide = kQRSide + 2 * kQRPadding;
    const qreal cancelHeight = m_cancel->sizeHint().height();
    qreal height = kCodeHeight + kSpacing + kCountdownHeight + kSpacing + cancelHeight;
    if (m_qr)
        height += tileSide + kSpacing;
    const QRectF area = rect();
    qreal y = std::round(area.center().y() - height / 2);
    layout.code = {area.left(), y, area.width(), kCodeHeight};
    y += kCodeHeight + kSpacing;
    if (m_qr) {
        layout.tile = {std::round(area.center().x() - tileSide / 2), y, tileSide, tileSide};
        y += tileSide + kSpacing;
    }
    layout.countdown = {area.left(), y, area.width(), kCountdownHeight};
    y += kCountdownHeight + kSpacing;
    const qreal cancelWidth = m_cancel->sizeHint().width();
    layout.cancel = {area.center().x() - cancelWidth / 2, y, cancelWidth, cancelHeight};
    return layout;
}

QRectF RemoteCardBack::qrRect() const
{
    const QRectF tile = currentLayout().tile;
    if (tile.isEmpty())
        return {};
    return tile.adjusted(kQRPadding, kQRPadding, -kQRPadding, -kQRPadding);
}

void RemoteCardBack::place()
{
    const bool open = m_model.isFlipped();
    m_code->setVisible(open);
    m_cancel->setVisible(open);
    if (!open)
        return;
    const Layout layout = currentLayout();
    const qreal codeWidth = QFontMetricsF(codeFont()).horizontalAdvance(m_code->text()) + 8;
    m_code->setGeometry(
        QRectF(layout.code.center().x() - codeWidth / 2, layout.code.top(), codeWidth, layout.code.height())
            .toAlignedRect());
    m_cancel->setGeometry(layout.cancel.toRect());
}

void RemoteCardBack::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void RemoteCardBack::paintEvent(QPaintEvent*)
{
    const std::optional<QString> code = m_model.displayedCode();
    if (!code)
        return;
    const ColorScheme scheme = m_appearance.colorScheme();
    const VimoTheme::StatusStyle accent = m_model.accent();
    const Layout layout = currentLayout();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());

    // The code in the accent gradient over a soft glow of its own shape.
    const QFont font = codeFont();
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(*code);
    const QPointF origin(
        layout.code.center().x() - width / 2, layout.code.center().y() + (metrics.ascent() - metrics.descent()) / 2);
    QPainterPath text;
    text.addText(origin, font, *code);
    drawBlurredShadow(painter, text, withOpacity(accent.base.resolved(scheme), 0.45), 8);
    const QRectF textBox(origin.x(), layout.code.top(), width, layout.code.height());
    painter.fillPath(text, VimoTheme::accentGradient(m_model.inputs().palette, scheme, textBox));

    if (m_qr) {
        QPainterPath tile;
        tile.addRoundedRect(layout.tile, 12, 12);
        drawBlurredShadow(painter, tile, withOpacity(accent.base.resolved(scheme), 0.35), 14);
        painter.fillPath(tile, Qt::white);
        // Sharp modules: no smoothing when the image is scaled down.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(qrRect(), *m_qr);
    }

    if (const std::optional<QString> countdown = countdownText()) {
        drawFittedLine(painter, layout.countdown, *countdown, textFont(12, QFont::Medium),
            QBrush(VimoTheme::foregroundSecondary().resolved(scheme)), 1);
    }
}

} // namespace vimo
