#pragma once

#include "platform/clock/clock.h"
#include "platform/cloud/cloud_record.h"
#include "platform/core/enum_strings.h"
#include "platform/core/error.h"

#include <QFlags>
#include <QHash>
#include <QObject>

#include <QCoroTask>

#include <algorithm>
#include <any>
#include <functional>
#include <limits>

namespace vimo {

// Callers examine only unknownItem and serverRecordChanged; the other codes say what went wrong
// for logs and tests.
enum class CloudErrorCode {
    internalError,
    networkFailure,
    serviceUnavailable,
    unknownItem, // the record or subscription does not exist
    invalidArguments,
    notAuthenticated,    // the server refused the login
    incompatibleVersion, // the server or the stored data is of a version this build cannot use
    serverRecordChanged, // a conditional save found the record changed since it was read
};

// What a person is told of a failure (a sentence each, chosen by the model); the description keeps
// the details for the console. unspecified: the description itself is fit to be shown.
// refused: the server does not let this account make the change.
enum class CloudFailure { unspecified, failed, readOnly, damaged, busy, notFound, unreachable, refused };

class CloudError : public Error {
public:
    CloudError(CloudErrorCode code, QString description, CloudFailure failure = CloudFailure::unspecified)
        : Error(std::move(description)), m_code(code), m_failure(failure)
    {
    }

    CloudErrorCode code() const noexcept { return m_code; }
    CloudFailure failure() const noexcept { return m_failure; }

private:
    CloudErrorCode m_code;
    CloudFailure m_failure;
};

enum class CloudAccountStatus { couldNotDetermine, available, restricted, noAccount, temporarilyUnavailable };

template <> struct EnumStrings<CloudAccountStatus> {
    static constexpr std::array table{
        std::pair{CloudAccountStatus::couldNotDetermine, std::string_view{"couldNotDetermine"}},
        std::pair{CloudAccountStatus::available, std::string_view{"available"}},
        std::pair{CloudAccountStatus::restricted, std::string_view{"restricted"}},
        std::pair{CloudAccountStatus::noAccount, std::string_view{"noAccount"}},
        std::pair{CloudAccountStatus::temporarilyUnavailable, std::string_view{"temporarilyUnavailable"}},
    };
};

// A query subscription that matches every record of one type and sends silent pushes (no alert,
// badge or sound) to the user's other devices.
struct CloudSubscription {
    enum class Firing { onCreation = 1, onUpdate = 2, onDeletion = 4 };
    Q_DECLARE_FLAGS(FiresOn, Firing)

    QString subscriptionID;
    QString recordType;
    FiresOn firesOn = {Firing::onCreation, Firing::onUpdate, Firing::onDeletion};

    bool operator==(const CloudSubscription&) const = default;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(CloudSubscription::FiresOn)

struct CloudFetchResult {
    QString recordName;
    std::variant<CloudRecord, CloudError> outcome;
};

// How a save meets what other writers stored since the record was read.
enum class CloudSavePolicy {
    // The changed keys overwrite the stored values, whatever they are now.
    changedKeys,
    // A record read from the database is saved only while each of its changed keys still holds
    // what the record was read with; one made new, only while no record of its name exists.
    // Otherwise nothing of it is saved and its result is serverRecordChanged. The comparison is
    // made inside the write, so no change that the caller did not read is overwritten.
    ifUnchangedSinceRead,
};

// One entry per record to save and per name to delete; an empty optional is success.
struct CloudModifyResult {
    QHash<QString, std::optional<CloudError>> saveResults;
    QHash<QString, std::optional<CloudError>> deleteResults;
};

// The failure of one record in saveResults or deleteResults; a record without a result failed too,
// rather than pass for success.
inline std::optional<CloudError> recordFailure(
    const QHash<QString, std::optional<CloudError>>& results, const QString& recordName)
{
    const auto found = results.constFind(recordName);
    if (found == results.cend())
        return CloudError(
            CloudErrorCode::internalError, QStringLiteral("The cloud database gave no result for %1").arg(recordName));
    return *found;
}

// The private database of the application's cloud container (one zone). Every operation is
// awaited on the main thread and throws CloudError when the request as a whole fails; per-record
// failures come back in the results. Subscriptions and records are shared by all of the user's
// devices; a change that one device makes reaches every other device that registered for pushes
// as a silent push, never the device that made it.
class CloudDatabase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // One result per distinct name, in no fixed order; a missing record is unknownItem.
    [[nodiscard]] virtual QCoro::Task<QList<CloudFetchResult>> fetchRecords(QStringList recordNames) = 0;
    // fetchRecords within the bounds, with the results read by digest where they were fetched (an
    // adapter's worker thread; here, after the wait) so that reading many records never costs the
    // main thread. digest must be safe to run on any thread.
    using Digest = std::function<std::any(const QList<CloudFetchResult>& results)>;
    [[nodiscard]] virtual QCoro::Task<std::any> fetchRecordsDigested(
        QStringList recordNames, CloudFetchBounds bounds, Digest digest)
    {
        QList<CloudFetchResult> results = co_await fetchRecords(std::move(recordNames));
        for (CloudFetchResult& result : results) {
            if (auto* record = std::get_if<CloudRecord>(&result.outcome))
                record->leaveOut(bounds);
        }
        co_return digest(results);
    }
    // Throws unknownItem when the record does not exist.
    [[nodiscard]] QCoro::Task<CloudRecord> fetchRecord(QString recordName)
    {
        return fetchRecord(std::move(recordName), CloudFetchBounds{});
    }
    // Within the bounds: what it leaves out is never read.
    [[nodiscard]] virtual QCoro::Task<CloudRecord> fetchRecord(QString recordName, CloudFetchBounds bounds) = 0;
    // Saves send only each record's changed keys; a record that does not exist is created. Not
    // atomic: each record succeeds or fails on its own. Deleting a record that does not exist is
    // unknownItem.
    [[nodiscard]] QCoro::Task<CloudModifyResult> modifyRecords(
        QList<CloudRecord> recordsToSave, QStringList recordNamesToDelete)
    {
        return modifyRecords(std::move(recordsToSave), std::move(recordNamesToDelete), CloudSavePolicy::changedKeys);
    }
    [[nodiscard]] virtual QCoro::Task<CloudModifyResult> modifyRecords(
        QList<CloudRecord> recordsToSave, QStringList recordNamesToDelete, CloudSavePolicy policy)
        = 0;

    // Throws unknownItem when there is no subscription of that identifier.
    [[nodiscard]] virtual QCoro::Task<CloudSubscription> fetchSubscription(QString subscriptionID) = 0;
    [[nodiscard]] virtual QCoro::Task<CloudSubscription> saveSubscription(CloudSubscription subscription) = 0;

    [[nodiscard]] virtual QCoro::Task<CloudAccountStatus> accountStatus() = 0;
    // The record name of the current user, stable for the account.
    [[nodiscard]] virtual QCoro::Task<QString> userRecordName() = 0;

    // Starts the delivery of pushReceived(); throws when pushes cannot be delivered.
    [[nodiscard]] virtual QCoro::Task<void> registerForPushes() = 0;

    // The time on the database server's own clock, a reference beyond this computer's clock, which
    // may be wrong; none where the database has no clock of its own (a file).
    [[nodiscard]] virtual QCoro::Task<std::optional<TimePoint>> serverTime() { co_return std::nullopt; }

Q_SIGNALS:
    void pushReceived();
};

} // namespace vimo
