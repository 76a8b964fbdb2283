#pragma once

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace vimo {

// Holds the one live screen of the window. A switch takes a picture of the outgoing screen, drops
// that screen at once and slides and fades the two pictures (0.25 s, ease-in-out) before the new
// screen shows live: only one screen ever exists. The screen that shows takes the keyboard for its
// scroll area.
class ScreenHost final : public QWidget {
    Q_OBJECT
public:
    // Where the incoming screen enters from (and the outgoing one leaves to).
    enum class Edge { leading, trailing };

    explicit ScreenHost(QWidget* parent = nullptr);

    QWidget* screen() const { return m_screen; }
    // Takes ownership of next; animated switches play the transition.
    void setScreen(QWidget* next, Edge edge, bool animated);
    bool isTransitioning() const { return m_transition.state() == QAbstractAnimation::Running; }
    QVariantAnimation& transition() { return m_transition; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void finishTransition();

    QPointer<QWidget> m_screen;
    QPixmap m_outgoing;
    QPixmap m_incoming;
    Edge m_edge = Edge::trailing;
    QVariantAnimation m_transition;
};

} // namespace vimo
