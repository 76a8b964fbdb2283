#include "platform/keychain/keychain_worker.h"

namespace vimo {

Keychain& KeychainWorker::State::keychain()
{
    if (!opened)
        opened = open();
    return *opened;
}

KeychainWorker::KeychainWorker(Opener open) : m_state(std::make_shared<State>(State{std::move(open), nullptr}))
{
    // One thread: calls keep their order and the keychain is never used from two threads at once.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

KeychainWorker::~KeychainWorker()
{
    m_pool.waitForDone();
}

void KeychainWorker::open()
{
    (void)run([](Keychain&) { return true; });
}

} // namespace vimo
