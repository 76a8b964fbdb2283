#pragma once

#include <QAbstractButton>

namespace vimo {

class Appearance;

// The round back button of a screen's header: a chevron in a 34 × 34 circle, drawn plainly (no
// bezel, hover highlight or focus ring); the whole square takes the click.
class BackButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit BackButton(Appearance& appearance, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Appearance& m_appearance;
};

} // namespace vimo
