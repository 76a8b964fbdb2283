// The device list as the application keeps it and as the widget reads it from the App Group store,
// which another process writes: the whole input is the stored JSON. A list that reads must write
// back to the same list, and the three readers (the list decoder, the application's persistence and
// the widget's cache reader) must agree on it.
#include "fuzz/fuzz_check.h"
#include "model/device_persistence.h"
#include "model/device_snapshot_json.h"
#include "model/widget_cache_service.h"
#include "platform/core/error.h"
#include "tests/fakes/in_memory_user_defaults.h"

#include <cstdint>
#include <optional>

namespace {

using namespace vimo;

std::optional<DeviceList> decoded(const QByteArray& json)
{
    try {
        return decodeDeviceList(json);
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<DeviceList> devices = decoded(json);
    if (devices)
        fuzz::check(decoded(encodeDeviceList(*devices)) == devices);

    // Both stores hold the same bytes under their keys: each reader gives the decoded list, or an
    // empty one when it does not decode.
    test::FakeUserDefaultsDomains domains;
    const WidgetCacheService cache(domains);
    domains.appGroupDomain.setValue(cache.storageKey(), json);
    const DevicePersistence persistence(domains.standard());
    domains.standardDomain.setValue(persistence.storageKey(), json);
    const DeviceList expected = devices.value_or(DeviceList());
    fuzz::check(cache.load() == expected);
    fuzz::check(persistence.load() == expected);
    return 0;
}
