// One computer with a wrong clock must not decide which devices every other computer loses.
#include "platform/launch/launch_arguments.h"
#include "tests/fakes/console_capture.h"
#include "tests/store/store_fixture.h"

namespace vimo {
namespace {

using test::device;
using test::kThisComputer;

constexpr double kHour = 3'600;
constexpr double kDay = 86'400;
constexpr double kYear = 365.25 * kDay;

// The user's other devices, each read a minute or so before the true time kStart: another
// computer and five phones.
DeviceList otherDevices()
{
    DeviceList devices{device(
        QStringLiteral("STUDIO-2"), test::StoreRig::kStart - 90, 64, DeviceType::mac, QStringLiteral("Second Studio"))};
    for (int i = 1; i <= 5; ++i) {
        const QString id = QStringLiteral("PHONE-%1").arg(i);
        devices.append(device(id, test::StoreRig::kStart - 10 * i, 40 + i, DeviceType::iPhone, id));
    }
    return devices;
}

class WrongClockTest : public test::StoreTest {
protected:
    WrongClockTest() { overrideScreenshotModeForTesting(false); }
    ~WrongClockTest() override { overrideScreenshotModeForTesting(std::nullopt); }

    // This computer starts with its clock this far off the true time, a pair of headphones
    // connected, and the record of another accessory it saw in an earlier run, dated by the same
    // clock; then syncs once.
    void firstSyncWithClockOff(double offset)
    {
        for (const DeviceSnapshot& other : otherDevices())
            putCloudDevice(other);
        DeviceSnapshot earlier = device(QStringLiteral("audio-earlier"), kStart + offset - 600, 30);
        earlier.seenOn = host.localizedName();
        putCloudDevice(earlier);
        setAccessories({{QStringLiteral("Studio Headphones"), 70}});
        clock.setWallClock(kStart + offset);
        makeStore().sync(true);
        QCoreApplication::processEvents();
    }

    // Another case: a fresh store and cloud, whose server has a clock of its own or none.
    void startOver(bool serverClock, const DeviceList& savedList = {})
    {
        store.reset();
        freshCloud();
        DevicePersistence(defaults.standard()).save(savedList);
        if (serverClock)
            database->storage().serverTime = kStart;
    }

    QStringList keptOthers() const
    {
        QStringList kept;
        for (const DeviceSnapshot& other : otherDevices()) {
            if (idsOf(store->devices()).contains(other.id))
                kept.append(other.id);
        }
        return kept;
    }
};

// Whatever this clock says, all six stay here and in the cloud; the server's time, or the other
// devices' readings, tell how far it is off where they can.
TEST_F(WrongClockTest, NoClockOffsetDeletesTheOtherDevices)
{
    using Verdict = ClockCheck::Verdict;
    const struct {
        const char* what;
        double offset;
        bool serverClock;
        Verdict verdict;
    } cases[] = {
        {"an hour behind", -kHour, false, Verdict::agrees},
        {"an hour ahead", kHour, false, Verdict::agrees},
        {"31 days behind", -31 * kDay, false, Verdict::wrong},
        {"31 days ahead", 31 * kDay, false, Verdict::unconfirmed},
        {"40 days behind", -40 * kDay, false, Verdict::wrong},
        {"40 days ahead", 40 * kDay, false, Verdict::unconfirmed},
        {"20 years behind", -20 * kYear, false, Verdict::wrong},
        {"20 years ahead", 20 * kYear, false, Verdict::unconfirmed},
        {"an hour behind the server", -kHour, true, Verdict::agrees},
        {"an hour ahead of the server", kHour, true, Verdict::agrees},
        {"31 days behind the server", -31 * kDay, true, Verdict::wrong},
        {"31 days ahead of the server", 31 * kDay, true, Verdict::wrong},
        {"40 days behind the server", -40 * kDay, true, Verdict::wrong},
        {"40 days ahead of the server", 40 * kDay, true, Verdict::wrong},
        {"20 years behind the server", -20 * kYear, true, Verdict::wrong},
        {"20 years ahead of the server", 20 * kYear, true, Verdict::wrong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startOver(c.serverClock);
        firstSyncWithClockOff(c.offset);

        EXPECT_EQ(keptOthers().size(), 6);
        EXPECT_EQ(deletedIds(), QStringList());
        EXPECT_TRUE(idsOf(store->devices()).contains(kThisComputer));
        EXPECT_EQ(store->clockCheck().verdict, c.verdict);
        if (c.verdict == Verdict::wrong) {
            // Behind the readings, by at least the distance to the nearest of them.
            const double expected = c.serverClock ? c.offset : c.offset + 90;
            EXPECT_NEAR(store->clockCheck().offset, expected, 1);
        }
    }
}

// Another computer left on the same name as this one, read just now: this clock, however far ahead
// or behind, never makes it a stale copy of this computer; the time as the others tell it still
// makes a copy three days old one.
TEST_F(WrongClockTest, AnotherComputerOfThisNameIsNoStaleCopyBecauseOfThisClock)
{
    const struct {
        const char* what;
        double offset;
        double twinAge;
        bool serverClock;
        bool stale;
    } cases[] = {
        {"2 hours ahead", 2 * kHour, 60, false, false},
        {"2 hours ahead of the server", 2 * kHour, 60, true, false},
        {"31 days ahead", 31 * kDay, 60, false, false},
        {"31 days ahead of the server", 31 * kDay, 60, true, false},
        {"40 days behind", -40 * kDay, 60, false, false},
        {"a right clock, a copy 3 days old", 0, 3 * kDay, false, true},
        {"2 hours ahead, a copy 3 days old by the server", 2 * kHour, 3 * kDay, true, true},
    };
    const QString twin = QStringLiteral("MAC-TWIN");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startOver(c.serverClock);
        putCloudDevice(device(twin, kStart - c.twinAge, 80, DeviceType::mac, *host.name));
        firstSyncWithClockOff(c.offset);

        EXPECT_EQ(keptOthers().size(), 6);
        EXPECT_EQ(idsOf(store->devices()).contains(twin), !c.stale);
        EXPECT_EQ(deletedIds(), c.stale ? QStringList{twin} : QStringList());
    }
}

// With a clock the cloud confirms, the expiry holds: a reading 30 days and a second old goes here
// and in the cloud, as does one dated 30 days and a second ahead; this computer's own never does.
TEST_F(WrongClockTest, ReadingsThatReallyAreOldOrFarAheadStillExpire)
{
    const struct {
        const char* what;
        double age;
        double offset;
        bool serverClock;
        bool expires;
    } cases[] = {
        {"30 days old", 30 * kDay, 0, false, false},
        {"a second more", 30 * kDay + 1, 0, false, true},
        {"a second more, by the server", 30 * kDay + 1, 0, true, true},
        {"a year old, this clock 31 days ahead of the server", kYear, 31 * kDay, true, false},
        {"a year old, this clock 31 days behind", kYear, -31 * kDay, false, false},
        {"30 days ahead", -30 * kDay, 0, false, false},
        {"a second more ahead", -30 * kDay - 1, 0, false, true},
        {"20 years ahead", -20 * kYear, 0, false, true},
        {"20 years ahead, by the server", -20 * kYear, 0, true, true},
    };
    const QString lost = QStringLiteral("LOST-WATCH");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startOver(
            c.serverClock, {device(kThisComputer, kStart - 400 * kDay, 90, DeviceType::mac, QStringLiteral("Studio"))});
        putCloudDevice(device(lost, kStart - c.age, 20, DeviceType::appleWatch, QStringLiteral("Watch")));
        firstSyncWithClockOff(c.offset);

        EXPECT_EQ(keptOthers().size(), 6);
        EXPECT_EQ(idsOf(store->devices()).contains(lost), !c.expires);
        EXPECT_EQ(deletedIds(), c.expires ? QStringList{lost} : QStringList());
        EXPECT_EQ(database->storedRecord(lost).has_value(), !c.expires);
        EXPECT_TRUE(idsOf(store->devices()).contains(kThisComputer));
    }
}

// Where nothing but this clock tells the time, a device is old only beside the newest other
// reading: with every other reading a month old, one a month older than they goes, they stay.
TEST_F(WrongClockTest, WithoutAConfirmedClockOnlyWhatIsOldBesideTheOthersExpires)
{
    const DeviceSnapshot tablet
        = device(QStringLiteral("TABLET"), kStart - 35 * kDay, 60, DeviceType::iPad, QStringLiteral("Tablet"));
    const DeviceSnapshot watch
        = device(QStringLiteral("WATCH"), kStart - 67 * kDay, 60, DeviceType::appleWatch, QStringLiteral("Watch"));
    MacDeviceStore& store = makeStore();
    store.apply({tablet, watch});

    EXPECT_EQ(idsOf(store.devices()), QStringList{tablet.id});
    EXPECT_EQ(deletedIds(), QStringList{watch.id});
    EXPECT_EQ(store.clockCheck().verdict, ClockCheck::Verdict::unconfirmed);

    // Alone, nothing confirms its age at all.
    store.apply({tablet});
    EXPECT_EQ(idsOf(store.devices()), QStringList{tablet.id});
}

// A clock that looks wrong is said once, on the console and in the diagnostics, until it agrees
// again.
TEST_F(WrongClockTest, AWrongClockIsSaidOnceUntilItAgreesAgain)
{
    MacDeviceStore& store = makeStore();
    QSignalSpy diagnostics(&store, &DeviceStoreStatus::diagnosticsChanged);
    const DeviceList fresh = otherDevices();
    const auto clockLines
        = [](const test::ConsoleCapture& console) { return console.lines().filter(QStringLiteral("clock looks")); };
    test::ConsoleCapture console;

    store.apply(fresh, kStart + 40 * kDay);
    store.apply(fresh, kStart + 40 * kDay);
    ASSERT_EQ(clockLines(console).size(), 1);
    EXPECT_TRUE(clockLines(console).first().contains(
        QStringLiteral("This computer's clock looks 40 days behind the cloud's time: no device expires")))
        << clockLines(console).first().toStdString();
    EXPECT_EQ(store.clockCheck(), (ClockCheck{ClockCheck::Verdict::wrong, -40 * kDay}));
    EXPECT_EQ(diagnostics.count(), 1);

    store.apply(fresh, kStart + 30); // set right
    EXPECT_EQ(store.clockCheck().verdict, ClockCheck::Verdict::agrees);
    EXPECT_EQ(diagnostics.count(), 2);
    store.apply(fresh, kStart - 31 * kDay);
    ASSERT_EQ(clockLines(console).size(), 2);
    EXPECT_TRUE(clockLines(console).last().contains(QStringLiteral("looks 31 days ahead of the cloud's time")))
        << clockLines(console).last().toStdString();
    EXPECT_EQ(deletedIds(), QStringList());
}

} // namespace
} // namespace vimo
