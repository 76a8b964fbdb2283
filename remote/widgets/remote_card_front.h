#pragma once

#include "remote/remote_card_model.h"

#include <QWidget>

#include <optional>
#include <variant>

class QPushButton;

namespace vimo {

class Appearance;

// The card's front: header with the lamp dots, the phones or the large "+", and the Accessibility
// row. Drawn from the model it is given; its clicks become signals.
class RemoteCardFront final : public QWidget {
    Q_OBJECT
public:
    explicit RemoteCardFront(Appearance& appearance, QWidget* parent = nullptr);

    void setModel(const RemoteCardModel& model);

    // Where things are, in this widget's coordinates; for drawing, clicks and tests.
    struct Layout {
        QRectF header;
        QList<QRectF> lampDots;
        QRectF pairButton;  // the large "+", with its ring: the whole click area
        QList<QRectF> rows; // one per visible phone row
        QList<QRectF> removeButtons;
        QRectF pairAnother; // the small "+"
        QRectF accessibilityRow;
    };
    Layout layoutFor(const QRectF& content) const;
    Layout currentLayout() const { return layoutFor(contentRect()); }
    QPushButton* accessibilityButton() const { return m_allowButton; }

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
    Target targetAt(const QPointF& point) const;
    std::optional<int> rowAt(const QPointF& point) const;
    qreal accessibilityHeight(qreal width) const;
    void placeButton();

    void paintHeader(QPainter& painter, const Layout& layout) const;
    void paintPairButton(QPainter& painter, const QRectF& area) const;
    void paintRow(QPainter& painter, const QRectF& rect, const PairedPhoneRow& row, const QRectF& removeButton) const;
    void paintPairAnother(QPainter& painter, const QRectF& rect) const;
    void paintAccessibility(QPainter& painter, const QRectF& rect) const;

    Appearance& m_appearance;
    RemoteCardModel m_model{RemoteCardInputs{}};
    QPushButton* m_allowButton; // a child
    Target m_pressed;
};

} // namespace vimo
