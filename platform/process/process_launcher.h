#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vimo {

// Runs a program to its end and hands back what it printed on standard output.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Nothing when the program could not be started or was given up on.
    virtual std::optional<QByteArray> run(const QString& program, const QStringList& arguments) = 0;
};

} // namespace vimo
