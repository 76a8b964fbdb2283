#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace vimo::test {

// Stands in for a file system that fills up, on any file system and without privileges: while it
// lives, no file of this process grows past roomBytes, and a write beyond fails (EFBIG) as one on a
// full disk fails (ENOSPC) — the bytes before it land, the rest do not. It binds the whole process,
// so hold it only around the step under test.
class FullDisk {
public:
    explicit FullDisk(rlim_t roomBytes)
    {
        // The kernel would also end the process with SIGXFSZ.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &m_previousLimit), 0);
        rlimit limit = m_previousLimit;
        limit.rlim_cur = roomBytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FullDisk()
    {
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &m_previousLimit), 0);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit m_previousLimit{};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace vimo::test
