#pragma once

#include <QStringList>

#include <optional>

namespace vimo {

inline constexpr char kScreenshotArgument[] = "-VimoScreenshots";

// True when one whole argument is exactly "-VimoScreenshots".
bool hasScreenshotArgument(const QStringList& arguments);

// Worked out once from this process's arguments, then fixed for its life.
bool isScreenshotMode();

// Tests choose the mode instead of the process arguments; nullopt goes back to them.
void overrideScreenshotModeForTesting(std::optional<bool> mode);

} // namespace vimo
