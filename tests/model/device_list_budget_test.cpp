#include "model/device_list_budget.h"
#include "model/device_snapshot_json.h"
#include "tests/support/device_builder.h"

#include <gtest/gtest.h>

#include <limits>

namespace vimo {
namespace {

// The list's budget decides alike whether the readings are measured one by one or all fit at their
// largest: this computer first, the others in order while they fit, an unwritable one never.
TEST(DeviceListBudget, KeepsThisComputerAndWhatFitsLeavingOutWhatCannotBeWritten)
{
    const QString ownID = QStringLiteral("OWN");
    DeviceSnapshot unwritable = test::device(QStringLiteral("nan"), 0, 40);
    unwritable.updatedAt = std::numeric_limits<double>::quiet_NaN();
    // Non-Latin names: far under their largest possible form, so a tight budget measures each one.
    DeviceList devices;
    for (int i = 0; i < 4; ++i)
        devices.append(
            test::device(QStringLiteral("D%1").arg(i), 100 - i, 50, DeviceType::iPhone, QString(200, QChar(u'ж'))));
    devices.insert(2, unwritable);
    devices.append(test::device(ownID, 1, 80, DeviceType::mac));

    const auto bytes = [](const DeviceList& list) { return encodeDeviceList(list).size(); };
    const qsizetype ownAndTwo = bytes({devices.last(), devices.at(0), devices.at(1)});
    const struct {
        const char* what;
        qsizetype budget;
        QStringList kept;
        qsizetype leftOut;
    } cases[] = {
        {"room for all at their largest", 1 << 20, {"D0", "D1", "D2", "D3", "OWN"}, 1},
        {"room for this computer and two", ownAndTwo, {"D0", "D1", "OWN"}, 3},
        {"one byte short of that", ownAndTwo - 1, {"D0", "OWN"}, 4},
        {"no room but for this computer", 2, {"OWN"}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const KeptDevices kept = keptWithinBudget(devices, ownID, 100, c.budget);
        QStringList ids;
        for (const DeviceSnapshot& device : kept.devices)
            ids.append(device.id);
        EXPECT_EQ(ids, c.kept);
        EXPECT_EQ(kept.leftOut, c.leftOut);
        EXPECT_LE(bytes(kept.devices), std::max(c.budget, bytes({devices.last()})));
    }
}

QStringList idsOf(const DeviceList& devices)
{
    QStringList ids;
    for (const DeviceSnapshot& device : devices)
        ids.append(device.id);
    return ids;
}

// Readings dated far ahead by a clock that runs ahead never crowd out the devices of the present,
// and one reading too large for what is left leaves room for the smaller ones after it.
TEST(DeviceListBudget, RanksByDatesNoLaterThanNowAndFillsPastAReadingTooLarge)
{
    constexpr TimePoint kNow = 800'000'000;
    constexpr double kDay = 86'400;
    const QString ownID = QStringLiteral("OWN");
    const DeviceSnapshot own = test::device(ownID, kNow - 60, 80, DeviceType::mac, QStringLiteral("Studio"));

    // Twenty ordinary devices and 250 at the text bound from a clock 20 days ahead, newest
    // first as the store keeps them.
    DeviceList crowded;
    QStringList ordinary;
    for (int i = 0; i < 250; ++i) {
        DeviceSnapshot large = test::device(QStringLiteral("AHEAD-%1").arg(i), kNow + 20 * kDay - i, 50,
            DeviceType::iPhone, QString(1024, QChar(u'ж')));
        large.detail = large.seenOn = large.systemVersion = large.appVersion = large.name;
        crowded.append(large);
    }
    for (int i = 0; i < 20; ++i) {
        ordinary.append(QStringLiteral("PHONE-%1").arg(i));
        crowded.append(test::device(ordinary.last(), kNow - 60 * i, 50, DeviceType::iPhone, ordinary.last()));
    }
    crowded.append(own);
    const KeptDevices kept = keptWithinBudget(crowded, ownID, kNow);
    ASSERT_GT(kept.leftOut, 0);
    const QStringList keptIDs = idsOf(kept.devices);
    for (const QString& id : ordinary)
        EXPECT_TRUE(keptIDs.contains(id)) << id.toStdString();
    EXPECT_TRUE(keptIDs.contains(ownID));
    EXPECT_LE(encodeDeviceList(kept.devices).size(), kDeviceListBudget);
    EXPECT_EQ(kept.devices.size() + kept.leftOut, crowded.size());

    // The second newest is too large for what is left; the older small ones after it still fit.
    const auto small = [&](int i) {
        return test::device(QStringLiteral("S%1").arg(i), kNow - 10 * i, 50, DeviceType::iPhone, QString(200, u'ж'));
    };
    DeviceSnapshot big = small(1);
    big.id = QStringLiteral("BIG");
    big.detail = QString(4'000, QChar(u'ж'));
    const DeviceList mixed{small(0), big, small(2), small(3), own};
    const qsizetype room = encodeDeviceList({own, small(0), small(2), small(3)}).size();
    const KeptDevices filled = keptWithinBudget(mixed, ownID, kNow, room);
    EXPECT_EQ(idsOf(filled.devices), (QStringList{"S0", "S2", "S3", "OWN"}));
    EXPECT_EQ(filled.leftOut, 1);
}

} // namespace
} // namespace vimo
