#include "platform/core/ordered_worker.h"

#include <gtest/gtest.h>

#include <QThread>

#include <stdexcept>
#include <vector>

namespace vimo {
namespace {

// Tells, when it goes, which thread made it, which thread closed it and what the jobs did to it.
struct Journal {
    QThread* openedOn = nullptr;
    QThread* closedOn = nullptr;
    int opened = 0;
    std::vector<int> done;
};

class Resource {
public:
    explicit Resource(Journal& journal) : m_journal(journal)
    {
        ++m_journal.opened;
        m_journal.openedOn = QThread::currentThread();
    }
    ~Resource()
    {
        m_journal.closedOn = QThread::currentThread();
        m_journal.done = m_done;
    }
    void record(int job) { m_done.push_back(job); }

private:
    Journal& m_journal;
    std::vector<int> m_done;
};

TEST(OrderedWorker, RunsEveryJobInOrderOnOneThreadThatOpensAndClosesTheResource)
{
    Journal journal;
    std::vector<int> expected;
    {
        OrderedWorker<Resource> worker([&journal] { return std::make_unique<Resource>(journal); });
        EXPECT_EQ(journal.opened, 0) << "made on first use";
        QFuture<int> middle;
        for (int job = 0; job < 200; ++job) {
            expected.push_back(job);
            QFuture<int> done = worker.run([job](Resource& resource) {
                resource.record(job);
                return job;
            });
            if (job == 100)
                middle = done;
        }
        // Waiting on a later job from here never runs it ahead of the ones before it, nor here.
        EXPECT_EQ(middle.result(), 100);
    } // destroyed with jobs still queued
    EXPECT_EQ(journal.opened, 1);
    EXPECT_EQ(journal.done, expected) << "every job ran, in order, before the resource was closed";
    EXPECT_NE(journal.openedOn, QThread::currentThread());
    EXPECT_EQ(journal.closedOn, journal.openedOn);
}

TEST(OrderedWorker, WhatAJobThrowsReachesItsFutureAndTheNextJobStillRuns)
{
    Journal journal;
    {
        OrderedWorker<Resource> worker([&journal] { return std::make_unique<Resource>(journal); });
        QFuture<int> failed = worker.run([](Resource&) -> int { throw std::runtime_error("refused"); });
        (void)worker.run([](Resource& resource) { resource.record(1); });
        EXPECT_THROW(failed.result(), std::runtime_error);
    }
    EXPECT_EQ(journal.done, std::vector<int>{1});
}

} // namespace
} // namespace vimo
