#pragma once

#include "remote/remote_card_model.h"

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

    // The Accessibility row: the hint, the prompt button and the help sentence under it, each
    // wrapped to the lines that fit (the last one ending in an ellipsis when more was left out).
    struct AccessibilityLayout {
        QRectF row; // empty when the row is not shown
        QRectF hint;
        QString hintLines;
        QRectF allowButton; // empty when not shown
        QRectF help;        // empty when not shown or no line fits
        QString helpLines;
        bool shortened = false; // some text was left out: the row's tooltip holds all of it
    };

    // Where things are, in this widget's coordinates; for drawing, clicks and tests. Everything
    // lies inside the padding; where the card is too short to hold the Accessibility row under
    // the phones, the two sit side by side, and where even that does not fit the row's texts
    // give up their last lines.
    struct Layout {
        QRectF header;
        QList<QRectF> lampDots;
        QRectF section;     // the large "+" or the phone rows with the small "+"
        QRectF pairButton;  // the large "+", with its ring: the whole click area
        QList<QRectF> rows; // one per visible phone row
        QList<QRectF> removeButtons;
        QRectF pairAnother; // the small "+"
        AccessibilityLayout accessibility;
    };
    // Made again only when the model or the size changed: wrapping the texts is the costly part.
    const Layout& currentLayout() const;
    QAbstractButton* accessibilityButton() const;
    quint64 layoutsMade() const { return m_layoutsMade; }

Q_SIGNALS:
    void pairRequested();
    void unpairRequested(const QString& id);
    void accessibilityRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct PairTarget {};
    struct RemoveTarget {
        QString id;
    };
    using Target = std::variant<std::monostate, PairTarget, RemoveTarget>;

    QRectF contentRect() const;
    Layout layoutFor(const QRectF& content) const;
    Target targetAt(const QPointF& point) const;
    std::optional<int> rowAt(const QPointF& point) const;
    // The section's height, and the least width it needs beside the Accessibility row.
    qreal sectionHeight() const;
    qreal sectionWidth() const;
    // The Accessibility row from box's top-left, in box's width, with no more than box's height.
    AccessibilityLayout accessibilityIn(const QRectF& box) const;
    void placeSection(Layout& layout, const QRectF& column, qreal top) const;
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
        QSize button; // the style gives the prompt button its size
        bool operator==(const LayoutKey&) const = default;
    };
    mutable std::optional<Layout> m_layout;
    mutable LayoutKey m_layoutKey;
    mutable quint64 m_layoutsMade = 0;
};

} // namespace vimo
