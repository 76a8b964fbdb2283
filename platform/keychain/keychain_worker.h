#pragma once

#include "platform/core/ordered_worker.h"
#include "platform/keychain/keychain.h"

namespace vimo {

// Runs keychain calls one after another on a thread of their own, so that a hung keyring never
// freezes the window. The keychain is opened by the first call that needs it, on that thread; the
// calls see it in the order they were made. Destruction waits for every call handed over.
class KeychainWorker : public OrderedWorker<Keychain> {
public:
    using OrderedWorker::OrderedWorker;

    // Opens the keychain now, in the background.
    void open();
};

} // namespace vimo
