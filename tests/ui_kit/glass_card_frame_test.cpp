#include "tests/fakes/fake_appearance.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace vimo {
namespace {

// Content that paints itself blue and counts the presses it gets.
class Content final : public QWidget {
public:
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::blue); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(GlassCardFrame, DrawsTheBorderOverItsContentAndLetsClicksThrough)
{
    test::FakeUserDefaultsDomains domains;
    test::FakeAppearance appearance(ColorScheme::dark);
    VimoGlassCardFrame frame(
        VimoGlassCard{20, DynamicColor::fixed(Qt::red), 0, VimoCardEdge::none, std::nullopt}, domains, appearance);
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new Content;
    layout->addWidget(content); // added after the overlay, which must still cover it
    frame.resize(300, 200);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    const QRect card = frame.contentsRect();
    EXPECT_EQ(content->geometry(), card) << "the shadows' room is outside the content";
    EXPECT_EQ(frame.cardRect(), QRectF(card));
    const QPoint edge(card.left(), card.center().y());

    QImage image = frame.grab().toImage();
    EXPECT_GT(image.pixelColor(edge).red(), 100) << "the glass border is drawn over the content";
    EXPECT_EQ(image.pixelColor(card.center()), QColor(Qt::blue));

    QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, {}, card.center());
    QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, {}, edge + QPoint(0, 0));
    EXPECT_EQ(content->presses, 2) << "the card takes no clicks, not even on its border";

    domains.standardDomain.setValue(QString::fromLatin1(kCardStyleKey), QStringLiteral("soft"));
    EXPECT_EQ(frame.resolvedStyle(), CardStyle::soft);
    image = frame.grab().toImage();
    EXPECT_EQ(image.pixelColor(edge), QColor(Qt::blue)) << "a soft card has no border";

    frame.setCard(VimoGlassCard{20, DynamicColor::fixed(Qt::red), 0, VimoCardEdge::none, CardStyle::outline});
    appearance.set(ColorScheme::light);
    image = frame.grab().toImage();
    const QColor outline = image.pixelColor(edge);
    EXPECT_EQ(outline.red(), 191) << "the outline border at 0.75 in the light";
}

} // namespace
} // namespace vimo
