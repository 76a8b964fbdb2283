#pragma once

#include <QDeadlineTimer>
#include <QTest>

#include <functional>

namespace vimo::test {

// Runs the event loop until done() holds; false when it does not within the limit.
inline bool eventually(const std::function<bool()>& done, int limitMs = 5'000)
{
    const QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(2);
    }
    return true;
}

} // namespace vimo::test
