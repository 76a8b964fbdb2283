#pragma once

#include <QCoroTask>

#include <string_view>

namespace vimo {

// Starts a task that nobody awaits (a timer's or a signal's work) and lets it run to its end on
// its own. A failure that escapes it would otherwise vanish: it is printed as an error line of
// the given console area. The task itself still checks its owner after every suspension.
void startDetached(QCoro::Task<void> task, std::string_view area);

} // namespace vimo
