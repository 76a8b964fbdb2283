#pragma once

#include "platform/core/error.h"

#include <QSet>
#include <QString>

#include <functional>
#include <string_view>

namespace vimo::console {

// One line per event on standard output: "🟡 [AREA] message" or "🔴 [AREA] message".
// Successes are never printed. Control characters of the message (and the marks that reorder
// text) are printed escaped, as \x1B or \u202E, so that no message can drive the terminal.
void warning(std::string_view area, const QString& message);
void error(std::string_view area, const QString& message);
// A failure's warning: context followed by its description, or nothing when the console already
// said that description (Error::alreadySaid).
void warning(std::string_view area, const QString& context, const Error& failure);

// The formatted line, without the trailing newline.
QString formatLine(bool isError, std::string_view area, const QString& message);

// Where lines go; standard output unless replaced. Returns the previous sink so that a test can
// restore it.
using Sink = std::function<void(const QString& line)>;
Sink installSink(Sink sink);

// The warnings of a trouble that recurs, such as an upload that fails at every heartbeat: each text
// is said once until the trouble is over. For one thread.
class RecurringWarnings {
public:
    explicit RecurringWarnings(std::string_view area) : m_area(area) { }

    void say(const QString& message);
    // A failure's warning, as console::warning says it.
    void say(const QString& context, const Error& failure);
    // What fails next is said again.
    void over() { m_said.clear(); }

private:
    std::string_view m_area;
    QSet<QString> m_said;
};

} // namespace vimo::console
