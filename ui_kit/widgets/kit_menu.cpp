#include "ui_kit/widgets/kit_menu.h"

#include "ui_kit/kit_fonts.h"
#include "ui_kit/symbols.h"

#include <QIcon>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

namespace vimo {
namespace {

constexpr char kSymbolProperty[] = "vimoSymbol";
constexpr char kRoleProperty[] = "vimoDestructive";
constexpr qreal kSymbolSize = 14;
constexpr int kSymbolColumn = 34;
constexpr int kItemRadius = 6;

// Gives every item room for its symbol in the menu's own size rules; the symbol is painted.
const QIcon& placeholderIcon()
{
    static const QIcon icon = [] {
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        return QIcon(blank);
    }();
    return icon;
}

} // namespace

KitMenu::KitMenu(ColorScheme scheme, QWidget* parent) : QMenu(parent), m_scheme(scheme)
{
    setFont(textFont(13, QFont::Medium));
    // Without a compositor a translucent window shows black: the menu is an opaque panel.
    setAttribute(Qt::WA_TranslucentBackground, false);
}

QAction* KitMenu::addItem(const QString& symbol, const QString& text, Role role, std::function<void()> action)
{
    QAction* item = addAction(placeholderIcon(), text);
    item->setProperty(kSymbolProperty, symbol);
    item->setProperty(kRoleProperty, role == Role::destructive);
    connect(item, &QAction::triggered, this, [action = std::move(action)] {
        if (action)
            action();
    });
    return item;
}

KitMenu::Role KitMenu::role(const QAction* action)
{
    return action->property(kRoleProperty).toBool() ? Role::destructive : Role::normal;
}

QString KitMenu::symbol(const QAction* action)
{
    return action->property(kSymbolProperty).toString();
}

QColor KitMenu::textColor(const QAction* action) const
{
    const DynamicColor& color = role(action) == Role::destructive ? VimoTheme::lowRed() : VimoTheme::foreground();
    return color.resolved(m_scheme);
}

void KitMenu::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(rect(), VimoTheme::backgroundMiddle().resolved(m_scheme));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(VimoTheme::foregroundStrong().withOpacity(0.16).resolved(m_scheme), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));

    for (QAction* action : actions()) {
        const QRect box = actionGeometry(action);
        if (!action->isVisible() || box.isEmpty() || !event->region().intersects(box))
            continue;
        if (action->isSeparator()) {
            painter.fillRect(QRect(box.left() + 8, box.center().y(), box.width() - 16, 1),
                VimoTheme::foregroundStrong().withOpacity(0.12).resolved(m_scheme));
            continue;
        }
        if (action == activeAction() && action->isEnabled()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(VimoTheme::foregroundStrong().withOpacity(0.1).resolved(m_scheme));
            painter.drawRoundedRect(QRectF(box).adjusted(4, 1, -4, -1), kItemRadius, kItemRadius);
        }
        QColor color = textColor(action);
        if (!action->isEnabled())
            color.setAlphaF(color.alphaF() * 0.45f);
        const QRectF symbolBox(box.left() + 8, box.top(), kSymbolColumn - 12, box.height());
        drawSymbol(painter, symbolBox, symbol(action), kSymbolSize, color);
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(QRect(box.left() + kSymbolColumn, box.top(), box.width() - kSymbolColumn - 12, box.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, action->text());
    }
}

} // namespace vimo
