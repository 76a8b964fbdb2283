#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/painted_pixels.h"
#include "ui_kit/vimo_glass_card.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vimo {
namespace {

using test::over;
using test::pixelNear;

const DynamicColor kRed = DynamicColor::fixed(Qt::red);
// A 200 × 100 card at (40, 40) on a 300 × 200 canvas.
const QRectF kCard(40, 40, 200, 100);

VimoGlassCard card(CardStyle style, double glow = 0, VimoCardEdge edge = VimoCardEdge::none, DynamicColor accent = kRed)
{
    return VimoGlassCard{20, std::move(accent), glow, edge, style};
}

QImage draw(const VimoGlassCard& shown, ColorScheme scheme, QColor background = Qt::transparent)
{
    return test::paintedImage(
        QSize(300, 200),
        [&](QPainter& painter) {
            shown.paintBackground(painter, kCard, *shown.style, scheme);
            shown.paintOverlay(painter, kCard, *shown.style, scheme);
        },
        background);
}

QColor redAt(double opacity)
{
    return QColor(255, 0, 0, int(std::lround(opacity * 255)));
}

QColor whiteAt(double opacity)
{
    return QColor(255, 255, 255, int(std::lround(opacity * 255)));
}

TEST(GlassCard, EachStyleScalesTheCornerRadius)
{
    EXPECT_DOUBLE_EQ(VimoGlassCard::shapeRadius(20, CardStyle::glass), 20);
    EXPECT_DOUBLE_EQ(VimoGlassCard::shapeRadius(20, CardStyle::soft), 26);
    EXPECT_DOUBLE_EQ(VimoGlassCard::shapeRadius(20, CardStyle::outline), 11);

    // Just inside and just outside each corner's arc, along the diagonal.
    for (const CardStyle style : allCases<CardStyle>()) {
        SCOPED_TRACE(toString(style).toStdString());
        const qreal radius = VimoGlassCard::shapeRadius(20, style);
        const QPointF corner(40 + radius, 40 + radius);
        const auto along = [&](qreal distance) {
            const QPointF point = corner - QPointF(distance, distance) / std::sqrt(2.0);
            return QPoint(int(std::floor(point.x())), int(std::floor(point.y())));
        };
        const QImage image = draw(card(style), ColorScheme::light);
        EXPECT_EQ(image.pixelColor(along(radius - 2)).alpha(), 255);
        EXPECT_LT(image.pixelColor(along(radius + 2)).alpha(), 20) << "at most the faint lift shadow";
    }
}

TEST(GlassCard, TheStoredStyleAppliesOnlyWhenNoneIsGiven)
{
    const struct {
        const char* what;
        std::optional<QString> stored;
        std::optional<CardStyle> given;
        CardStyle expected;
    } cases[] = {
        {"stored soft", QStringLiteral("soft"), std::nullopt, CardStyle::soft},
        {"stored text that is no style", QStringLiteral("Soft"), std::nullopt, CardStyle::glass},
        {"nothing stored", std::nullopt, std::nullopt, CardStyle::glass},
        {"given outline over stored soft", QStringLiteral("soft"), CardStyle::outline, CardStyle::outline},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeUserDefaultsDomains domains;
        if (c.stored)
            domains.standardDomain.setValue(QString::fromLatin1(kCardStyleKey), *c.stored);
        VimoGlassCard shown = card(CardStyle::glass);
        shown.style = c.given;
        EXPECT_EQ(shown.resolvedStyle(domains), c.expected);
    }
}

TEST(GlassCard, FillsOfEveryStyleInBothLooks)
{
    // Far from the top trailing corner and below the middle: no radial tint, the sheen at 0.01. The
    // diagonal tints are 0.243 of the way from the top leading to the bottom trailing corner there.
    const QPoint inside(60, 120);
    const double t = 0.243;
    const QColor glassBase(20, 26, 61);
    const QColor softBase(18, 24, 56);
    const struct {
        CardStyle style;
        ColorScheme scheme;
        QColor expected;
    } cases[] = {
        {CardStyle::glass, ColorScheme::dark, over(whiteAt(0.01), glassBase)},
        {CardStyle::glass, ColorScheme::light, over(redAt(0.15 + (0.04 - 0.15) * t), Qt::white)},
        {CardStyle::soft, ColorScheme::dark, over(redAt(0.42 + (0.14 - 0.42) * t), softBase)},
        {CardStyle::soft, ColorScheme::light, over(redAt(0.22 + (0.08 - 0.22) * t), Qt::white)},
        {CardStyle::outline, ColorScheme::dark, over(whiteAt(0.015), Qt::black)},
        {CardStyle::outline, ColorScheme::light, QColor(Qt::white)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.style).toStdString() + (c.scheme == ColorScheme::dark ? " dark" : " light"));
        // With the glow on: it stays outside the card, also behind an outline card's clear fill.
        EXPECT_TRUE(pixelNear(draw(card(c.style, 0.5), c.scheme, Qt::black), inside, c.expected, 3));
    }

    // The glass card's radial tint of the accent at its top trailing corner.
    const QImage glass = draw(card(CardStyle::glass), ColorScheme::dark);
    EXPECT_GT(glass.pixelColor(225, 60).red(), glass.pixelColor(60, 120).red() + 20);
}

TEST(GlassCard, BordersOfEveryStyleInBothLooks)
{
    // On the leading edge half way down: the glass border is 1 point wide, the outline 2.
    const QPoint edge(40, 90);
    const QColor glassFill = over(whiteAt(0.01), QColor(20, 26, 61));
    const QColor lightGlassFill = over(redAt(0.15 - 0.11 * 0.103), Qt::white);
    const struct {
        const char* what;
        VimoGlassCard shown;
        ColorScheme scheme;
        QColor expected;
    } cases[] = {
        {"glass dark", card(CardStyle::glass), ColorScheme::dark, over(redAt(0.67 + (0.35 - 0.67) * 0.505), glassFill)},
        {"glass dark, clear accent",
            card(CardStyle::glass, 0, VimoCardEdge::none, DynamicColor::fixed(Qt::transparent)), ColorScheme::dark,
            over(whiteAt(0.12), glassFill)},
        {"glass light", card(CardStyle::glass), ColorScheme::light,
            over(redAt(0.22), over(whiteAt(0.9), lightGlassFill))},
        {"outline dark", card(CardStyle::outline), ColorScheme::dark,
            over(redAt(0.95), over(whiteAt(0.015), Qt::black))},
        {"outline light", card(CardStyle::outline), ColorScheme::light, over(redAt(0.75), Qt::white)},
        {"soft dark has none", card(CardStyle::soft), ColorScheme::dark,
            over(redAt(0.42 - 0.28 * 0.103), QColor(18, 24, 56))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = draw(c.shown, c.scheme, Qt::black);
        EXPECT_TRUE(pixelNear(image, edge, c.expected, 4));
        if (c.shown.style == CardStyle::outline) {
            EXPECT_TRUE(pixelNear(image, edge + QPoint(1, 0), c.expected, 4)) << "two points wide";
        }
    }
}

TEST(GlassCard, EdgeStripRunsAlongTheLeadingOrTopEdgeOfGlassAndOutlineCards)
{
    const QPoint top(140, 42);
    const QPoint leading(42, 90);
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        for (const CardStyle style : {CardStyle::glass, CardStyle::outline}) {
            SCOPED_TRACE(toString(style).toStdString());
            EXPECT_TRUE(pixelNear(draw(card(style, 0, VimoCardEdge::top), scheme), top, Qt::red, 2));
            EXPECT_FALSE(pixelNear(draw(card(style, 0, VimoCardEdge::top), scheme), leading, Qt::red, 40));
            EXPECT_TRUE(pixelNear(draw(card(style, 0, VimoCardEdge::leading), scheme), leading, Qt::red, 2));
            EXPECT_FALSE(pixelNear(draw(card(style, 0, VimoCardEdge::none), scheme), top, Qt::red, 40));
        }
        // A soft card shows neither strip nor border.
        EXPECT_EQ(draw(card(CardStyle::soft, 0, VimoCardEdge::top), scheme), draw(card(CardStyle::soft), scheme));
    }
}

// The strip of each card is its own, whatever size and place the cards drawn before it had: each
// drawing equals the one a thread that drew nothing before makes.
TEST(GlassCard, EdgeStripFollowsEachCardsSizeAndPlace)
{
    const QRectF cards[] = {{40, 40, 200, 100}, {10, 20, 120, 160}, {60, 30, 200, 100}, {40, 40, 200, 100}};
    const auto overlay = [](const QRectF& rect, VimoCardEdge edge) {
        return test::paintedImage(QSize(300, 200), [&](QPainter& painter) {
            card(CardStyle::glass, 0, edge).paintOverlay(painter, rect, CardStyle::glass, ColorScheme::dark);
        });
    };
    for (const VimoCardEdge edge : {VimoCardEdge::top, VimoCardEdge::leading}) {
        for (const QRectF& rect : cards) {
            const QImage drawn = overlay(rect, edge);
            QImage fresh;
            test::onFreshThread([&] { fresh = overlay(rect, edge); });
            EXPECT_EQ(drawn, fresh) << rect.x() << "," << rect.y() << " " << rect.width() << "×" << rect.height();
        }
    }
}

TEST(GlassCard, GlowIsOnOrOffAndNeverOnALightOutlineCard)
{
    const QPoint beside(36, 90); // 4 points left of the card
    for (const CardStyle style : allCases<CardStyle>()) {
        SCOPED_TRACE(toString(style).toStdString());
        for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light})
            EXPECT_EQ(draw(card(style, 0.07), scheme), draw(card(style, 0.5), scheme)) << "the value sets no strength";
    }

    const QImage glowing = draw(card(CardStyle::glass, 0.1), ColorScheme::dark);
    EXPECT_GT(glowing.pixelColor(beside).alpha(), 8);
    EXPECT_EQ(glowing.pixelColor(beside).red(), 255);
    EXPECT_EQ(draw(card(CardStyle::glass, 0), ColorScheme::dark).pixelColor(beside).alpha(), 0)
        << "no glow, no lift in the dark";
    EXPECT_EQ(draw(card(CardStyle::glass, -1), ColorScheme::dark), draw(card(CardStyle::glass, 0), ColorScheme::dark));
    EXPECT_GT(draw(card(CardStyle::outline, 0.1), ColorScheme::dark).pixelColor(beside).alpha(), 8);

    // In the light the glow drops 8 points; the lift shadow stays without it.
    const QImage light = draw(card(CardStyle::glass, 0.1), ColorScheme::light);
    EXPECT_GT(light.pixelColor(140, 146).alpha(), light.pixelColor(140, 34).alpha() + 10);
    const QImage lifted = draw(card(CardStyle::glass, 0), ColorScheme::light);
    EXPECT_GT(lifted.pixelColor(140, 141).alpha(), 0);
    EXPECT_LT(lifted.pixelColor(140, 141).alpha(), 20);
    EXPECT_EQ(
        draw(card(CardStyle::outline, 0.5), ColorScheme::light), draw(card(CardStyle::outline, 0), ColorScheme::light));

    // A clear accent has nothing to glow with.
    const DynamicColor clear = DynamicColor::fixed(Qt::transparent);
    EXPECT_EQ(draw(card(CardStyle::glass, 0.5, VimoCardEdge::none, clear), ColorScheme::dark),
        draw(card(CardStyle::glass, 0, VimoCardEdge::none, clear), ColorScheme::dark));
}

} // namespace
} // namespace vimo
