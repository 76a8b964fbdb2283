#include "model/demo_devices.h"
#include "model/device_identity.h"
#include "model/device_persistence.h"
#include "model/device_snapshot_json.h"
#include "model/widget_cache_service.h"
#include "platform/defaults/json_file_user_defaults.h"
#include "tests/fakes/console_capture.h"
#include "tests/fakes/fake_widget_center.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <limits>

namespace vimo {
namespace {

using test::device;

const QString kLookKeys[]
    = {QStringLiteral("vimo_card_style"), QStringLiteral("vimo_indicator"), QStringLiteral("vimo_palette")};

DeviceSnapshot unwritable()
{
    return device(QStringLiteral("bad"), std::numeric_limits<double>::quiet_NaN());
}

TEST(DeviceIdentity, MakesAnUpperCaseUuidOnceAndKeepsIt)
{
    test::InMemoryUserDefaults defaults;
    DeviceIdentity identity(defaults);
    EXPECT_EQ(identity.key(), QStringLiteral("vimo_link_device_id"));
    EXPECT_EQ(identity.id(), std::nullopt) << "nothing before it settles";
    EXPECT_EQ(identity.settle(), DeviceIdentity::State::saved);
    const QString id = identity.id().value_or(QString());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"))
            .match(id)
            .hasMatch())
        << id.toStdString();
    EXPECT_EQ(defaults.string(identity.key()), id);
    EXPECT_EQ(identity.settle(), DeviceIdentity::State::saved);
    EXPECT_EQ(identity.id(), id);
    DeviceIdentity again(defaults);
    again.settle();
    EXPECT_EQ(again.id(), id);
}

// Preferences that exist but cannot be read may hold the identifier, and one that cannot be saved
// would be made anew at the next start: either way a new one would list this computer twice in
// the cloud. Each settle() looks once, never waits, and makes nothing while they cannot be read;
// the preferences mended between two looks give the stored id, not a new one.
TEST(DeviceIdentity, MakesNoIdWhileThePreferencesCannotBeReadAndSavesOneThatCouldNotBeSaved)
{
    const QString key = QString::fromLatin1(DeviceIdentity::kKey);
    const struct {
        const char* what;
        std::optional<QString> stored;
        bool unreadable, failWrites;
        DeviceIdentity::State first;
        // The second look, with the preferences readable and writable.
        DeviceIdentity::State second;
        bool secondIsTheStoredId;
    } cases[] = {
        {"stored and readable", QStringLiteral("STORED-ID"), false, false, DeviceIdentity::State::saved,
            DeviceIdentity::State::saved, true},
        {"an empty stored text is an id too", QString(), false, false, DeviceIdentity::State::saved,
            DeviceIdentity::State::saved, true},
        {"stored but unreadable, then mended", QStringLiteral("STORED-ID"), true, false, DeviceIdentity::State::unread,
            DeviceIdentity::State::saved, true},
        {"nothing stored, unreadable, then mended: a new one", std::nullopt, true, false, DeviceIdentity::State::unread,
            DeviceIdentity::State::saved, false},
        {"nothing stored and nothing can be saved, then saved", std::nullopt, false, true,
            DeviceIdentity::State::unsaved, DeviceIdentity::State::saved, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::InMemoryUserDefaults defaults;
        if (c.stored)
            defaults.setValue(key, *c.stored);
        const int writesBefore = defaults.writeCount;
        defaults.unreadableStore = c.unreadable;
        defaults.failWrites = c.failWrites;
        DeviceIdentity identity(defaults);

        EXPECT_EQ(identity.settle(), c.first);
        EXPECT_EQ(identity.settle(), c.first) << "a second look changes nothing while nothing changed";
        EXPECT_EQ(defaults.writeCount, writesBefore);
        const std::optional<QString> firstID = identity.id();
        EXPECT_EQ(firstID.has_value(), c.first != DeviceIdentity::State::unread);

        defaults.unreadableStore = false;
        defaults.failWrites = false;
        EXPECT_EQ(identity.settle(), c.second);
        ASSERT_TRUE(identity.id());
        if (c.secondIsTheStoredId) {
            EXPECT_EQ(identity.id(), c.stored);
        } else {
            EXPECT_EQ(identity.id()->size(), 36);
        }
        if (firstID) {
            EXPECT_EQ(identity.id(), firstID) << "the id of this process never changes";
        }
        EXPECT_EQ(defaults.string(key), identity.id());
    }
}

// An id that turns up stored behind one that could not be saved belongs to every later start: it
// is not overwritten, and this process keeps its own, unsaved.
TEST(DeviceIdentity, NeverOverwritesAnIdStoredBehindAnUnsavedOne)
{
    const QString key = QString::fromLatin1(DeviceIdentity::kKey);
    test::InMemoryUserDefaults defaults;
    defaults.failWrites = true;
    DeviceIdentity identity(defaults);
    ASSERT_EQ(identity.settle(), DeviceIdentity::State::unsaved);
    const std::optional<QString> ours = identity.id();

    defaults.failWrites = false;
    defaults.setValue(key, QStringLiteral("STORED-MEANWHILE"));
    EXPECT_EQ(identity.settle(), DeviceIdentity::State::unsaved);
    EXPECT_EQ(identity.id(), ours);
    EXPECT_EQ(defaults.string(key), QStringLiteral("STORED-MEANWHILE"));
}

// The same with the preferences file itself: one too large to be read, mended by its owner
// between two looks.
TEST(DeviceIdentity, ReadsAPreferencesFileTooLargeToReadOnceItIsMended)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QString::fromLatin1(JsonFileUserDefaults::kFileName));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(JsonFileUserDefaults::kMaxFileBytes + 1));
    file.close();

    test::ConsoleCapture capture;
    JsonFileUserDefaults defaults(folder.path());
    DeviceIdentity identity(defaults);
    EXPECT_EQ(identity.settle(), DeviceIdentity::State::unread);
    EXPECT_EQ(identity.settle(), DeviceIdentity::State::unread);
    EXPECT_EQ(QFileInfo(path).size(), JsonFileUserDefaults::kMaxFileBytes + 1);

    QFile mended(path);
    ASSERT_TRUE(mended.open(QIODevice::WriteOnly | QIODevice::Truncate));
    mended.write(R"({"vimo_link_device_id": {"string": "7D3F0C2E-0000-4000-8000-00000000ABCD"}})");
    mended.close();
    EXPECT_EQ(identity.settle(), DeviceIdentity::State::saved);
    EXPECT_EQ(identity.id(), QStringLiteral("7D3F0C2E-0000-4000-8000-00000000ABCD"));
}

TEST(DeviceIdentity, AnOlderKeyIsCopiedOnlyWhenTheCurrentOneHoldsNoText)
{
    const QString current = QStringLiteral("vimo_link_device_id");
    const QString older = QStringLiteral("vimo_link_mac_device_id");
    const struct {
        const char* what;
        std::optional<DefaultsValue> currentValue, olderValue;
        std::optional<QString> expected;
    } cases[] = {
        {"only the older key", std::nullopt, QStringLiteral("OLD"), QStringLiteral("OLD")},
        {"both: the current wins", QStringLiteral("NEW"), QStringLiteral("OLD"), QStringLiteral("NEW")},
        {"an empty current text still wins", QString(), QStringLiteral("OLD"), QString()},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
        {"a current value that is no text is replaced", qint64(5), QStringLiteral("OLD"), QStringLiteral("OLD")},
        {"an older value that is no text is ignored", std::nullopt, qint64(5), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::InMemoryUserDefaults defaults;
        if (c.currentValue)
            defaults.setValue(current, *c.currentValue);
        if (c.olderValue)
            defaults.setValue(older, *c.olderValue);
        migrateDeviceIDKey(defaults);
        EXPECT_EQ(defaults.string(current), c.expected);
        EXPECT_EQ(defaults.value(older), c.olderValue); // left in place
    }
}

// The identifier names this computer's cloud record for good: an entry that a later version
// wrote beside it must not cost it.
TEST(DeviceIdentity, SurvivesAnEntryThisVersionCannotReadInTheSameFile)
{
    QTemporaryDir folder;
    QFile file(QDir(folder.path()).filePath(QString::fromLatin1(JsonFileUserDefaults::kFileName)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"vimo_link_device_id": {"string": "7D3F0C2E-0000-4000-8000-00000000ABCD"},
                   "written_by_a_later_version": {"date": 12345}})");
    file.close();

    test::ConsoleCapture capture;
    JsonFileUserDefaults defaults(folder.path());
    DeviceIdentity identity(defaults);
    EXPECT_EQ(identity.settle(), DeviceIdentity::State::saved);
    EXPECT_EQ(identity.id(), QStringLiteral("7D3F0C2E-0000-4000-8000-00000000ABCD"));
    EXPECT_EQ(JsonFileUserDefaults(folder.path()).string(QStringLiteral("vimo_link_device_id")),
        QStringLiteral("7D3F0C2E-0000-4000-8000-00000000ABCD"));
}

TEST(DevicePersistence, SavesAndLoadsTheListInOrder)
{
    test::InMemoryUserDefaults defaults;
    DevicePersistence persistence(defaults);
    EXPECT_EQ(persistence.storageKey(), QStringLiteral("vimo_link_devices"));

    test::ConsoleCapture capture;
    EXPECT_TRUE(persistence.load().isEmpty());

    DeviceSnapshot pods = device(QStringLiteral("pods"), 300.25, 78);
    pods.detail = QStringLiteral("L 80% • R 78% • Case 55%");
    const DeviceList devices{device(QStringLiteral("z"), 1), pods, device(QStringLiteral("a"), 2, -1, DeviceType::mac)};
    persistence.save(devices);
    EXPECT_TRUE(defaults.data(QStringLiteral("vimo_link_devices")).has_value()); // a data value, not a text
    EXPECT_EQ(persistence.load(), devices);

    persistence.save({});
    EXPECT_EQ(defaults.data(QStringLiteral("vimo_link_devices")), QByteArray("[]"));
    EXPECT_TRUE(persistence.load().isEmpty());
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(DevicePersistence, FailuresAreLoggedAndLoseNothing)
{
    test::InMemoryUserDefaults defaults;
    DevicePersistence persistence(defaults);
    const DeviceList stored{device(QStringLiteral("kept"), 1)};
    persistence.save(stored);

    test::ConsoleCapture capture;
    persistence.save({device(QStringLiteral("ok"), 2), unwritable()});
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(capture.lines()[0].startsWith(QStringLiteral("🔴 [PERSISTENCE] Failed to save devices: ")));
    EXPECT_EQ(persistence.load(), stored);

    capture.clear();
    const QByteArray garbage = "[{\"id\": 1}]";
    defaults.setValue(QStringLiteral("vimo_link_devices"), garbage);
    EXPECT_TRUE(persistence.load().isEmpty());
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(capture.lines()[0].startsWith(QStringLiteral("🔴 [PERSISTENCE] Failed to load devices: ")));
    EXPECT_EQ(defaults.data(QStringLiteral("vimo_link_devices")), garbage); // left for the next save to replace

    capture.clear();
    defaults.setValue(QStringLiteral("vimo_link_devices"), QString::fromUtf8(encodeDeviceList(stored)));
    EXPECT_TRUE(persistence.load().isEmpty()); // a text value is no data value: silently empty
    EXPECT_TRUE(capture.lines().isEmpty());
}

class WidgetCache : public ::testing::Test {
protected:
    WidgetCacheService writer() { return WidgetCacheService(domains, widgets); }
    WidgetCacheService reader() { return WidgetCacheService(domains); }

    test::FakeUserDefaultsDomains domains;
    test::FakeWidgetCenter widgets;
    test::ConsoleCapture capture;
};

TEST_F(WidgetCache, EverySaveWritesTheListAndReloadsTheWidgets)
{
    const DeviceList devices{device(QStringLiteral("b"), 2), device(QStringLiteral("a"), 1)};
    writer().save(devices);
    writer().save(devices);
    writer().save({});
    EXPECT_EQ(widgets.reloadCount, 3);
    EXPECT_EQ(domains.appGroupDomain.data(QStringLiteral("vimo_link_widget_devices")), QByteArray("[]"));
    writer().save(devices);
    EXPECT_EQ(reader().load(), devices);
    EXPECT_FALSE(domains.standardDomain.contains(QStringLiteral("vimo_link_widget_devices")));
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST_F(WidgetCache, FailedSavesWriteNothingAndReloadNothing)
{
    writer().save({device(QStringLiteral("kept"), 1)});
    widgets.reloadCount = 0;

    writer().save({unwritable()});
    domains.appGroupAvailable = false;
    writer().save({device(QStringLiteral("new"), 1)});
    domains.appGroupAvailable = true;
    domains.appGroupDomain.failWrites = true;
    writer().save({device(QStringLiteral("new"), 1)});
    domains.appGroupDomain.failWrites = false;

    EXPECT_EQ(widgets.reloadCount, 0);
    ASSERT_EQ(capture.lines().size(), 2);
    EXPECT_TRUE(capture.lines()[0].startsWith(QStringLiteral("🔴 [WIDGET] Failed to save widget cache: ")));
    EXPECT_EQ(capture.lines()[1], QStringLiteral("🔴 [WIDGET] App Group UserDefaults unavailable"));
    EXPECT_EQ(reader().load(), DeviceList{device(QStringLiteral("kept"), 1)});
}

TEST_F(WidgetCache, TheReaderGivesAnEmptyListForEveryFailure)
{
    EXPECT_TRUE(reader().load().isEmpty());
    EXPECT_TRUE(capture.lines().isEmpty()); // nothing cached yet: no line

    domains.appGroupDomain.setValue(QStringLiteral("vimo_link_widget_devices"), QByteArray("{corrupt"));
    EXPECT_TRUE(reader().load().isEmpty());
    domains.appGroupAvailable = false;
    EXPECT_TRUE(reader().load().isEmpty());
    ASSERT_EQ(capture.lines().size(), 2);
    EXPECT_TRUE(capture.lines()[0].startsWith(QStringLiteral("🔴 [WIDGET] Failed to load widget cache: ")));
    EXPECT_EQ(capture.lines()[1], QStringLiteral("🔴 [WIDGET] App Group UserDefaults unavailable"));

    domains.appGroupAvailable = true;
    domains.appGroupDomain.setValue(QStringLiteral("vimo_link_widget_devices"),
        QByteArray(R"([{"id":"x","name":"X","type":"toaster","batteryLevel":5,"batteryState":"on","updatedAt":3}])"));
    const DeviceList loaded = reader().load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].type, DeviceType::unknown);
    EXPECT_EQ(loaded[0].batteryState, DeviceBatteryState::unknown);
}

TEST_F(WidgetCache, LookMirroringCopiesRemovesAndReloadsOnlyOnAChange)
{
    EXPECT_EQ(WidgetCacheService::lookKeys(), QStringList(std::begin(kLookKeys), std::end(kLookKeys)));
    test::InMemoryUserDefaults& standard = domains.standardDomain;
    test::InMemoryUserDefaults& group = domains.appGroupDomain;

    writer().syncLook(); // nothing on either side
    EXPECT_EQ(widgets.reloadCount, 0);

    standard.setValue(kLookKeys[0], QStringLiteral("soft"));
    standard.setValue(kLookKeys[2], QStringLiteral("Neon")); // names no case: copied as it is
    writer().syncLook();
    EXPECT_EQ(widgets.reloadCount, 1);
    EXPECT_EQ(group.string(kLookKeys[0]), QStringLiteral("soft"));
    EXPECT_FALSE(group.contains(kLookKeys[1]));
    EXPECT_EQ(group.string(kLookKeys[2]), QStringLiteral("Neon"));

    const int writes = group.writeCount;
    writer().syncLook(); // already equal
    EXPECT_EQ(widgets.reloadCount, 1);
    EXPECT_EQ(group.writeCount, writes);

    group.setValue(kLookKeys[1], QStringLiteral("bar")); // only the App Group has it: removed
    writer().syncLook();
    EXPECT_EQ(widgets.reloadCount, 2);
    EXPECT_FALSE(group.contains(kLookKeys[1]));

    standard.setValue(kLookKeys[0], QStringLiteral("outline"));
    standard.setValue(kLookKeys[1], QStringLiteral("battery"));
    writer().syncLook(); // two changes, one reload
    EXPECT_EQ(widgets.reloadCount, 3);
    EXPECT_EQ(group.string(kLookKeys[1]), QStringLiteral("battery"));
}

TEST_F(WidgetCache, LookMirroringDoesNothingWithoutTheAppGroup)
{
    domains.standardDomain.setValue(kLookKeys[0], QStringLiteral("soft"));
    domains.appGroupAvailable = false;
    writer().syncLook();
    domains.appGroupAvailable = true;
    EXPECT_FALSE(domains.appGroupDomain.contains(kLookKeys[0]));
    EXPECT_EQ(widgets.reloadCount, 0);
    EXPECT_TRUE(capture.lines().isEmpty());
}

TEST(DemoDevices, SixFixedReadingsAgedFromOneTime)
{
    const double now = 700'000'000.5;
    const DeviceList demo = demoDevices(QStringLiteral("MY-ID"), now);
    ASSERT_EQ(demo.size(), 6);
    const struct {
        const char* id;
        const char* name;
        DeviceType type;
        qint64 level;
        DeviceBatteryState state;
        double age;
    } expected[] = {
        {"MY-ID", "MacBook Air", DeviceType::mac, 100, DeviceBatteryState::full, 0},
        {"demo-phone", "iPhone", DeviceType::iPhone, 84, DeviceBatteryState::unplugged, 60},
        {"demo-ipad", "iPad Pro", DeviceType::iPad, 41, DeviceBatteryState::charging, 180},
        {"demo-watch", "Apple Watch", DeviceType::appleWatch, 62, DeviceBatteryState::unplugged, 120},
        {"demo-pods", "AirPods Pro", DeviceType::airPods, 78, DeviceBatteryState::unplugged, 60},
        {"demo-max", "AirPods Max", DeviceType::airPods, 17, DeviceBatteryState::unplugged, 1'560},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(demo[i].id, QString::fromUtf8(expected[i].id));
        EXPECT_EQ(demo[i].name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(demo[i].type, expected[i].type);
        EXPECT_EQ(demo[i].batteryLevel, expected[i].level);
        EXPECT_EQ(demo[i].batteryState, expected[i].state);
        EXPECT_EQ(demo[i].updatedAt, now - expected[i].age);
        EXPECT_FALSE(demo[i].systemVersion || demo[i].appVersion);
    }
    EXPECT_EQ(demo[4].detail, QStringLiteral("L 80% • R 78% • Case 55%"));
    const QStringList seenOn{demo[4].seenOn.value_or(QString()), demo[5].seenOn.value_or(QString())};
    EXPECT_EQ(seenOn, (QStringList{QStringLiteral("MacBook Air"), QStringLiteral("MacBook Air")}));
    for (int i : {0, 1, 2, 3, 5})
        EXPECT_EQ(demo[i].detail, std::nullopt);
    for (int i : {0, 1, 2, 3})
        EXPECT_EQ(demo[i].seenOn, std::nullopt);
}

} // namespace
} // namespace vimo
