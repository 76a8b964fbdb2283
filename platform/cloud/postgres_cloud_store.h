#pragma once

#include "platform/cloud/cloud_database.h"
#include "platform/cloud/postgres_connection.h"

namespace vimo::pq {

// The tables are there but were changed by another role: nothing is read or written until that is
// mended.
class ForeignSchemaError : public CloudError {
public:
    explicit ForeignSchemaError(QString description) : CloudError(CloudErrorCode::internalError, std::move(description))
    {
    }
};

// The connection with the tables named in the schema that holds them: in a statement, "@" stands
// for that schema.
class Tables {
public:
    Tables(Connection& connection, QByteArray schema) : m_connection(&connection), m_prefix(std::move(schema) + '.') { }

    Result execute(const char* sql, const QList<Parameter>& parameters = {}) const
    {
        return m_connection->execute(qualified(sql).constData(), parameters);
    }
    void executeScript(const char* sql) const { m_connection->executeScript(qualified(sql).constData()); }

private:
    QByteArray qualified(const char* sql) const { return QByteArray(sql).replace('@', m_prefix); }

    Connection* m_connection;
    QByteArray m_prefix;
};

// The cloud database's tables on one server connection; every call is one blocking job for the
// connection's worker thread. A change of a record of a subscribed type notifies the channel
// kNotificationChannel with the writer's identifier, so that every other listener learns of it and
// the writer can tell its own.
class CloudStore {
public:
    static constexpr char kNotificationChannel[] = "vimo_record_changes";
    // The oldest server whose features the statements use.
    static constexpr int kOldestServerVersion = 130000;
    // Taken while the tables are made or migrated, so that the role's connections do it one at a
    // time. A lock on the role's own table: another role can neither reach it (the schema is the
    // role's) nor take it (it needs a right on the table), so none can hold up the first start.
    static constexpr char kSchemaLock[] = "LOCK TABLE @vimo_schema IN SHARE ROW EXCLUSIVE MODE";

    // Makes or migrates the tables when needed. Throws incompatibleVersion, writing nothing, when
    // the server is too old or the tables were made by a newer version of this application, and
    // ForeignSchemaError when another role changed them.
    explicit CloudStore(Connection& connection);

    QList<CloudFetchResult> fetchRecords(const QStringList& recordNames, const CloudFetchBounds& bounds = {});
    CloudRecord fetchRecord(const QString& recordName, const CloudFetchBounds& bounds = {});
    CloudModifyResult modifyRecords(const QList<CloudRecord>& recordsToSave, const QStringList& recordNamesToDelete,
        const QString& writer, CloudSavePolicy policy = CloudSavePolicy::changedKeys);

    std::optional<CloudSubscription> subscription(const QString& subscriptionID);
    void saveSubscription(const CloudSubscription& subscription);

    // Sends one payload on the notification channel.
    void announce(const QString& payload);

    // One per database user (role), made on first use.
    QString userRecordName();

    // The server's clock now, in seconds since 2001-01-01 UTC.
    TimePoint serverTime();

    // Numbered steps from an empty database to the current tables; never edit a step, add one.
    static int schemaVersion();

private:
    Connection& m_connection;
    Tables m_tables;
};

} // namespace vimo::pq
