#include "platform/keychain/keychain_worker.h"

#include "tests/fakes/in_memory_keychain.h"

#include <gtest/gtest.h>

#include <QThread>

namespace vimo {
namespace {

const KeychainQuery kItem{QStringLiteral("service"), QStringLiteral("peer.a")};

TEST(KeychainWorkerTest, OpensOnFirstUseAndRunsCallsInOrderOnItsOwnThread)
{
    int opened = 0;
    QThread* keychainThread = nullptr;
    KeychainWorker worker([&] {
        ++opened;
        keychainThread = QThread::currentThread();
        return std::make_unique<test::InMemoryKeychain>();
    });
    EXPECT_EQ(opened, 0) << "creation touches nothing";

    // Waiting on a later call must not run it before the earlier ones.
    QList<QFuture<bool>> calls;
    for (int round = 0; round < 50; ++round) {
        calls.append(worker.run([](Keychain& keychain) { return keychain.addItem(kItem, "old"); }));
        calls.append(worker.run([](Keychain& keychain) { return keychain.deleteItem(kItem); }));
    }
    const auto last = worker.run([](Keychain& keychain) { return keychain.copyData(kItem); });
    EXPECT_EQ(last.result(), std::nullopt);
    for (const QFuture<bool>& call : calls)
        EXPECT_TRUE(call.result());
    EXPECT_EQ(opened, 1);
    EXPECT_NE(keychainThread, QThread::currentThread());
}

} // namespace
} // namespace vimo
