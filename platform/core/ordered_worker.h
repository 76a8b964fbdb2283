#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace vimo {

// What becomes of the jobs still waiting when the process exits without unwinding main (Qt calls
// exit() when the display's connection breaks).
enum class AtExit {
    abandon, // the process ends under them
    finish,  // exit waits until they have run
};

// The one thread of an OrderedWorker; see there.
class OrderedThread {
public:
    explicit OrderedThread(AtExit atExit);
    // Waits for every job handed over.
    ~OrderedThread();

    OrderedThread(const OrderedThread&) = delete;
    OrderedThread& operator=(const OrderedThread&) = delete;

    void post(std::function<void()> job);
    void waitForDone();

private:
    QThreadPool m_pool;
    AtExit m_atExit;
};

// Runs jobs one after another on a thread of its own, in the order they were handed over, each
// with the thread's resource (a keychain, the preferences files, a database session). The first
// job opens the resource there; no other thread uses it; it is closed there, after every job, when
// the worker is destroyed. Destruction waits for every job handed over.
template <typename Resource> class OrderedWorker {
public:
    using Opener = std::function<std::unique_ptr<Resource>()>;

    explicit OrderedWorker(Opener open, AtExit atExit = AtExit::abandon)
        : m_slot(std::make_shared<Slot>(std::move(open))), m_thread(atExit)
    {
    }
    ~OrderedWorker()
    {
        m_thread.post([slot = m_slot] { slot->opened.reset(); });
    }

    OrderedWorker(const OrderedWorker&) = delete;
    OrderedWorker& operator=(const OrderedWorker&) = delete;

    // The job's result, or what it threw, arrives in the future. Waiting on it from any thread
    // never runs the job there: a QtConcurrent future would let the waiting thread take the job
    // out of turn, and onto the wrong thread.
    template <typename Job> auto run(Job job) -> QFuture<std::invoke_result_t<Job&, Resource&>>
    {
        using Result = std::invoke_result_t<Job&, Resource&>;
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        m_thread.post([slot = m_slot, promise, job = std::move(job)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    job(slot->resource());
                else
                    promise->addResult(job(slot->resource()));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // Returns once every job handed over so far has run.
    void waitForDone() { m_thread.waitForDone(); }

private:
    struct Slot {
        explicit Slot(Opener opener) : open(std::move(opener)) { }

        Resource& resource()
        {
            if (!opened)
                opened = open();
            return *opened;
        }

        Opener open;
        std::unique_ptr<Resource> opened;
    };

    std::shared_ptr<Slot> m_slot;
    OrderedThread m_thread;
};

} // namespace vimo
