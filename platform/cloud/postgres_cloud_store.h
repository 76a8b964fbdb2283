#pragma once

#include "platform/cloud/cloud_database.h"

namespace vimo::pq {

class Connection;

// The cloud database's tables on one server connection; every call is one blocking job for the
// connection's worker thread. A change of a record of a subscribed type notifies the channel
// kNotificationChannel with the writer's identifier, so that every other listener learns of it and
// the writer can tell its own.
class CloudStore {
public:
    static constexpr char kNotificationChannel[] = "vimo_record_changes";
    // The oldest server whose features the statements use.
    static constexpr int kOldestServerVersion = 130000;

    // Makes or migrates the tables when needed. Throws incompatibleVersion, writing nothing, when
    // the server is too old or the tables were made by a newer version of this application.
    explicit CloudStore(Connection& connection);

    QList<CloudFetchResult> fetchRecords(const QStringList& recordNames);
    CloudRecord fetchRecord(const QString& recordName);
    CloudModifyResult modifyRecords(const QList<CloudRecord>& recordsToSave, const QStringList& recordNamesToDelete,
                                    const QString& writer);

    std::optional<CloudSubscription> subscription(const QString& subscriptionID);
    void saveSubscription(const CloudSubscription& subscription);

    // Sends one payload on the notification channel.
    void announce(const QString& payload);

    // One per database user (role), made on first use.
    QString userRecordName();

    // Numbered steps from an empty database to the current tables; never edit a step, add one.
    static int schemaVersion();

private:
    Connection& m_connection;
};

} // namespace vimo::pq
