// The preferences file: the whole input is its bytes. The application's own domain and the widget's
// read-only one read it from disk and must agree with the file form's decoder, and so must the
// widget's cache reader on the device list it finds there; what decodes must encode back to the
// same values and the same unread entries; and the copy of the device id from its older key must
// keep every other value as it was.
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_scratch.h"
#include "model/device_identity.h"
#include "model/device_snapshot_json.h"
#include "model/widget_cache_service.h"
#include "platform/core/error.h"
#include "platform/defaults/json_file_user_defaults.h"
#include "platform/defaults/preferences_file_format.h"
#include "platform/defaults/read_only_app_group.h"
#include "tests/fakes/in_memory_user_defaults.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <memory>

namespace {

using namespace vimo;
using fuzz::check;
using fuzz::scratchFolder;
using Values = QMap<QString, DefaultsValue>;

const QString kOlderDeviceIDKey = QStringLiteral("vimo_link_mac_device_id");

void roundTrip(const PreferencesFile& file)
{
    const auto again = decodePreferencesFile(encodePreferencesFile(file.values, file.unreadEntries));
    const auto* reread = std::get_if<PreferencesFile>(&again);
    check(reread && reread->values == file.values && reread->unreadEntries == file.unreadEntries);
}

// The device list the widget finds in the values: none unless the cache holds a readable one.
DeviceList cachedList(const std::optional<Values>& values)
{
    if (!values)
        return {};
    const DefaultsValue cache = values->value(QString::fromLatin1(WidgetCacheService::kStorageKey));
    const auto* data = std::get_if<QByteArray>(&cache);
    try {
        return data ? decodeDeviceList(*data) : DeviceList();
    } catch (const Error&) {
        return {};
    }
}

// The values as both domains read them from the file on disk.
void readFromDisk(const QByteArray& bytes, const std::optional<Values>& expected)
{
    const QString directory = scratchFolder().filePath(QStringLiteral("domain"));
    QDir(directory).removeRecursively();
    check(QDir().mkpath(directory));
    QFile file(QDir(directory).filePath(QString::fromLatin1(JsonFileUserDefaults::kFileName)));
    check(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();

    ReadOnlyAppGroupDomains widget(directory);
    UserDefaults* appGroup = widget.appGroup();
    check((appGroup != nullptr) == expected.has_value());
    check(WidgetCacheService(widget).load() == cachedList(expected));

    // An unreadable file is moved aside and the domain starts empty.
    const JsonFileUserDefaults application(directory);
    const Values& values = expected ? *expected : Values();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        check(application.value(it.key()) == it.value());
        check(appGroup->value(it.key()) == it.value());
    }
}

void migrate(const Values& values)
{
    test::InMemoryUserDefaults domain;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        domain.setValue(it.key(), it.value());
    const QString key = QString::fromLatin1(DeviceIdentity::kKey);
    const std::optional<QString> current = domain.string(key);
    const std::optional<QString> older = domain.string(kOlderDeviceIDKey);

    migrateDeviceIDKey(domain);

    check(domain.string(key) == (current ? current : older));
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key() != key || current)
            check(domain.value(it.key()) == it.value());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The domain announces changes through Qt's objects.
    return fuzz::startWithScratchFolder(argc, argv, fuzz::QtObjects::announced);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = decodePreferencesFile(bytes);
    const auto* file = std::get_if<PreferencesFile>(&decoded);
    if (file) {
        roundTrip(*file);
        migrate(file->values);
    }
    readFromDisk(bytes, file ? std::optional(file->values) : std::nullopt);
    return 0;
}
