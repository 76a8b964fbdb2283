#pragma once

#include "platform/cloud/cloud_database.h"

namespace vimo::sqlite {

class Connection;

// The file holds schema objects that ours does not make.
class ForeignSchemaError : public CloudError {
public:
    explicit ForeignSchemaError(QString description) : CloudError(CloudErrorCode::internalError, std::move(description))
    {
    }
};

// The cloud database's tables on one connection; every call is one blocking job for a worker
// thread. Every change of a record is also written to a change log, together with the writer's
// identifier, so that other writers can find out what changed and whether it was their own.
class CloudStore {
public:
    // Makes the tables when the file is new; throws ForeignSchemaError when the file holds
    // anything else.
    explicit CloudStore(Connection& connection);

    QList<CloudFetchResult> fetchRecords(const QStringList& recordNames, const CloudFetchBounds& bounds = {});
    CloudRecord fetchRecord(const QString& recordName, const CloudFetchBounds& bounds = {});
    CloudModifyResult modifyRecords(const QList<CloudRecord>& recordsToSave, const QStringList& recordNamesToDelete,
        const QString& writer, CloudSavePolicy policy = CloudSavePolicy::changedKeys);

    std::optional<CloudSubscription> subscription(const QString& subscriptionID);
    QList<CloudSubscription> subscriptions();
    void saveSubscription(const CloudSubscription& subscription);

    QString userRecordName();

    // Changes once another connection has committed; cheap enough to poll.
    qint64 dataVersion();
    // The last entry of the change log, for a watcher that starts now.
    qint64 lastChange();

    struct ChangesSince {
        qint64 lastChange = 0;
        // Whether another writer changed a record whose type a subscription watches.
        bool matchesSubscription = false;
    };
    ChangesSince changesSince(qint64 after, const QString& writer);

private:
    Connection& m_connection;
};

} // namespace vimo::sqlite
