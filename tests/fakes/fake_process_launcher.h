#pragma once

#include "platform/process/process_launcher.h"

#include <QList>

#include <utility>

namespace vimo::test {

class FakeProcessLauncher final : public ProcessLauncher {
public:
    // nullopt: the program cannot be started.
    std::optional<QByteArray> output;
    QList<std::pair<QString, QStringList>> calls;

    std::optional<QByteArray> run(const QString& program, const QStringList& arguments) override
    {
        calls.append({program, arguments});
        return output;
    }
};

} // namespace vimo::test
