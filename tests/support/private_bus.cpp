#include "tests/support/private_bus.h"

#include "tests/support/child_process.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QUuid>

namespace vimo::test {

namespace {

// The session bus's own rules, with one service folder in place of the standard ones.
QString configWithServices(const QString& serviceDirectory)
{
    return QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>%1</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
        .arg(serviceDirectory.toHtmlEscaped());
}

} // namespace

PrivateBus::PrivateBus(const QString& serviceDirectory) : m_daemon(std::make_unique<QProcess>())
{
    if (!serviceDirectory.isEmpty()) {
        m_configDirectory = std::make_unique<QTemporaryDir>();
        QFile config(m_configDirectory->filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly) || config.write(configWithServices(serviceDirectory).toUtf8()) < 0)
            return;
    }
    startDaemon(QStringLiteral("unix:tmpdir=/tmp"));
}

void PrivateBus::startDaemon(const QString& listenAddress)
{
    QStringList arguments{QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
        QStringLiteral("--print-address=1"), QStringLiteral("--address=") + listenAddress};
    if (m_configDirectory)
        arguments << (QStringLiteral("--config-file=") + m_configDirectory->filePath(QStringLiteral("bus.conf")));
    else
        arguments << QStringLiteral("--session");
    m_daemon->setProcessChannelMode(QProcess::SeparateChannels);
    endWithThisProcess(*m_daemon);
    m_daemon->start(QStringLiteral("dbus-daemon"), arguments);
    if (!m_daemon->waitForStarted(5'000))
        return;
    const QDeadlineTimer deadline(5'000);
    QByteArray output;
    while (
        !output.contains('\n') && !deadline.hasExpired() && m_daemon->waitForReadyRead(int(deadline.remainingTime())))
        output += m_daemon->readAllStandardOutput();
    m_address = QString::fromUtf8(output).trimmed();
    m_connectionName = QStringLiteral("vimo-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void PrivateBus::kill()
{
    if (!isRunning())
        return;
    stopServices();
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_daemon->kill();
    m_daemon->waitForFinished(3'000);
    // The same socket, without the old daemon's guid, which a client would check.
    m_listenAddress = m_address.section(u',', 0, 0);
    m_address.clear();
}

bool PrivateBus::startAgain()
{
    if (isRunning() || m_listenAddress.isEmpty())
        return false;
    startDaemon(m_listenAddress);
    return isRunning();
}

PrivateBus::~PrivateBus()
{
    stopServices();
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    if (m_daemon->state() != QProcess::NotRunning) {
        m_daemon->terminate();
        if (!m_daemon->waitForFinished(3'000)) {
            m_daemon->kill();
            m_daemon->waitForFinished(3'000);
        }
    }
}

QDBusConnection PrivateBus::connection() const
{
    return QDBusConnection::connectToBus(m_address, m_connectionName);
}

QDBusConnection PrivateBus::connectionNamed(const QString& name) const
{
    return QDBusConnection::connectToBus(m_address, name);
}

bool PrivateBus::startService(
    const QString& program, const QStringList& arguments, const QString& busName, int timeoutMs)
{
    if (!isRunning())
        return false;
    auto service = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    service->setProcessEnvironment(environment);
    service->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service->setStandardOutputFile(QProcess::nullDevice());
    endWithThisProcess(*service);
    service->start(program, arguments);
    if (!service->waitForStarted(5'000))
        return false;
    m_services.push_back(std::move(service));

    const QDeadlineTimer deadline(timeoutMs);
    QDBusConnectionInterface* bus = connection().interface();
    while (!deadline.hasExpired()) {
        if (bus && bus->isServiceRegistered(busName).value())
            return true;
        if (m_services.back()->state() == QProcess::NotRunning)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return false;
}

void PrivateBus::stopServices()
{
    for (auto& service : m_services) {
        service->terminate();
        if (!service->waitForFinished(3'000)) {
            service->kill();
            service->waitForFinished(3'000);
        }
    }
    m_services.clear();
}

} // namespace vimo::test
