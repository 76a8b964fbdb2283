#pragma once

#include <chrono>

namespace vimo::files {

// Takes an exclusive flock on the open file fd, waiting at most wait for another holder to let it
// go. The wait is the kernel's own, so waiters are served as with a plain flock (a loop of tries
// would starve beside a busy writer); a timer aimed at the calling thread alone ends it. 0 once
// held, ETIMEDOUT when the wait ran out, else the system's error.
int lockExclusively(int fd, std::chrono::milliseconds wait);

} // namespace vimo::files
