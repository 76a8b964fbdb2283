#pragma once

#include "platform/timer/timers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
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

// The device as its Device1 properties, and its Battery1 properties while it publishes a battery,
// describe it. A property that does not hold the type the service gives it counts as absent.
BluezDevice bluezDevice(
    const QString& objectPath, const QVariantMap& device, const std::optional<QVariantMap>& battery);

// A mirror of the Bluetooth service's objects on the system bus, so that the readers on the main
// thread never wait for the service: one asynchronous GetManagedObjects when made and whenever the
// service's name changes owner, then that owner's InterfacesAdded, InterfacesRemoved and
// PropertiesChanged. A call that fails or goes unanswered is made again after a wait that doubles
// from kFirstRetryWait up to kLongestRetryWait (the store's heartbeat, so no more than one sync
// goes without asking). Never starts the service.
class BluezObjectManager final : public QObject {
    Q_OBJECT
public:
    static constexpr double kFirstRetryWait = 1;
    static constexpr double kLongestRetryWait = 30;
    static constexpr int kCallTimeoutMs = 25'000;

    BluezObjectManager(
        QDBusConnection systemBus, Timers& timers, int callTimeoutMs = kCallTimeoutMs, QObject* parent = nullptr);

    // Every device, sorted by object path, answered from the mirror without a bus call. Nothing
    // before the service's first answer, without a service, or after an answer of another shape.
    std::optional<QList<BluezDevice>> devices() const;

private Q_SLOTS:
    void ownerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);
    void signalReceived(const QDBusMessage& message);

private:
    using Interfaces = QMap<QString, QVariantMap>;

    void subscribe();
    void fetch();
    void fetched(const QDBusMessage& reply);
    void retryLater();
    void apply(const QDBusMessage& signal);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_owners;
    // Object path to interface to properties.
    std::optional<QMap<QString, Interfaces>> m_objects;
    // Signals that arrive while an answer is awaited are replayed over it: each sets absolute
    // values, so replaying one that the answer already holds changes nothing.
    std::optional<QList<QDBusMessage>> m_awaiting;
    quint64 m_generation = 0;
    Timers& m_timers;
    int m_callTimeoutMs;
    double m_retryWait = kFirstRetryWait;
    std::unique_ptr<TimerHandle> m_retry;
};

} // namespace vimo
