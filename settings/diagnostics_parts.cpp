#include "settings/diagnostics_parts.h"

#include "platform/appearance/appearance.h"
#include "ui_kit/kit_fonts.h"
#include "ui_kit/symbols.h"
#include "ui_kit/widgets/keyboard_access.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace vimo {

TintedLabel::TintedLabel(
    const QString& text, const QFont& font, DynamicColor tint, Appearance& appearance, QWidget* parent)
    : QLabel(parent), m_tint(std::move(tint)), m_appearance(appearance)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    setText(text);
    applyTint();
    connect(&appearance, &Appearance::colorSchemeChanged, this, &TintedLabel::applyTint);
}

void TintedLabel::setTint(DynamicColor tint)
{
    if (tint == m_tint)
        return;
    m_tint = std::move(tint);
    applyTint();
}

void TintedLabel::applyTint()
{
    const QColor colour = m_tint.resolved(m_appearance.colorScheme());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    setPalette(palette);
}

Divider::Divider(Appearance& appearance, QWidget* parent) : QWidget(parent), m_appearance(appearance)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&appearance, &Appearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), VimoTheme::foregroundStrong().withOpacity(0.1).resolved(m_appearance.colorScheme()));
}

QHBoxLayout* sectionTitle(const char* symbol, const QString& text, Appearance& appearance)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new TintedLabel(
        symbolLigature(QString::fromLatin1(symbol)).toString(), symbolFont(15), VimoTheme::foreground(), appearance));
    row->addWidget(new TintedLabel(text, textFont(14, QFont::Bold), VimoTheme::foreground(), appearance));
    row->addStretch(1);
    return row;
}

DisclosureHeader::DisclosureHeader(const char* symbol, const QString& title, int spacing, Appearance& appearance,
    std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent),
      m_onToggle(std::move(onToggle)),
      m_trailing(new QHBoxLayout),
      m_chevron(new TintedLabel(QString(), symbolFont(16), VimoTheme::foregroundTertiary(), appearance))
{
    setCursor(Qt::PointingHandCursor);
    FocusMark::install(*this, FocusMark::roundedRect(8), [this] {
        if (m_onToggle)
            m_onToggle();
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addLayout(sectionTitle(symbol, title, appearance), 1);
    m_trailing->setContentsMargins(0, 0, 0, 0);
    row->addLayout(m_trailing);
    row->addWidget(m_chevron);
    setOpen(false);
}

void DisclosureHeader::setOpen(bool open)
{
    // The open chevron is the closed one turned half round.
    m_chevron->setText(symbolLigature(open ? u"chevron.up" : u"chevron.down").toString());
}

void DisclosureHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onToggle)
        m_onToggle();
}

} // namespace vimo
