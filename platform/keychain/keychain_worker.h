#pragma once

#include "platform/keychain/keychain.h"

#include <QFuture>
#include <QThreadPool>
#include <QPromise>

#include <functional>
#include <memory>
#include <type_traits>

namespace vimo {

// Runs keychain calls one after another on a thread of their own, so that a hung keyring never
// freezes the window. The keychain is opened by the first call that needs it, on that thread; the
// calls see it in the order they were made.
class KeychainWorker {
public:
    using Opener = std::function<std::unique_ptr<Keychain>()>;

    explicit KeychainWorker(Opener open);
    // Waits for the call in progress; later calls still queued are run first.
    ~KeychainWorker();

    KeychainWorker(const KeychainWorker&) = delete;
    KeychainWorker& operator=(const KeychainWorker&) = delete;

    // Opens the keychain now, in the background.
    void open();

    // The result arrives later; waiting on it from any thread never runs the call there (a
    // QtConcurrent future would let the waiting thread take the call out of turn).
    template <typename Work>
    auto run(Work work) -> QFuture<std::invoke_result_t<Work, Keychain&>>
    {
        using Result = std::invoke_result_t<Work, Keychain&>;
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        m_pool.start([state = m_state, promise, work = std::move(work)] {
            promise->addResult(work(state->keychain()));
            promise->finish();
        });
        return future;
    }

private:
    struct State {
        Opener open;
        std::unique_ptr<Keychain> opened;
        Keychain& keychain();
    };

    std::shared_ptr<State> m_state;
    QThreadPool m_pool;
};

} // namespace vimo
