#pragma once

#include "ui_kit/vimo_theme.h"

#include <QLabel>

#include <functional>

class QHBoxLayout;

namespace vimo {

class Appearance;

// A plain-text label in one of the theme's text colours, which follows the appearance.
class TintedLabel final : public QLabel {
    Q_OBJECT
public:
    TintedLabel(
        const QString& text, const QFont& font, DynamicColor tint, Appearance& appearance, QWidget* parent = nullptr);

    const DynamicColor& tint() const { return m_tint; }
    void setTint(DynamicColor tint);

private:
    void applyTint();

    DynamicColor m_tint;
    Appearance& m_appearance;
};

// A hairline between the blocks of a card: the strong foreground at 0.1.
class Divider final : public QWidget {
    Q_OBJECT
public:
    explicit Divider(Appearance& appearance, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Appearance& m_appearance;
};

// A section's title: its symbol, then its text, bold 14 in the foreground colour, then flexible
// space.
QHBoxLayout* sectionTitle(const char* symbol, const QString& text, Appearance& appearance);

// The header of a section that opens and closes: its title, room for more (the compact dots), and
// a chevron that turns while the section is open. A click anywhere on it toggles.
class DisclosureHeader final : public QWidget {
    Q_OBJECT
public:
    DisclosureHeader(const char* symbol, const QString& title, int spacing, Appearance& appearance,
        std::function<void()> onToggle, QWidget* parent = nullptr);

    // Where more goes, between the flexible space and the chevron.
    QHBoxLayout& trailing() const { return *m_trailing; }
    void setOpen(bool open);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onToggle;
    QHBoxLayout* m_trailing;
    TintedLabel* m_chevron;
};

} // namespace vimo
