// What the update check reads from the web: the manifest, and the version it holds compared with
// another one. The first byte picks the reader.
#include "fuzz/fuzz_check.h"
#include "settings/update_rules.h"

#include <cstdint>

namespace {

using namespace vimo;
using fuzz::check;

void readManifest(const QByteArray& bytes)
{
    if (const std::optional<UpdateManifest> manifest = readUpdateManifest(bytes))
        check(compareVersions(manifest->version, manifest->version) == 0);
}

// Two versions split at the first zero byte: the order must be antisymmetric.
void compare(const QByteArray& bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    const QString a = QString::fromUtf8(bytes.left(zero < 0 ? bytes.size() / 2 : zero));
    const QString b = QString::fromUtf8(bytes.mid(zero < 0 ? bytes.size() / 2 : zero + 1));
    check(compareVersions(a, b) == -compareVersions(b, a));
    check(compareVersions(a, a) == 0);
    (void)parseBuildNumber(a);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] % 2 == 0)
        readManifest(bytes);
    else
        compare(bytes);
    return 0;
}
