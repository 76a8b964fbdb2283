#pragma once

#include "platform/host/host_info.h"

namespace vimo {

// The pretty host name of the machine information file ("PRETTY_HOSTNAME=…"), else the host
// name of the network stack.
class SystemHostInfo final : public HostInfo {
public:
    static constexpr char kMachineInfoPath[] = "/etc/machine-info";

    explicit SystemHostInfo(QString machineInfoPath = QString::fromLatin1(kMachineInfoPath),
        std::optional<QString> networkHostName = std::nullopt);

    std::optional<QString> localizedName() const override;
    QString systemVersion() const override;
    QString kernelVersion() const override;

private:
    QString m_machineInfoPath;
    std::optional<QString> m_networkHostName; // tests fix it; otherwise the system's, read on use
};

} // namespace vimo
