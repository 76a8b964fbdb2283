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
        const KeptDevices kept = keptWithinBudget(devices, ownID, c.budget);
        QStringList ids;
        for (const DeviceSnapshot& device : kept.devices)
            ids.append(device.id);
        EXPECT_EQ(ids, c.kept);
        EXPECT_EQ(kept.leftOut, c.leftOut);
        EXPECT_LE(bytes(kept.devices), std::max(c.budget, bytes({devices.last()})));
    }
}

} // namespace
} // namespace vimo
