// libpq's connection service file, as another program or the user wrote it: the input is a text
// (the service's name: a length byte and that many bytes), then the file's content up to the end.
// Whatever an entry the reader takes from it reads back the same when written out again, and holds
// only settings libpq knows.
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "platform/cloud/postgres_service_file.h"

#include <cstdint>

namespace {

using namespace vimo;
using fuzz::check;

bool isKnownKeyword(const QByteArray& keyword)
{
    for (const PQconninfoOption* option = pq::libpqOptions(); option && option->keyword; ++option) {
        if (keyword == option->keyword)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    fuzz::FuzzInput reader(input);
    const std::optional<QByteArray> service = reader.bytes();
    if (!service || service->contains('\n') || service->contains(']'))
        return 0;
    const QByteArray content = input.sliced(1 + service->size()).toByteArray();
    const pq::ServiceFileText read = pq::readServiceFileText(content, *service);
    check(!(read.entry && read.refusal));
    if (!read.entry)
        return 0;
    QByteArray written = "[" + *service + "]\n";
    for (auto setting = read.entry->cbegin(); setting != read.entry->cend(); ++setting) {
        check(isKnownKeyword(setting.key()));
        check(!setting.value().contains(u'\n'));
        const QByteArray line = setting.key() + '=' + setting.value().toUtf8();
        if (line.size() >= 1000 || line.trimmed() != line)
            return 0; // would not be read back as it stands
        written += line + '\n';
    }
    const pq::ServiceFileText again = pq::readServiceFileText(written, *service);
    check(!again.refusal && again.entry && *again.entry == *read.entry);
    return 0;
}
