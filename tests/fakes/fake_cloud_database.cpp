#include "tests/fakes/fake_cloud_database.h"

#include <algorithm>

namespace vimo::test {
namespace {

CloudError missing(const QString& what)
{
    return CloudError(CloudErrorCode::unknownItem, QStringLiteral("Not found: %1").arg(what));
}

CloudError invalid(const QString& why)
{
    return CloudError(CloudErrorCode::invalidArguments, why);
}

} // namespace

FakeCloudDatabase::FakeCloudDatabase(std::shared_ptr<FakeCloudStorage> storage) : m_storage(std::move(storage))
{
}

FakeCloudDatabase::~FakeCloudDatabase()
{
    m_storage->registeredDevices.removeAll(this);
}

void FakeCloudDatabase::failRequests(Request kind, const CloudError& error, int count)
{
    for (int i = 0; i < count; ++i)
        m_requestFailures[kind].append(error);
}

void FakeCloudDatabase::failRecord(Request kind, const QString& recordName, const CloudError& error, int count)
{
    m_recordFailures.append({kind, recordName, error, count});
}

void FakeCloudDatabase::putRecord(const CloudRecord& record)
{
    m_storage->records.insert(record.recordName(),
        CloudRecord(record.recordType(), record.recordName(), record.fields(), record.unreadableKeys()));
}

std::optional<CloudRecord> FakeCloudDatabase::storedRecord(const QString& recordName) const
{
    const auto found = m_storage->records.constFind(recordName);
    if (found == m_storage->records.cend())
        return std::nullopt;
    return *found;
}

QCoro::Task<void> FakeCloudDatabase::begin(Request kind)
{
    ++m_counts[kind];
    co_await m_gates.pass(kind);
    if (auto queued = m_requestFailures.find(kind); queued != m_requestFailures.end() && !queued->isEmpty())
        throw queued->takeFirst();
}

std::optional<CloudError> FakeCloudDatabase::takeRecordFailure(Request kind, const QString& recordName)
{
    for (auto it = m_recordFailures.begin(); it != m_recordFailures.end(); ++it) {
        if (it->kind != kind || it->recordName != recordName)
            continue;
        CloudError error = it->error;
        if (--it->remaining <= 0)
            m_recordFailures.erase(it);
        return error;
    }
    return std::nullopt;
}

QList<FakeCloudDatabase*> FakeCloudDatabase::devicesToPush(
    const QString& recordType, CloudSubscription::Firing firing) const
{
    const bool watched = std::any_of(m_storage->subscriptions.cbegin(), m_storage->subscriptions.cend(),
        [&](const CloudSubscription& s) { return s.recordType == recordType && s.firesOn.testFlag(firing); });
    QList<FakeCloudDatabase*> devices;
    if (watched) {
        for (FakeCloudDatabase* device : m_storage->registeredDevices) {
            if (device != this)
                devices.append(device);
        }
    }
    return devices;
}

QCoro::Task<QList<CloudFetchResult>> FakeCloudDatabase::fetchRecords(QStringList recordNames)
{
    co_await begin(Request::fetchRecords);
    QList<CloudFetchResult> results;
    QSet<QString> seen;
    for (const QString& name : recordNames) {
        if (seen.contains(name))
            continue;
        seen.insert(name);
        if (auto failure = takeRecordFailure(Request::fetchRecords, name))
            results.append({name, *failure});
        else if (auto record = storedRecord(name))
            results.append({name, *record});
        else
            results.append({name, missing(name)});
    }
    co_return results;
}

QCoro::Task<CloudRecord> FakeCloudDatabase::fetchRecord(QString recordName, CloudFetchBounds bounds)
{
    co_await begin(Request::fetchRecord);
    if (auto failure = takeRecordFailure(Request::fetchRecord, recordName))
        throw *failure;
    std::optional<CloudRecord> record = storedRecord(recordName);
    if (!record)
        throw missing(recordName);
    record->leaveOut(bounds);
    co_return *record;
}

namespace {

// Whether a conditional save finds the stored record as the caller read it.
bool isUnchangedSinceRead(const CloudRecord& record, const std::optional<CloudRecord>& stored)
{
    if (!record.isStored() || !stored)
        return !record.isStored() && !stored;
    const QSet<QString>& keys = record.changedKeys();
    return std::all_of(keys.cbegin(), keys.cend(), [&](const QString& key) {
        if (stored->isUnreadable(key))
            return false;
        const CloudValue* value = stored->value(key);
        return record.isAsRead(key, value ? std::optional(*value) : std::nullopt);
    });
}

} // namespace

QCoro::Task<CloudModifyResult> FakeCloudDatabase::modifyRecords(
    QList<CloudRecord> recordsToSave, QStringList recordNamesToDelete, CloudSavePolicy policy)
{
    modifyCalls.append({recordsToSave, recordNamesToDelete, policy});
    co_await begin(Request::modifyRecords);
    CloudModifyResult result;
    QSet<FakeCloudDatabase*> toPush;
    const auto push = [&](const QString& type, CloudSubscription::Firing firing) {
        for (FakeCloudDatabase* device : devicesToPush(type, firing))
            toPush.insert(device);
    };

    for (const CloudRecord& record : recordsToSave) {
        const QString& name = record.recordName();
        if (auto failure = takeRecordFailure(Request::modifyRecords, name)) {
            result.saveResults.insert(name, *failure);
            continue;
        }
        if (name.isEmpty() || record.recordType().isEmpty()) {
            result.saveResults.insert(name, invalid(QStringLiteral("A record needs a type and a name")));
            continue;
        }
        const std::optional<CloudRecord> existing = storedRecord(name);
        if (existing && existing->recordType() != record.recordType()) {
            result.saveResults.insert(name, invalid(QStringLiteral("Record %1 exists with another type").arg(name)));
            continue;
        }
        if (policy == CloudSavePolicy::ifUnchangedSinceRead && !isUnchangedSinceRead(record, existing)) {
            result.saveResults.insert(name,
                CloudError(CloudErrorCode::serverRecordChanged, QStringLiteral("Changed meanwhile: %1").arg(name)));
            continue;
        }
        QMap<QString, CloudValue> fields = existing ? existing->fields() : QMap<QString, CloudValue>{};
        QSet<QString> unreadable = existing ? existing->unreadableKeys() : QSet<QString>{};
        for (const QString& key : record.changedKeys()) {
            fields.insert(key, record.fields().value(key));
            unreadable.remove(key);
        }
        m_storage->records.insert(
            name, CloudRecord(record.recordType(), name, std::move(fields), std::move(unreadable)));
        result.saveResults.insert(name, std::nullopt);
        push(record.recordType(),
            existing ? CloudSubscription::Firing::onUpdate : CloudSubscription::Firing::onCreation);
    }

    for (const QString& name : recordNamesToDelete) {
        if (auto failure = takeRecordFailure(Request::modifyRecords, name)) {
            result.deleteResults.insert(name, *failure);
            continue;
        }
        const std::optional<CloudRecord> existing = storedRecord(name);
        if (!existing) {
            result.deleteResults.insert(name, missing(name));
            continue;
        }
        m_storage->records.remove(name);
        result.deleteResults.insert(name, std::nullopt);
        push(existing->recordType(), CloudSubscription::Firing::onDeletion);
    }

    for (FakeCloudDatabase* device : toPush)
        Q_EMIT device->pushReceived();
    co_return result;
}

QCoro::Task<CloudSubscription> FakeCloudDatabase::fetchSubscription(QString subscriptionID)
{
    co_await begin(Request::fetchSubscription);
    const auto found = m_storage->subscriptions.constFind(subscriptionID);
    if (found == m_storage->subscriptions.cend())
        throw missing(subscriptionID);
    co_return *found;
}

QCoro::Task<CloudSubscription> FakeCloudDatabase::saveSubscription(CloudSubscription subscription)
{
    co_await begin(Request::saveSubscription);
    if (subscription.subscriptionID.isEmpty() || subscription.recordType.isEmpty())
        throw invalid(QStringLiteral("A subscription needs an identifier and a record type"));
    m_storage->subscriptions.insert(subscription.subscriptionID, subscription);
    co_return subscription;
}

QCoro::Task<CloudAccountStatus> FakeCloudDatabase::accountStatus()
{
    co_await begin(Request::accountStatus);
    co_return status;
}

QCoro::Task<QString> FakeCloudDatabase::userRecordName()
{
    co_await begin(Request::userRecordName);
    // A copy: co_return of a non-const lvalue moves from it.
    co_return QString(m_storage->userRecordName);
}

QCoro::Task<void> FakeCloudDatabase::registerForPushes()
{
    co_await begin(Request::registerForPushes);
    if (!m_storage->registeredDevices.contains(this))
        m_storage->registeredDevices.append(this);
}

QCoro::Task<std::optional<TimePoint>> FakeCloudDatabase::serverTime()
{
    co_return m_storage->serverTime;
}

} // namespace vimo::test
