#include "platform/keychain/keychain_worker.h"

namespace vimo {

void KeychainWorker::open()
{
    (void)run([](Keychain&) {});
}

} // namespace vimo
