#include "tests/fakes/gated_cloud_database.h"

namespace vimo::test {
namespace {

// One request in flight for as long as its coroutine runs.
class InFlight {
public:
    explicit InFlight(int& count) : m_count(count) { ++m_count; }
    ~InFlight() { --m_count; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    int& m_count;
};

} // namespace

GatedCloudDatabase::GatedCloudDatabase(std::shared_ptr<CloudDatabase> inner) : m_inner(std::move(inner))
{
    connect(m_inner.get(), &CloudDatabase::pushReceived, this, &CloudDatabase::pushReceived);
}

QCoro::Task<QList<CloudFetchResult>> GatedCloudDatabase::fetchRecords(QStringList recordNames)
{
    const InFlight request(m_inFlight);
    co_await m_gates.pass(CloudRequest::fetchRecords);
    co_return co_await m_inner->fetchRecords(std::move(recordNames));
}

QCoro::Task<std::any> GatedCloudDatabase::fetchRecordsDigested(
    QStringList recordNames, CloudFetchBounds bounds, Digest digest)
{
    const InFlight request(m_inFlight);
    co_await m_gates.pass(CloudRequest::fetchRecords);
    co_return co_await m_inner->fetchRecordsDigested(std::move(recordNames), bounds, std::move(digest));
}

QCoro::Task<CloudRecord> GatedCloudDatabase::fetchRecord(QString recordName, CloudFetchBounds bounds)
{
    const InFlight request(m_inFlight);
    co_await m_gates.pass(CloudRequest::fetchRecord);
    co_return co_await m_inner->fetchRecord(std::move(recordName), bounds);
}

QCoro::Task<CloudModifyResult> GatedCloudDatabase::modifyRecords(
    QList<CloudRecord> recordsToSave, QStringList recordNamesToDelete, CloudSavePolicy policy)
{
    const InFlight request(m_inFlight);
    co_await m_gates.pass(CloudRequest::modifyRecords);
    co_return co_await m_inner->modifyRecords(std::move(recordsToSave), std::move(recordNamesToDelete), policy);
}

QCoro::Task<CloudSubscription> GatedCloudDatabase::fetchSubscription(QString subscriptionID)
{
    const InFlight request(m_inFlight);
    co_await m_gates.pass(CloudRequest::fetchSubscription);
    co_return co_await m_inner->fetchSubscription(std::move(subscriptionID));
}

QCoro::Task<CloudSubscription> GatedCloudDatabase::saveSubscription(CloudSubscription subscription)
{
    const InFlight request(m_inFlight);
    co_await m_gates.pass(CloudRequest::saveSubscription);
    co_return co_await m_inner->saveSubscription(std::move(subscription));
}

QCoro::Task<CloudAccountStatus> GatedCloudDatabase::accountStatus()
{
    const InFlight request(m_inFlight);
    co_await m_gates.pass(CloudRequest::accountStatus);
    co_return co_await m_inner->accountStatus();
}

QCoro::Task<QString> GatedCloudDatabase::userRecordName()
{
    const InFlight request(m_inFlight);
    co_await m_gates.pass(CloudRequest::userRecordName);
    co_return co_await m_inner->userRecordName();
}

QCoro::Task<void> GatedCloudDatabase::registerForPushes()
{
    const InFlight request(m_inFlight);
    co_await m_gates.pass(CloudRequest::registerForPushes);
    co_await m_inner->registerForPushes();
}

QCoro::Task<std::optional<TimePoint>> GatedCloudDatabase::serverTime()
{
    const InFlight request(m_inFlight);
    co_return co_await m_inner->serverTime();
}

} // namespace vimo::test
