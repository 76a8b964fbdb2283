#include "tests/fakes/fake_cloud_database.h"

#include <QCoroSignal>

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

void FakeCloudDatabase::hold(Request kind)
{
    m_held.insert(kind, true);
    if (!m_gates[kind])
        m_gates[kind] = std::make_unique<FakeCloudGate>();
}

// Each gate opens once per hold: the waiters resume from the event loop, and a second signal
// queued for the same waiter would reach it after it was gone.
void FakeCloudDatabase::release()
{
    for (const Request kind : m_held.keys())
        release(kind);
}

void FakeCloudDatabase::release(Request kind)
{
    if (m_held.remove(kind) > 0)
        Q_EMIT m_gates[kind]->opened();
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
    if (m_held.value(kind)) {
        ++m_waiting;
        co_await qCoro(m_gates[kind].get(), &FakeCloudGate::opened);
        --m_waiting;
    }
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

QCoro::Task<CloudRecord> FakeCloudDatabase::fetchRecord(QString recordName)
{
    co_await begin(Request::fetchRecord);
    if (auto failure = takeRecordFailure(Request::fetchRecord, recordName))
        throw *failure;
    if (auto record = storedRecord(recordName))
        co_return *record;
    throw missing(recordName);
}

QCoro::Task<CloudModifyResult> FakeCloudDatabase::modifyRecords(
    QList<CloudRecord> recordsToSave, QStringList recordNamesToDelete)
{
    modifyCalls.append({recordsToSave, recordNamesToDelete});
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
