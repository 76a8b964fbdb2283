#pragma once

#include "platform/cloud/cloud_database.h"
#include "platform/cloud/postgres_connection.h"
#include "platform/core/ordered_worker.h"

#include <QPromise>
#include <QTimer>

#include <map>

#include <memory>

namespace vimo {

namespace pq {
class Location;
class PushListener;
} // namespace pq

// The cloud database on a PostgreSQL server that several computers share. Requests run one after
// another on a worker thread that holds the connection; the main thread only awaits their results.
// Pushes come through LISTEN/NOTIFY on a second connection with a thread of its own (see
// pq::PushListener). The tables are made on first use, in a schema the role owns.
class PostgresCloudDatabase final : public CloudDatabase {
    Q_OBJECT
public:
    // A push waits this long after the first announcement of a burst: a writer's upload is a few
    // requests (the record, then the directory that lists it), and the fetch that a push starts
    // should find all of them.
    static constexpr std::chrono::milliseconds kPushDelay{500};

    struct Options {
        pq::Timeouts timeouts;
        std::chrono::milliseconds firstRetry{250};
        std::chrono::milliseconds longestRetry{30'000};
    };

    // uri: libpq's connection URI ("postgresql://user@host/database?sslmode=verify-full").
    explicit PostgresCloudDatabase(QString uri, Options options, QObject* parent = nullptr);
    explicit PostgresCloudDatabase(QString uri, QObject* parent = nullptr)
        : PostgresCloudDatabase(std::move(uri), Options(), parent)
    {
    }
    ~PostgresCloudDatabase() override;

    // The URI with its password masked, for showing.
    QString location() const;

    [[nodiscard]] QCoro::Task<QList<CloudFetchResult>> fetchRecords(QStringList recordNames) override;
    [[nodiscard]] QCoro::Task<std::any> fetchRecordsDigested(
        QStringList recordNames, CloudFetchBounds bounds, Digest digest) override;
    using CloudDatabase::fetchRecord;
    [[nodiscard]] QCoro::Task<CloudRecord> fetchRecord(QString recordName, CloudFetchBounds bounds) override;
    using CloudDatabase::modifyRecords;
    [[nodiscard]] QCoro::Task<CloudModifyResult> modifyRecords(
        QList<CloudRecord> recordsToSave, QStringList recordNamesToDelete, CloudSavePolicy policy) override;
    [[nodiscard]] QCoro::Task<CloudSubscription> fetchSubscription(QString subscriptionID) override;
    [[nodiscard]] QCoro::Task<CloudSubscription> saveSubscription(CloudSubscription subscription) override;
    // available once the server takes the login; noAccount when it refuses it; couldNotDetermine
    // when it cannot be reached (the failure itself surfaces in the next request).
    [[nodiscard]] QCoro::Task<CloudAccountStatus> accountStatus() override;
    [[nodiscard]] QCoro::Task<QString> userRecordName() override;
    // Throws when the first attempt to listen fails; the listener keeps trying and, once it
    // listens, pushes once.
    [[nodiscard]] QCoro::Task<void> registerForPushes() override;
    [[nodiscard]] QCoro::Task<std::optional<TimePoint>> serverTime() override;

    // Ends once every change that other writers announced before the call has been pushed (a push
    // still delayed goes out at once); at once when not registered for pushes.
    [[nodiscard]] QCoro::Task<void> catchUpWithPushes();

    struct Session;

private:
    void announcementArrived();
    void markerArrived(qint64 marker);

    std::shared_ptr<const pq::Location> m_address;
    Options m_options;
    // Names this process's changes in their announcements, so that they never push to itself.
    QString m_writer;
    // Ends the worker's waits from this thread when the database goes.
    std::shared_ptr<pq::Canceller> m_canceller = std::make_shared<pq::Canceller>();
    OrderedWorker<Session> m_worker;
    std::unique_ptr<pq::PushListener> m_listener;
    QTimer m_pushDelay;
    qint64 m_lastMarker = 0;
    std::map<qint64, QPromise<void>> m_markersAwaited;
};

} // namespace vimo
