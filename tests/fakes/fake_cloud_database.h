#pragma once

#include "platform/cloud/cloud_database.h"

#include <QMap>

#include <map>
#include <memory>

namespace vimo::test {

class FakeCloudDatabase;

// What the user's database holds. Several FakeCloudDatabase over one storage stand for several
// devices of the user: a change by one pushes to the others that registered.
struct FakeCloudStorage {
    QMap<QString, CloudRecord> records; // as stored: no changed keys
    QMap<QString, CloudSubscription> subscriptions;
    QString userRecordName = QStringLiteral("_5e1f0c7a2b9d4e6f8a1b3c5d7e9f0a2b");
    QList<FakeCloudDatabase*> registeredDevices;
    // The server's clock; none stands for a database without one, as a file is.
    std::optional<TimePoint> serverTime;
};

// Where held requests of one kind wait.
class FakeCloudGate final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// The cloud database in memory. Any request can be made to fail, held until release() (to test
// overlapping work) and counted.
class FakeCloudDatabase final : public CloudDatabase {
    Q_OBJECT
public:
    enum class Request {
        fetchRecords,
        fetchRecord,
        modifyRecords,
        fetchSubscription,
        saveSubscription,
        accountStatus,
        userRecordName,
        registerForPushes,
    };

    struct ModifyCall {
        QList<CloudRecord> recordsToSave;
        QStringList recordNamesToDelete;
    };

    explicit FakeCloudDatabase(std::shared_ptr<FakeCloudStorage> storage = std::make_shared<FakeCloudStorage>());
    ~FakeCloudDatabase() override;

    FakeCloudStorage& storage() { return *m_storage; }
    const std::shared_ptr<FakeCloudStorage>& sharedStorage() const { return m_storage; }

    CloudAccountStatus status = CloudAccountStatus::available;
    // Every modify request as it was asked, in order (also those that then failed).
    QList<ModifyCall> modifyCalls;

    // The next `count` requests of this kind fail as a whole.
    void failRequests(Request kind, const CloudError& error, int count = 1);
    // The result for this record fails in the next `count` requests of this kind (fetchRecords,
    // fetchRecord, modifyRecords).
    void failRecord(Request kind, const QString& recordName, const CloudError& error, int count = 1);
    // Requests of this kind wait from now on until release(), which resumes every waiting one, or
    // release(kind), which resumes those of that kind and keeps the others waiting.
    void hold(Request kind);
    void release();
    void release(Request kind);
    int waitingCount() const { return m_waiting; }
    int requestCount(Request kind) const { return m_counts.value(kind); }

    // Stores a record exactly as given, as another device or an older version may have written it.
    void putRecord(const CloudRecord& record);
    std::optional<CloudRecord> storedRecord(const QString& recordName) const;

    QCoro::Task<QList<CloudFetchResult>> fetchRecords(QStringList recordNames) override;
    QCoro::Task<CloudRecord> fetchRecord(QString recordName) override;
    QCoro::Task<CloudModifyResult> modifyRecords(
        QList<CloudRecord> recordsToSave, QStringList recordNamesToDelete) override;
    QCoro::Task<CloudSubscription> fetchSubscription(QString subscriptionID) override;
    QCoro::Task<CloudSubscription> saveSubscription(CloudSubscription subscription) override;
    QCoro::Task<CloudAccountStatus> accountStatus() override;
    QCoro::Task<QString> userRecordName() override;
    QCoro::Task<void> registerForPushes() override;
    QCoro::Task<std::optional<TimePoint>> serverTime() override;

private:
    struct RecordFailure {
        Request kind;
        QString recordName;
        CloudError error;
        int remaining;
    };

    // Counts, waits while held, then throws a queued failure.
    QCoro::Task<void> begin(Request kind);
    std::optional<CloudError> takeRecordFailure(Request kind, const QString& recordName);
    QList<FakeCloudDatabase*> devicesToPush(const QString& recordType, CloudSubscription::Firing firing) const;

    std::shared_ptr<FakeCloudStorage> m_storage;
    QMap<Request, int> m_counts;
    QMap<Request, bool> m_held;
    std::map<Request, std::unique_ptr<FakeCloudGate>> m_gates;
    QMap<Request, QList<CloudError>> m_requestFailures;
    QList<RecordFailure> m_recordFailures;
    int m_waiting = 0;
};

} // namespace vimo::test
