#include "platform/core/detached_task.h"

#include "platform/console/console.h"
#include "platform/core/error.h"

#include <string>

namespace vimo {
namespace {

// Parameters by value: the frame outlives the caller's.
[[nodiscard]] QCoro::Task<void> awaitLogging(QCoro::Task<void> task, std::string area)
{
    try {
        co_await std::move(task);
    } catch (const Error& error) {
        console::error(area, error.description());
    } catch (const std::exception& error) {
        console::error(area, QString::fromUtf8(error.what()));
    }
}

} // namespace

void startDetached(QCoro::Task<void> task, std::string_view area)
{
    // The wrapper's frame frees itself when the awaited task ends.
    auto running = awaitLogging(std::move(task), std::string(area));
}

} // namespace vimo
