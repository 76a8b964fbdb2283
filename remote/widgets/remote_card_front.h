#pragma once

#include "remote/remote_card_model.h"
#include "remote/widgets/remote_card_front_layout.h"
#include "ui_kit/widgets/keyboard_access.h"

#include <QWidget>

#include <optional>
#include <variant>

class QAbstractButton;

namespace vimo {

class Appearance;
class VimoSoftButton;

// The card's front: header with the lamp dots, the phones or the large "+", and the Accessibility
// row. Drawn from the model it is given; its clicks become signals.
class RemoteCardFront final : public QWidget {
    Q_OBJECT
public:
    explicit RemoteCardFront(Appearance& appearance, QWidget* parent = nullptr);

    void setModel(const RemoteCardModel& model);

    using AccessibilityLayout = RemoteCardFrontLayout::AccessibilityLayout;
    using Layout = RemoteCardFrontLayout::Layout;
    // Made again only when the model or the size changed: wrapping the texts is the costly part.
    const Layout& currentLayout() const;
    // The front's height that shows all of its texts at width: the card's usual height where they
    // fit, taller where the Accessibility row needs it (a narrow window). heightWanted() tells it
    // whenever the width or the model changes.
    int heightAt(int width) const;
    QAbstractButton* accessibilityButton() const;
    // The painted controls Tab steps through, in reading order: the "+" while a pairing can start,
    // then each phone's remove button; Space and Return press the one marked. None: Tab passes
    // the card's face by.
    int keyboardItemCount() const { return int(keyboardTargets().size()); }
    int keyboardItem() const { return m_keyboard.current(); }
    quint64 layoutsMade() const { return m_layoutsMade; }

Q_SIGNALS:
    void pairRequested();
    void unpairRequested(const QString& id);
    void accessibilityRequested();
    void heightWanted(int height);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct PairTarget { };
    struct RemoveTarget {
        QString id;
    };
    using Target = std::variant<std::monostate, PairTarget, RemoveTarget>;

    QRectF contentRect() const;
    Target targetAt(const QPointF& point) const;
    struct KeyboardTarget {
        Target target;
        QRectF rect;
    };
    QList<KeyboardTarget> keyboardTargets() const;
    QPainterPath keyboardItemOutline(int item) const;
    void followKeyboardTargets();
    void press(const Target& target);
    std::optional<int> rowAt(const QPointF& point) const;
    void placeButton();

    void paintHeader(QPainter& painter, const Layout& layout) const;
    void paintPairButton(QPainter& painter, const QRectF& area) const;
    void paintRow(QPainter& painter, const QRectF& rect, const PairedPhoneRow& row, const QRectF& removeButton) const;
    void paintPairAnother(QPainter& painter, const QRectF& button, qreal right) const;
    void paintAccessibility(QPainter& painter, const AccessibilityLayout& layout) const;

    Appearance& m_appearance;
    RemoteCardModel m_model{RemoteCardInputs{}};
    VimoSoftButton* m_allowButton; // a child, drawn like the card's other controls
    Target m_pressed;
    // What the layout depends on besides the model; a new model clears the layout.
    struct LayoutKey {
        QRectF content;
        QSize button; // the prompt button's natural size
        bool operator==(const LayoutKey&) const = default;
    };
    mutable std::optional<Layout> m_layout;
    mutable LayoutKey m_layoutKey;
    mutable quint64 m_layoutsMade = 0;
    KeyboardItems m_keyboard;
};

} // namespace vimo
