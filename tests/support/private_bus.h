#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace vimo::test {

// A dbus-daemon of the test's own, so adapter tests never touch the machine's session or system
// bus; it and its services end with the test process (endWithThisProcess). Adapters take their
// QDBusConnection by injection; give them connection().
// Fake services (small scripts beside the tests, run by /usr/bin/python3 with python3-dbus: the
// first python3 on PATH may lack it) are started with startService(), which returns
// once the service owns its bus name.
class PrivateBus {
public:
    // With a service folder, the bus knows the services described there (".service" files) as
    // activatable, and no others.
    explicit PrivateBus(const QString& serviceDirectory = QString());
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    const QString& address() const { return m_address; }

    // A connection of the test process to this bus (one per PrivateBus and daemon).
    QDBusConnection connection() const;
    // Another connection to this bus as it runs now, under a name of the caller's.
    QDBusConnection connectionNamed(const QString& name) const;

    // Kills the daemon and its services, as a crash would.
    void kill();
    // Starts a new daemon at the address of the one killed, with no services. False when it does not start.
    bool startAgain();

    // Runs program with arguments, with both DBUS_SESSION_BUS_ADDRESS and DBUS_SYSTEM_BUS_ADDRESS
    // pointing at this bus; waits up to timeoutMs for busName to appear. Output goes to stderr.
    bool startService(
        const QString& program, const QStringList& arguments, const QString& busName, int timeoutMs = 10'000);

    // Stops the services started so far (their names drop off the bus).
    void stopServices();

private:
    void startDaemon(const QString& listenAddress);

    std::unique_ptr<QTemporaryDir> m_configDirectory;
    std::unique_ptr<QProcess> m_daemon;
    std::vector<std::unique_ptr<QProcess>> m_services;
    QString m_address;
    QString m_listenAddress;
    QString m_connectionName;
};

} // namespace vimo::test
