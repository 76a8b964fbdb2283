#pragma once

#include "platform/cloud/cloud_database.h"
#include "tests/fakes/cloud_request_gates.h"

#include <QMap>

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

// The cloud database in memory. Any request can be made to fail, held until release() (to test
// overlapping work) and counted.
class FakeCloudDatabase final : public CloudDatabase {
    Q_OBJECT
public:
    using Request = CloudRequest;

    struct ModifyCall {
        QList<CloudRecord> recordsToSave;
        QStringList recordNamesToDelete;
        CloudSavePolicy policy = CloudSavePolicy::changedKeys;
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
    // As CloudRequestGates.
    void hold(Request kind) { m_gates.hold(kind); }
    void release() { m_gates.release(); }
    void release(Request kind) { m_gates.release(kind); }
    int waitingCount() const { return m_gates.waitingCount(); }
    int requestCount(Request kind) const { return m_counts.value(kind); }

    // Stores a record exactly as given, as another device or an older version may have written it.
    void putRecord(const CloudRecord& record);
    std::optional<CloudRecord> storedRecord(const QString& recordName) const;

    QCoro::Task<QList<CloudFetchResult>> fetchRecords(QStringList recordNames) override;
    using CloudDatabase::fetchRecord;
    QCoro::Task<CloudRecord> fetchRecord(QString recordName, CloudFetchBounds bounds) override;
    using CloudDatabase::modifyRecords;
    QCoro::Task<CloudModifyResult> modifyRecords(
        QList<CloudRecord> recordsToSave, QStringList recordNamesToDelete, CloudSavePolicy policy) override;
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
    CloudRequestGates m_gates;
    QMap<Request, QList<CloudError>> m_requestFailures;
    QList<RecordFailure> m_recordFailures;
};

} // namespace vimo::test
