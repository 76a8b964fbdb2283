#pragma once

#include "platform/cloud/cloud_database.h"
#include "tests/fakes/cloud_request_gates.h"

#include <memory>

namespace vimo::test {

// Another database's requests, each let through by a gate first: puts one device's work in the
// middle of another's against a real adapter, as FakeCloudDatabase::hold does in memory. A
// request held has not reached the database yet. Counts the requests in flight, so that a test
// knows when every request started so far has ended and its caller has taken the outcome.
class GatedCloudDatabase final : public CloudDatabase {
    Q_OBJECT
public:
    explicit GatedCloudDatabase(std::shared_ptr<CloudDatabase> inner);

    CloudRequestGates& gates() { return m_gates; }
    CloudDatabase& inner() const { return *m_inner; }
    // Requests started and not yet ended, held ones included. A request counts as ended before its
    // caller resumes, so once none is in flight, every caller has reacted to its outcome as far as
    // its next request or other wait.
    int inFlight() const { return m_inFlight; }

    QCoro::Task<QList<CloudFetchResult>> fetchRecords(QStringList recordNames) override;
    QCoro::Task<std::any> fetchRecordsDigested(
        QStringList recordNames, CloudFetchBounds bounds, Digest digest) override;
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
    std::shared_ptr<CloudDatabase> m_inner;
    CloudRequestGates m_gates;
    int m_inFlight = 0;
};

} // namespace vimo::test
