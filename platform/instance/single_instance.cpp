#include "platform/instance/single_instance.h"

#include "platform/core/build_settings.h"
#include "platform/core/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace vimo {
namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShownAnswer[] = "shown\n";

QString instanceName(const QString& key)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("vimolink-") + QString::fromLatin1(digest.left(16));
}

} // namespace

SingleInstance::SingleInstance(
    QString runtimeFolder, const QString& key, QObject* parent, std::chrono::milliseconds requestTimeLimit)
    : QObject(parent),
      m_folder(std::move(runtimeFolder)),
      m_name(instanceName(key)),
      m_lock(QDir(m_folder).filePath(m_name + QStringLiteral(".lock"))),
      m_requestTimeLimit(requestTimeLimit)
{
    m_lock.setStaleLockTime(0); // stale only when its process is gone, never by age
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

std::unique_ptr<SingleInstance> SingleInstance::forThisUser()
{
    // Qt makes the runtime folder with mode 0700 when $XDG_RUNTIME_DIR is unset or unusable.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return std::make_unique<SingleInstance>(runtime, paths::configDirectory(QString::fromLatin1(build::bundleId)));
}

QString SingleInstance::socketPath() const
{
    return QDir(m_folder).filePath(m_name + QStringLiteral(".socket"));
}

SingleInstance::Claim SingleInstance::claim(std::chrono::milliseconds answerLimit)
{
    if (!m_lock.tryLock(0))
        return askRunningInstance(answerLimit);
    QLocalServer::removeServer(socketPath()); // left by an instance that was killed
    if (!m_server.listen(socketPath())) {
        // Still the one instance; later launches just cannot reach it.
        m_errorText = m_server.errorString();
    }
    return Claim::primary;
}

SingleInstance::Claim SingleInstance::askRunningInstance(std::chrono::milliseconds answerLimit)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    const int limit = int(answerLimit.count());
    if (socket.waitForConnected(limit) && socket.write(kShowRequest) > 0 && socket.waitForBytesWritten(limit)) {
        while (socket.bytesAvailable() < qint64(sizeof(kShownAnswer) - 1) && socket.waitForReadyRead(limit)) { }
        if (socket.readAll().startsWith(kShownAnswer))
            return Claim::handedOver;
    }
    m_errorText = QStringLiteral("Another instance is running but did not answer.");
    return Claim::failed;
}

void SingleInstance::answer()
{
    while (QLocalSocket* connection = m_server.nextPendingConnection())
        serve(connection);
}

// Any process of this user can connect: it gets one short line in a short time, and nothing it
// sends beyond that is kept.
void SingleInstance::serve(QLocalSocket* connection)
{
    connection->setReadBufferSize(kRequestLimit);
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    auto* timeLimit = new QTimer(connection);
    timeLimit->setSingleShot(true);
    connect(timeLimit, &QTimer::timeout, connection, &QLocalSocket::abort);
    timeLimit->start(m_requestTimeLimit);
    connect(connection, &QLocalSocket::readyRead, this, [this, connection = QPointer(connection)] {
        if (!connection)
            return;
        if (!connection->canReadLine()) {
            if (connection->bytesAvailable() >= kRequestLimit)
                connection->abort();
            return;
        }
        if (connection->readLine(kRequestLimit) == kShowRequest) {
            connection->write(kShownAnswer);
            connection->flush();
            Q_EMIT activationRequested();
        }
        connection->disconnectFromServer();
    });
}

} // namespace vimo
