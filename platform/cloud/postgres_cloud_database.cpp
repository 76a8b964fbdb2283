#include "platform/cloud/postgres_cloud_database.h"

#include "platform/cloud/postgres_cloud_store.h"
#include "platform/cloud/postgres_location.h"
#include "platform/cloud/postgres_push_listener.h"
#include "platform/console/console.h"
#include "platform/text/plain_text.h"

#include <QPointer>
#include <QUuid>

#include <QCoroFuture>

namespace vimo {
namespace {

template <typename T> using Outcome = std::variant<T, CloudError>;

template <typename T> [[nodiscard]] QCoro::Task<T> awaitJob(QFuture<Outcome<T>> job)
{
    Outcome<T> outcome = co_await job;
    if (const auto* error = std::get_if<CloudError>(&outcome))
        throw *error;
    co_return std::get<T>(std::move(outcome));
}

} // namespace

// The request connection, made when first needed and again after it broke. Only the worker
// thread touches it.
struct PostgresCloudDatabase::Session {
    Session(std::shared_ptr<const pq::Location> location, pq::Timeouts limits,
        std::shared_ptr<const pq::Canceller> sharedCanceller)
        : address(std::move(location)), timeouts(limits), canceller(std::move(sharedCanceller))
    {
    }

    std::shared_ptr<const pq::Location> address;
    pq::Timeouts timeouts;
    std::shared_ptr<const pq::Canceller> canceller;
    std::unique_ptr<pq::Connection> connection;
    std::optional<pq::CloudStore> store;
    // One line per outage, not one per request.
    bool outageReported = false;
    // Tables changed by another role stay refused until mended; the user is told once.
    bool refusalReported = false;
    bool transportSaid = false;

    // Said once, before the first connection: reading the service entry that tells it may block.
    void sayTransport()
    {
        if (std::exchange(transportSaid, true) || !address->isValid())
            return;
        const auto mode = address->exposingSslMode();
        if (!mode)
            return;
        if (*mode == u"verify-ca") {
            console::warning("sync",
                QStringLiteral("The connection to %1 checks the server's certificate authority but not the server's "
                               "name (sslmode=verify-ca): any server with a certificate from that authority can "
                               "stand in for it")
                    .arg(address->masked()));
            return;
        }
        console::warning("sync",
            QStringLiteral("The connection to %1 does not verify the server (sslmode=%2): the password "
                           "and the readings are exposed to anyone on the way")
                .arg(address->masked(), displayLine(*mode, 40)));
    }

    pq::CloudStore& connectedStore()
    {
        if (!connection || !connection->stillOpen()) {
            store.reset();
            connection.reset();
            sayTransport();
            try {
                connection = std::make_unique<pq::Connection>(address, timeouts, canceller);
            } catch (CloudError& error) {
                report(error);
                // An address that cannot be used stays so for the run: the line just given is all
                // the console says of it.
                if (error.code() == CloudErrorCode::invalidArguments)
                    error.markSaid();
                throw;
            }
        }
        if (!store)
            store.emplace(*connection);
        return *store;
    }

    template <typename Work, typename T = std::invoke_result_t<Work&, pq::CloudStore&>> Outcome<T> run(Work& work)
    {
        try {
            Outcome<T> outcome = work(connectedStore());
            outageReported = false;
            return outcome;
        } catch (const pq::ForeignSchemaError& refusal) {
            store.reset();
            if (!std::exchange(refusalReported, true))
                console::warning("sync", refusal.description());
            CloudError said(refusal);
            said.markSaid();
            return said;
        } catch (const CloudError& error) {
            if (error.code() == CloudErrorCode::networkFailure || error.code() == CloudErrorCode::notAuthenticated) {
                store.reset();
                connection.reset();
                report(error);
            }
            return error;
        } catch (const std::exception& error) {
            return CloudError(CloudErrorCode::internalError, QString::fromUtf8(error.what()));
        }
    }

    void report(const CloudError& error)
    {
        if (std::exchange(outageReported, true) || canceller->isCancelled())
            return;
        const auto* server = dynamic_cast<const pq::ServerError*>(&error);
        const QString detail = server && !server->detail().isEmpty() ? server->detail() : error.description();
        console::warning("sync", QStringLiteral("%1 (%2): %3").arg(error.description(), address->masked(), detail));
    }
};

namespace {

// Jobs are started outside coroutines: GCC 12 mishandles lambda temporaries inside a co_await
// expression.
template <typename Work, typename T = std::invoke_result_t<Work&, pq::CloudStore&>>
QFuture<Outcome<T>> startJob(OrderedWorker<PostgresCloudDatabase::Session>& worker, Work work)
{
    return worker.run(
        [work = std::move(work)](PostgresCloudDatabase::Session& session) mutable { return session.run(work); });
}

[[nodiscard]] QCoro::Task<CloudAccountStatus> statusOf(QFuture<Outcome<CloudAccountStatus>> job)
{
    const Outcome<CloudAccountStatus> outcome = co_await job;
    if (const auto* error = std::get_if<CloudError>(&outcome))
        co_return error->code() == CloudErrorCode::notAuthenticated ? CloudAccountStatus::noAccount
                                                                    : CloudAccountStatus::couldNotDetermine;
    co_return std::get<CloudAccountStatus>(outcome);
}

} // namespace

PostgresCloudDatabase::PostgresCloudDatabase(QString uri, Options options, QObject* parent)
    : CloudDatabase(parent),
      m_address(std::make_shared<const pq::Location>(std::move(uri))),
      m_options(options),
      m_writer(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_worker([address = m_address, timeouts = options.timeouts, canceller = m_canceller] {
          return std::make_unique<Session>(address, timeouts, canceller);
      })
{
    m_pushDelay.setSingleShot(true);
    m_pushDelay.setInterval(kPushDelay);
    connect(&m_pushDelay, &QTimer::timeout, this, &CloudDatabase::pushReceived);
}

PostgresCloudDatabase::~PostgresCloudDatabase()
{
    // Every wait of a job ends now; the jobs still queued fail at once, and then the worker
    // closes the connection, saying goodbye to the server from its own thread.
    m_canceller->cancel();
    m_listener.reset();
}

QString PostgresCloudDatabase::location() const
{
    return m_address->masked();
}

QCoro::Task<QList<CloudFetchResult>> PostgresCloudDatabase::fetchRecords(QStringList recordNames)
{
    return awaitJob(startJob(
        m_worker, [names = std::move(recordNames)](pq::CloudStore& store) { return store.fetchRecords(names); }));
}

QCoro::Task<std::any> PostgresCloudDatabase::fetchRecordsDigested(
    QStringList recordNames, CloudFetchBounds bounds, Digest digest)
{
    return awaitJob(
        startJob(m_worker, [names = std::move(recordNames), bounds, digest = std::move(digest)](pq::CloudStore& store) {
            return digest(store.fetchRecords(names, bounds));
        }));
}

QCoro::Task<CloudRecord> PostgresCloudDatabase::fetchRecord(QString recordName, CloudFetchBounds bounds)
{
    return awaitJob(startJob(m_worker,
        [name = std::move(recordName), bounds](pq::CloudStore& store) { return store.fetchRecord(name, bounds); }));
}

QCoro::Task<CloudModifyResult> PostgresCloudDatabase::modifyRecords(
    QList<CloudRecord> recordsToSave, QStringList recordNamesToDelete, CloudSavePolicy policy)
{
    return awaitJob(startJob(m_worker,
        [saves = std::move(recordsToSave), deletes = std::move(recordNamesToDelete), writer = m_writer, policy](
            pq::CloudStore& store) { return store.modifyRecords(saves, deletes, writer, policy); }));
}

QCoro::Task<CloudSubscription> PostgresCloudDatabase::fetchSubscription(QString subscriptionID)
{
    return awaitJob(startJob(m_worker, [id = std::move(subscriptionID)](pq::CloudStore& store) {
        if (auto subscription = store.subscription(id))
            return *subscription;
        throw CloudError(CloudErrorCode::unknownItem, QStringLiteral("Subscription not found: %1").arg(id));
    }));
}

QCoro::Task<CloudSubscription> PostgresCloudDatabase::saveSubscription(CloudSubscription subscription)
{
    return awaitJob(startJob(m_worker, [subscription = std::move(subscription)](pq::CloudStore& store) {
        if (subscription.subscriptionID.isEmpty() || subscription.recordType.isEmpty())
            throw CloudError(CloudErrorCode::invalidArguments,
                QStringLiteral("A subscription needs an identifier and a record type"));
        store.saveSubscription(subscription);
        return subscription;
    }));
}

QCoro::Task<CloudAccountStatus> PostgresCloudDatabase::accountStatus()
{
    return statusOf(startJob(m_worker, [](pq::CloudStore&) { return CloudAccountStatus::available; }));
}

QCoro::Task<QString> PostgresCloudDatabase::userRecordName()
{
    return awaitJob(startJob(m_worker, [](pq::CloudStore& store) { return store.userRecordName(); }));
}

QCoro::Task<std::optional<TimePoint>> PostgresCloudDatabase::serverTime()
{
    return awaitJob(
        startJob(m_worker, [](pq::CloudStore& store) { return std::optional<TimePoint>(store.serverTime()); }));
}

QCoro::Task<void> PostgresCloudDatabase::registerForPushes()
{
    // Trying again would never read the address, nor find the service entry. Looked at on the
    // worker: it reads the service files.
    QFuture<std::optional<pq::ServerError>> checked = m_worker.run([](Session& session) {
        auto unusable = pq::unusableLocation(*session.address);
        if (unusable) {
            session.report(*unusable);
            unusable->markSaid();
        }
        return unusable;
    });
    const std::optional<pq::ServerError> unusable = co_await checked;
    if (unusable)
        throw *unusable;
    if (!m_listener) {
        m_listener = std::make_unique<pq::PushListener>(
            pq::PushListener::Settings{
                m_address, m_options.timeouts, m_writer, m_options.firstRetry, m_options.longestRetry},
            [this] {
                QMetaObject::invokeMethod(
                    this, [this] { announcementArrived(); }, Qt::QueuedConnection);
            },
            [this](qint64 marker) {
                QMetaObject::invokeMethod(
                    this, [this, marker] { markerArrived(marker); }, Qt::QueuedConnection);
            });
    }
    const std::optional<CloudError> failure = co_await m_listener->firstAttempt();
    if (failure)
        throw *failure;
}

void PostgresCloudDatabase::announcementArrived()
{
    if (!m_pushDelay.isActive())
        m_pushDelay.start();
}

void PostgresCloudDatabase::markerArrived(qint64 marker)
{
    if (m_pushDelay.isActive()) {
        m_pushDelay.stop();
        Q_EMIT pushReceived();
    }
    while (!m_markersAwaited.empty() && m_markersAwaited.begin()->first <= marker) {
        m_markersAwaited.begin()->second.finish();
        m_markersAwaited.erase(m_markersAwaited.begin());
    }
}

QCoro::Task<void> PostgresCloudDatabase::catchUpWithPushes()
{
    if (!m_listener)
        co_return;
    const qint64 marker = ++m_lastMarker;
    QPromise<void>& promise = m_markersAwaited[marker];
    promise.start();
    QFuture<void> reached = promise.future();
    QString announcement = m_writer + QLatin1Char(pq::PushListener::kMarkerSeparator) + QString::number(marker);
    QFuture<Outcome<bool>> announced = startJob(m_worker, [payload = std::move(announcement)](pq::CloudStore& store) {
        store.announce(payload);
        return true;
    });
    co_await awaitJob(std::move(announced));
    co_await reached;
}

} // namespace vimo
