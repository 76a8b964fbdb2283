#pragma once

#include "ui_kit/vimo_theme.h"

#include <QMenu>

#include <functional>

namespace vimo {

// A context menu drawn in the window's colours: each item a symbol and its text on the window's
// background, the item under the pointer on a soft highlight, and destructive items in red.
class KitMenu final : public QMenu {
    Q_OBJECT
public:
    enum class Role { normal, destructive };

    explicit KitMenu(ColorScheme scheme, QWidget* parent = nullptr);

    QAction* addItem(const QString& symbol, const QString& text, Role role, std::function<void()> action);

    // The colours an item is drawn in, for its role.
    QColor textColor(const QAction* action) const;
    static Role role(const QAction* action);
    static QString symbol(const QAction* action);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorScheme m_scheme;
};

} // namespace vimo
