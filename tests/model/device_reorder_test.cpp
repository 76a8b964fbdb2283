#include "model/device_order.h"
#include "model/device_reorder.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

using test::device;

const QString kOrderKey = QString::fromLatin1(kSavedDeviceOrderKey);

class DeviceReorder : public ::testing::Test {
protected:
    DeviceList section(const QStringList& ids) const
    {
        DeviceList list;
        for (const QString& id : ids)
            list.append(device(id));
        return list;
    }

    DeviceReorderDropDelegate delegateFor(const QString& target, const QStringList& ids)
    {
        return DeviceReorderDropDelegate(device(target), section(ids), dragging, standard, recordSpring());
    }

    ReorderAnimation recordSpring()
    {
        return [this](const ReorderSpring& spring, const std::function<bool()>& move) {
            springs.push_back(spring);
            moves.push_back(move());
        };
    }

    std::optional<QString> saved() const { return standard.string(kOrderKey); }

    const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    test::InMemoryUserDefaults standard;
    DraggedDeviceID dragging;
    std::vector<ReorderSpring> springs;
    // What each animated move said: whether it changed the saved order.
    std::vector<bool> moves;
};

TEST_F(DeviceReorder, MovesTheDraggedCardToTheTargetsPlaceAndKeepsOtherSavedIdsAfterIt)
{
    const struct {
        const char* dragged;
        const char* target;
        const char* savedBefore;
        const char* savedAfter;
    } cases[] = {
        {"A", "C", "", "B,C,A"}, // dragged forward: just after the target
        {"C", "A", "", "C,A,B"}, // dragged backward: just before it
        {"A", "B", "", "B,A,C"},
        {"B", "A", "", "B,A,C"},
        {"A", "C", "X,C,,Y,A,", "B,C,A,X,Y"},
        {"C", "B", "Y,X,Y", "A,C,B,Y,X,Y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dragged) + " over " + c.target + " with " + c.savedBefore);
        standard.setValue(kOrderKey, QString::fromLatin1(c.savedBefore));
        springs.clear();
        dragging = QString::fromLatin1(c.dragged);
        moves.clear();
        delegateFor(QString::fromLatin1(c.target), abc).dropEntered();
        EXPECT_EQ(saved(), QString::fromLatin1(c.savedAfter));
        EXPECT_EQ(moves, std::vector<bool>{true});
        ASSERT_EQ(springs.size(), 1u);
        EXPECT_EQ(springs[0].response, 0.3);
        EXPECT_EQ(springs[0].dampingFraction, 0.8);
        EXPECT_EQ(springs[0].blendDuration, 0);
    }
}

TEST_F(DeviceReorder, ChangesNothingWhenThereIsNothingToMove)
{
    const struct {
        const char* what;
        std::optional<QString> dragged;
        QStringList list;
        bool animates;
    } cases[] = {
        {"no drag under way", std::nullopt, abc, false},
        {"dragged over itself", QStringLiteral("B"), abc, false},
        {"dragged in from the other section", QStringLiteral("Z"), abc, true},
        {"a card id the order cannot keep", QStringLiteral("A"),
            {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("x,y")}, true},
        {"an empty card id", QStringLiteral("A"), {QStringLiteral("A"), QStringLiteral("B"), QString()}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        springs.clear();
        moves.clear();
        dragging = c.dragged;
        delegateFor(QStringLiteral("B"), c.list).dropEntered();
        EXPECT_EQ(standard.writeCount, 0);
        EXPECT_EQ(springs.size(), c.animates ? 1u : 0u);
        EXPECT_EQ(moves, std::vector<bool>(c.animates ? 1 : 0, false)) << "a move that saved nothing says it moved";
        EXPECT_EQ(dragging, c.dragged);
    }
}

// The cards shown before the window redrew from the last move: the move lands where the saved
// order already is, and says that it moved nothing.
TEST_F(DeviceReorder, AMoveToTheSavedOrderSaysItMovedNothing)
{
    standard.setValue(kOrderKey, QStringLiteral("B,A,C"));
    dragging = QStringLiteral("A");
    delegateFor(QStringLiteral("B"), abc).dropEntered();
    EXPECT_EQ(saved(), QStringLiteral("B,A,C"));
    EXPECT_EQ(moves, std::vector<bool>{false});
}

TEST_F(DeviceReorder, TheDropOnlyEndsTheDrag)
{
    DeviceReorderDropDelegate delegate = delegateFor(QStringLiteral("B"), abc);
    EXPECT_EQ(delegate.dropUpdated(), Qt::MoveAction);
    for (const std::optional<QString>& dragged :
        {std::optional<QString>(QStringLiteral("A")), std::optional<QString>()}) {
        dragging = dragged;
        EXPECT_TRUE(delegate.performDrop());
        EXPECT_EQ(dragging, std::nullopt);
    }
    EXPECT_EQ(standard.writeCount, 0);
}

TEST_F(DeviceReorder, WorksWithoutAnAnimation)
{
    dragging = QStringLiteral("A");
    DeviceReorderDropDelegate(device(QStringLiteral("B")), section(abc), dragging, standard, nullptr).dropEntered();
    EXPECT_EQ(saved(), QStringLiteral("B,A,C"));
}

// One drag as the home window runs it: the section is redrawn from the saved order after every
// move, with new delegates, until the drop.
TEST_F(DeviceReorder, ADragAcrossTheSectionSavesEachStepAndTheWindowRedrawsFromIt)
{
    const DeviceList cards{
        device(QStringLiteral("A"), 300), device(QStringLiteral("B"), 200), device(QStringLiteral("C"), 100)};
    const auto shown = [&] { return orderedDevices(cards, saved().value_or(QString()), 400); };
    const auto delegateOver = [&](const QString& target) {
        const DeviceList list = shown();
        const auto it
            = std::find_if(list.cbegin(), list.cend(), [&](const DeviceSnapshot& d) { return d.id == target; });
        return DeviceReorderDropDelegate(*it, list, dragging, standard, recordSpring());
    };
    ASSERT_EQ(shown().first().id, QStringLiteral("A"));

    const std::unique_ptr<QMimeData> item = dragItemProvider(shown().first(), dragging);
    EXPECT_EQ(dragging, QStringLiteral("A"));
    EXPECT_EQ(item->text(), QStringLiteral("A"));
    EXPECT_TRUE(item->hasFormat(QStringLiteral("text/plain")));

    delegateOver(QStringLiteral("B")).dropEntered();
    EXPECT_EQ(saved(), QStringLiteral("B,A,C"));
    delegateOver(QStringLiteral("C")).dropEntered();
    EXPECT_EQ(saved(), QStringLiteral("B,C,A"));
    EXPECT_TRUE(delegateOver(QStringLiteral("A")).performDrop());
    EXPECT_EQ(dragging, std::nullopt);

    QStringList order;
    for (const DeviceSnapshot& d : shown())
        order.append(d.id);
    EXPECT_EQ(order, QStringList({QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
}

} // namespace
} // namespace vimo
