#pragma once

namespace vimo {

// Starts the thread that serves every D-Bus connection of the process, as a program's first use
// of D-Bus would. The thread frees its own bookkeeping as it ends, after the process's exit has
// stopped waiting for it; a leak check at exit can look in between and report that bookkeeping.
// Started here, it is known to the checker as kept for the whole run. Call once in main, before
// the first D-Bus connection.
void startDBusThread();

} // namespace vimo
