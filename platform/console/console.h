#pragma once

#include <QString>

#include <functional>
#include <string_view>

namespace vimo::console {

// One line per event on standard output: "🟡 [AREA] message" or "🔴 [AREA] message".
// Successes are never printed.
void warning(std::string_view area, const QString& message);
void error(std::string_view area, const QString& message);

// The formatted line, without the trailing newline.
QString formatLine(bool isError, std::string_view area, const QString& message);

// Where lines go; standard output unless replaced. Returns the previous sink so that a test can
// restore it.
using Sink = std::function<void(const QString& line)>;
Sink installSink(Sink sink);

} // namespace vimo::console
