#include "platform/core/ordered_worker.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace vimo {
namespace {

// The threads whose jobs the process finishes when it exits without unwinding.
struct ExitWaits {
    std::mutex mutex;
    std::vector<QThreadPool*> pools;
};

ExitWaits& exitWaits();

void finishAtExit()
{
    // Held while waiting: a worker destroyed meanwhile on another thread waits for its turn
    // instead of going away under the wait.
    ExitWaits& waits = exitWaits();
    const std::lock_guard lock(waits.mutex);
    for (QThreadPool* pool : waits.pools)
        pool->waitForDone();
}

ExitWaits& exitWaits()
{
    // Never destroyed: the handler runs among the destructors of other statics. Registered when
    // the first such worker is made, so that it runs before the statics made earlier (Qt's own
    // among them) go.
    static ExitWaits* const waits = [] {
        auto* made = new ExitWaits;
        std::atexit(finishAtExit);
        return made;
    }();
    return *waits;
}

} // namespace

OrderedThread::OrderedThread(AtExit atExit) : m_atExit(atExit)
{
    // One thread: jobs keep their order and the resource is never used from two threads at once.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
    if (m_atExit == AtExit::finish) {
        ExitWaits& waits = exitWaits();
        const std::lock_guard lock(waits.mutex);
        waits.pools.push_back(&m_pool);
    }
}

OrderedThread::~OrderedThread()
{
    if (m_atExit == AtExit::finish) {
        ExitWaits& waits = exitWaits();
        const std::lock_guard lock(waits.mutex);
        std::erase(waits.pools, &m_pool);
    }
    m_pool.waitForDone();
}

void OrderedThread::post(std::function<void()> job)
{
    m_pool.start(std::move(job));
}

void OrderedThread::waitForDone()
{
    m_pool.waitForDone();
}

} // namespace vimo
