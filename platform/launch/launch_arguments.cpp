#include "platform/launch/launch_arguments.h"

#include <QCoreApplication>
#include <QFile>

namespace vimo {
namespace {

QStringList processArguments()
{
    // The kernel's copy is complete even before (or without) a Qt application object.
    QFile commandLine(QStringLiteral("/proc/self/cmdline"));
    if (commandLine.open(QIODevice::ReadOnly)) {
        QStringList arguments;
        QByteArray all = commandLine.readAll();
        if (all.endsWith('\0'))
            all.chop(1);
        for (const QByteArray& argument : all.split('\0'))
            arguments.append(QString::fromLocal8Bit(argument));
        return arguments;
    }
    return QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList{};
}

std::optional<bool>& testOverride()
{
    static std::optional<bool> mode;
    return mode;
}

} // namespace

bool hasScreenshotArgument(const QStringList& arguments)
{
    return arguments.contains(QLatin1StringView(kScreenshotArgument), Qt::CaseSensitive);
}

bool isScreenshotMode()
{
    if (testOverride())
        return *testOverride();
    static const bool mode = hasScreenshotArgument(processArguments());
    return mode;
}

void overrideScreenshotModeForTesting(std::optional<bool> mode)
{
    testOverride() = mode;
}

} // namespace vimo
