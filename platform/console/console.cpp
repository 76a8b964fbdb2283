#include "platform/console/console.h"

#include "platform/text/plain_text.h"

#include <cstdio>
#include <mutex>

namespace vimo::console {
namespace {

std::mutex& sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

void writeToStandardOutput(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

Sink& currentSink()
{
    static Sink sink = writeToStandardOutput;
    return sink;
}

void emitLine(bool isError, std::string_view area, const QString& message)
{
    const QString line = formatLine(isError, area, message);
    // Console lines may come from worker threads (the cloud layer's SQLite jobs).
    const std::lock_guard lock(sinkMutex());
    currentSink()(line);
}

// Messages carry names from other devices: a control character in one must not set the
// terminal's title, clear it or start a forged line. Shown as \xHH or \uHHHH instead.
QString escapedControls(const QString& message)
{
    QString result;
    result.reserve(message.size());
    for (const QChar c : message) {
        if (!isHiddenControl(c.unicode())) {
            result += c;
            continue;
        }
        const bool small = c.unicode() <= 0xFF;
        result += (small ? QStringLiteral("\\x") : QStringLiteral("\\u"))
            + QString::number(c.unicode(), 16).toUpper().rightJustified(small ? 2 : 4, u'0');
    }
    return result;
}

} // namespace

QString formatLine(bool isError, std::string_view area, const QString& message)
{
    const QString name = QString::fromUtf8(area.data(), qsizetype(area.size())).toUpper();
    return (isError ? QStringLiteral("🔴 [") : QStringLiteral("🟡 [")) + name + QStringLiteral("] ")
        + escapedControls(message);
}

void warning(std::string_view area, const QString& message)
{
    emitLine(false, area, message);
}

void error(std::string_view area, const QString& message)
{
    emitLine(true, area, message);
}

void warning(std::string_view area, const QString& context, const Error& failure)
{
    if (!failure.alreadySaid())
        warning(area, context + failure.description());
}

void RecurringWarnings::say(const QString& context, const Error& failure)
{
    if (!failure.alreadySaid())
        say(context + failure.description());
}

void RecurringWarnings::say(const QString& message)
{
    if (!m_said.contains(message)) {
        m_said.insert(message);
        warning(m_area, message);
    }
}

Sink installSink(Sink sink)
{
    const std::lock_guard lock(sinkMutex());
    Sink previous = std::move(currentSink());
    currentSink() = sink ? std::move(sink) : Sink(writeToStandardOutput);
    return previous;
}

} // namespace vimo::console
