#pragma once

#include "remote/remote_card_model.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QColor;
class QPainter;

namespace vimo {

// The sizes and texts of the remote-control card's front, shared by its layout and its drawing.
namespace RemoteCardFrontMetrics {

inline constexpr qreal kPadding = 16;
inline constexpr qreal kTitleHeight = 20;
inline constexpr qreal kConnectedHeight = 14;
inline constexpr qreal kLabelHeight = 16;
inline constexpr qreal kRowTextLeft = 10 + 32 + 10; // the padding, the phone tile and the spacing
inline constexpr qreal kStateTextIndent = 11;       // the state dot and the spacing
inline constexpr qreal kLockHeight = 16;

QString pairNewLabel();
QString pairAnotherLabel();
QFont pairLabelFont();
QString connectedLabel();
QString notConnectedLabel();
QFont stateFont();
QFont moreFont();
qreal moreWidth(const std::optional<QString>& more);
QFont hintFont();
QFont helpFont();
QRectF centredSquare(const QPointF& centre, qreal side);
// Lines of text, one under the other from box's top, each as high as a line of font.
void drawLines(QPainter& painter, const QRectF& box, const QString& lines, const QFont& font, const QColor& color);

} // namespace RemoteCardFrontMetrics

// Where the parts of the card's front go for one model in one content rectangle: a computation
// without a widget. Everything lies inside the content; where the card is too short to hold the
// Accessibility row under the phones, the two sit side by side, and where even that does not fit
// the row's texts give up their last lines. contentHeightFor() says how tall the content must be
// for none to be given up.
class RemoteCardFrontLayout {
public:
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

    // allowButton: the natural size of the prompt button.
    RemoteCardFrontLayout(const RemoteCardModel& model, QSizeF allowButton) : m_model(model), m_allowButton(allowButton)
    {
    }

    Layout layoutFor(const QRectF& content) const;
    // The least content height, from usual up, at which every text of the front shows whole in a
    // content width wide: usual where it already does, else what the Accessibility row needs
    // under the section.
    qreal contentHeightFor(qreal width, qreal usual) const;

private:
    qreal headerHeight() const;
    // The section's height, and the least width it needs beside the Accessibility row.
    qreal sectionHeight() const;
    qreal sectionWidth() const;
    // The Accessibility row from box's top-left, in box's width, with no more than box's height.
    AccessibilityLayout accessibilityIn(const QRectF& box) const;
    void placeSection(Layout& layout, const QRectF& column, qreal top) const;

    const RemoteCardModel& m_model;
    QSizeF m_allowButton;
};

} // namespace vimo
