#include "tests/fakes/gated_cloud_database.h"

namespace vimo::test {

GatedCloudDatabase::GatedCloudDatabase(std::shared_ptr<CloudDatabase> inner) : m_inner(std::move(inner))
{
    connect(m_inner.get(), &CloudDatabase::pushReceived, this, &CloudDatabase::pushReceived);
}

QCoro::Task<QList<CloudFetchResult>> GatedCloudDatabase::fetchRecords(QStringList recordNames)
{
    co_await m_gates.pass(CloudRequest::fetchRecords);
    co_return co_await m_inner->fetchRecords(std::move(recordNames));
}

QCoro::Task<std::any> GatedCloudDatabase::fetchRecordsDigested(
    QStringList recordNames, CloudFetchBounds bounds, Digest digest)
{
    co_await m_gates.pass(CloudRequest::fetchRecords);
    co_return co_await m_inner->fetchRecordsDigested(std::move(recordNames), bounds, std::move(digest));
}

QCoro::Task<CloudRecord> GatedCloudDatabase::fetchRecord(QString recordName, CloudFetchBounds bounds)
{
    co_await m_gates.pass(CloudRequest::fetchRecord);
    co_return co_await m_inner->fetchRecord(std::move(recordName), bounds);
}

QCoro::Task<CloudModifyResult> GatedCloudDatabase::modifyRecords(
    QList<CloudRecord> recordsToSave, QStringList recordNamesToDelete, CloudSavePolicy policy)
{
    co_await m_gates.pass(CloudRequest::modifyRecords);
    co_return co_await m_inner->modifyRecords(std::move(recordsToSave), std::move(recordNamesToDelete), policy);
}

QCoro::Task<CloudSubscription> GatedCloudDatabase::fetchSubscription(QString subscriptionID)
{
    co_await m_gates.pass(CloudRequest::fetchSubscription);
    co_return co_await m_inner->fetchSubscription(std::move(subscriptionID));
}

QCoro::Task<CloudSubscription> GatedCloudDatabase::saveSubscription(CloudSubscription subscription)
{
    co_await m_gates.pass(CloudRequest::saveSubscription);
    co_return co_await m_inner->saveSubscription(std::move(subscription));
}

QCoro::Task<CloudAccountStatus> GatedCloudDatabase::accountStatus()
{
    co_await m_gates.pass(CloudRequest::accountStatus);
    co_return co_await m_inner->accountStatus();
}

QCoro::Task<QString> GatedCloudDatabase::userRecordName()
{
    co_await m_gates.pass(CloudRequest::userRecordName);
    co_return co_await m_inner->userRecordName();
}

QCoro::Task<void> GatedCloudDatabase::registerForPushes()
{
    co_await m_gates.pass(CloudRequest::registerForPushes);
    co_await m_inner->registerForPushes();
}

QCoro::Task<std::optional<TimePoint>> GatedCloudDatabase::serverTime()
{
    co_return co_await m_inner->serverTime();
}

} // namespace vimo::test
