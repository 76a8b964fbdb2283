#pragma once

#include "settings/view_options_model.h"
#include "ui_kit/widgets/keyboard_access.h"

#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <variant>

namespace vimo {

class Appearance;
class VimoSoftButton;

// The editor of the four look settings, for the settings page and the home window's popover
// alike: three rows of pills, the palette tiles and "Change order". It keeps no state: it draws
// the stored settings, writes a click at once and redraws when any of the four keys changes.
class MacViewOptions final : public QWidget {
    Q_OBJECT
public:
    MacViewOptions(UserDefaultsDomains& domains, Appearance& appearance, std::function<void()> onReorder,
        QWidget* parent = nullptr);

    struct Pill {
        int row;
        int option;
        QRectF rect;
    };
    struct Tile {
        VimoPalette palette;
        QRectF rect;
    };
    // Where the pills and tiles are, for drawing, clicks and tests.
    QList<Pill> pills() const;
    QList<Tile> tiles() const;
    VimoSoftButton* changeOrderButton() const { return m_changeOrder; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The pill or tile that Space and Return choose: Tab and Backtab step through them, in
    // reading order, before they leave the editor.
    int keyboardItem() const { return m_keyboard.current(); }

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class TitleMeasure { wholeTitle, longestWord };
    static qreal widestTitle(TitleMeasure measure);
    static qreal widestTrack();
    qreal titleColumnWidth() const;
    qreal paletteTop() const;
    int contentHeight() const;
    void restyle();
    int keyboardItemCount() const;
    QPainterPath keyboardItemOutline(int item) const;
    void chooseKeyboardItem(int item);

    ViewOptionsModel m_model;
    Appearance& m_appearance;
    VimoSoftButton* m_changeOrder; // a child
    KeyboardItems m_keyboard;
};

} // namespace vimo
