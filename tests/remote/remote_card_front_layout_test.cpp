#include "remote/widgets/remote_card_front_layout.h"

#include "remote/input_access.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

RemoteCardModel modelOf(int phones, bool trusted, bool sandboxed, bool connected = false)
{
    RemoteCardInputs inputs;
    inputs.isListening = true;
    for (int i = 1; i <= phones; ++i)
        inputs.pairedDevices.append({QStringLiteral("p%1").arg(i), QStringLiteral("Phone %1").arg(i), 0});
    if (connected)
        inputs.connectedDeviceIDs = {QStringLiteral("p1")};
    inputs.isSandboxed = sandboxed;
    inputs.inputReady = trusted && !sandboxed;
    inputs.permissionHint = inputPermissionHint(sandboxed, trusted);
    inputs.lamps.resize(3);
    return RemoteCardModel(inputs);
}

// Laid out without a widget: every part inside the content, the Accessibility row clear of the
// phones, and as many rows as the model shows, at every width the home window can give.
TEST(RemoteCardFrontLayout, PartsStayInsideAndApart)
{
    const QSizeF button(130, 22);
    const struct {
        int phones;
        bool trusted;
        bool sandboxed;
    } cards[] = {
        {0, true, false}, {0, false, false}, {1, false, false}, {4, true, false}, {4, false, false}, {2, false, true}};
    for (const auto& card : cards) {
        for (const qreal width : {260.0, 380.0, 600.0}) {
            SCOPED_TRACE(testing::Message() << card.phones << " phones, trusted " << card.trusted << ", sandboxed "
                                            << card.sandboxed << ", " << width << " wide");
            const RemoteCardModel model = modelOf(card.phones, card.trusted, card.sandboxed);
            const QRectF content(16, 16, width, RemoteCardModel::kCardHeight - 32);
            const RemoteCardFrontLayout::Layout layout = RemoteCardFrontLayout(model, button).layoutFor(content);
            QList<QRectF> parts = {layout.header, layout.section};
            parts << layout.rows << layout.removeButtons << layout.lampDots;
            if (!layout.accessibility.row.isEmpty())
                parts << layout.accessibility.row;
            for (const QRectF& part : parts) {
                EXPECT_TRUE(content.contains(part))
                    << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
            }
            EXPECT_EQ(layout.lampDots.size(), 3);
            EXPECT_EQ(layout.rows.size(), model.rows().size());
            EXPECT_EQ(layout.pairButton.isEmpty(), card.phones > 0);
            EXPECT_EQ(layout.accessibility.row.isEmpty(), !model.showsAccessibilityRow());
            EXPECT_FALSE(layout.accessibility.row.intersects(layout.section));
            if (!layout.accessibility.allowButton.isEmpty()) {
                EXPECT_LE(layout.accessibility.allowButton.width(), button.width());
            }
            EXPECT_TRUE(layout.accessibility.allowButton.isEmpty() || !card.sandboxed);
        }
    }
}

TEST(RemoteCardFrontLayout, ConnectedLineDeepensTheHeader)
{
    const QRectF content(16, 16, 400, RemoteCardModel::kCardHeight - 32);
    const QSizeF button(130, 22);
    const RemoteCardModel idle = modelOf(1, true, false);
    const RemoteCardModel connected = modelOf(1, true, false, true);
    EXPECT_GT(RemoteCardFrontLayout(connected, button).layoutFor(content).header.height(),
        RemoteCardFrontLayout(idle, button).layoutFor(content).header.height());
}

} // namespace
} // namespace vimo
