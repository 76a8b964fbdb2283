#pragma once

#include "platform/console/console.h"

#include <QStringList>

namespace vimo::test {

// Collects console lines instead of printing them, for as long as it lives.
class ConsoleCapture {
public:
    ConsoleCapture() : m_previous(console::installSink([this](const QString& line) { m_lines.append(line); })) { }
    ~ConsoleCapture() { console::installSink(std::move(m_previous)); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
    console::Sink m_previous;
};

} // namespace vimo::test
