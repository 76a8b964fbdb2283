#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>

#include <optional>

namespace vimo {

// What the Bluetooth service publishes about one remote device.
struct BluezDevice {
    QString objectPath;
    std::optional<QString> name; // untrusted: the device names itself
    std::optional<QString> address;
    bool isPaired = false;
    bool isConnected = false;
    std::optional<quint32> deviceClass;
    std::optional<int> batteryPercentage; // only while the device publishes a battery

    bool operator==(const BluezDevice&) const = default;
};

// Reads the Bluetooth service's objects over the system bus in one call. The reader runs on the
// main thread, so the call is bounded by a short timeout and never starts the service.
class BluezObjectManager {
public:
    static constexpr int kDefaultTimeoutMs = 500;

    explicit BluezObjectManager(QDBusConnection systemBus, int timeoutMs = kDefaultTimeoutMs);

    // Every device, sorted by object path; nothing when there is no bus, no service, no answer
    // in time or an answer of another shape.
    std::optional<QList<BluezDevice>> devices() const;

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
};

} // namespace vimo
