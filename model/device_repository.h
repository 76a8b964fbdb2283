#pragma once

#include "model/cloud_diagnostics.h"
#include "model/device_persistence.h"
#include "model/device_snapshot.h"
#include "platform/cloud/cloud_database.h"
#include "platform/console/console.h"

#include <QCoroTask>
#include <QSet>

#include <memory>
#include <optional>

namespace vimo {

class DeviceIdentity;

// The user's device readings in the cloud database: one DeviceSnapshot record per device, named by
// its id, and one DeviceDirectory record "main" listing those names. Readers fetch exactly the
// listed records, never by type. Every operation keeps the repository alive until it ends, so
// jobs may outlive their owner; make it with create().
class DeviceRepository : public std::enable_shared_from_this<DeviceRepository> {
    struct Passkey { };

public:
    static constexpr char kSnapshotRecordType[] = "DeviceSnapshot";
    static constexpr char kDirectoryRecordType[] = "DeviceDirectory";
    static constexpr char kDirectoryRecordName[] = "main";
    static constexpr char kDirectoryField[] = "deviceRecordNames";
    static constexpr char kSubscriptionID[] = "vimo-device-changes";

    // The longest text a fetched reading may carry, its record name included: far above any
    // device's name or version, and small enough that the local stores of many devices stay well
    // within what their files may hold. A record with a longer text is refused.
    static constexpr qsizetype kMaxTextLength = 1024;
    // The most a reading's number or date takes as stored: written in full, one is under thirty
    // bytes. Fields of the kinds a reading never uses (bytes, lists) are not read at all.
    static constexpr qsizetype kMaxNumberBytes = 64;
    // The directory's list as stored: tens of thousands of names, far beyond any user's devices.
    // A longer one is not read, and nothing is written over it.
    static constexpr qsizetype kMaxDirectoryBytes = 4 * 1024 * 1024;
    // Tries of one edit of the directory while other writers change it in between: each change
    // that makes one fail is another writer's edit that went through.
    static constexpr int kDirectoryEditAttempts = 8;

    // What a fetch reads of a reading's record, and of the directory.
    static CloudFetchBounds snapshotBounds();
    static CloudFetchBounds directoryBounds();

    // Names that older versions listed; removed from the directory, never fetched.
    static const QStringList& legacyRecordNames();

    // The persistence is only held for the device store; the identity must outlive the repository.
    static std::shared_ptr<DeviceRepository> create(DevicePersistence persistence,
        std::shared_ptr<CloudDatabase> database, DeviceIdentity& identity, QString containerIdentifier);
    DeviceRepository(Passkey, DevicePersistence persistence, std::shared_ptr<CloudDatabase> database,
        DeviceIdentity& identity, QString containerIdentifier);

    DevicePersistence& persistence() { return m_persistence; }
    CloudDatabase& database() const { return *m_database; }
    const QString& containerIdentifier() const { return m_containerIdentifier; }

    // Lists the reading in the directory, saves its record, then makes sure the directory still
    // lists it. Throws the CloudError.
    [[nodiscard]] QCoro::Task<void> upload(DeviceSnapshot snapshot);
    // Every listed reading, newest first; cleans legacy and missing names from the directory. A
    // directory that does not list this computer while its record exists lists it again.
    [[nodiscard]] QCoro::Task<DeviceList> fetchAll();
    // Deletes the devices' records in one request, then takes the names whose record is gone out of
    // the directory in one save. Throws the CloudError of the request, of the directory, or else of
    // the first record that could not be deleted (a record that was already gone is no failure).
    [[nodiscard]] QCoro::Task<void> deleteRecords(QStringList recordNames);
    // Creates the push subscription when the database has none of that identifier. Never throws.
    [[nodiscard]] QCoro::Task<void> ensureSubscription();
    // Asks the database afresh. Never throws: every failure ends up in the fields.
    [[nodiscard]] QCoro::Task<CloudDiagnostics> diagnostics();

    // The record of a reading, with only the optional fields that the reading has.
    static CloudRecord record(const DeviceSnapshot& snapshot);
    // The reading of a record, or none when a required field is missing or of another kind, or
    // when a text is longer than kMaxTextLength.
    static std::optional<DeviceSnapshot> snapshot(const CloudRecord& record);
    // The key of the first text that a reading would carry and that is longer than kMaxTextLength
    // ("recordName" for the record's name), or none.
    static std::optional<QString> overlongText(const CloudRecord& record);
    // The strings of the directory's list in order; other values are skipped.
    static QStringList deviceRecordNames(const CloudRecord& directory);
    static CloudSubscription subscription();

private:
    [[nodiscard]] QCoro::Task<void> save(CloudRecord record);
    // The directory within its bound, or none when there is none. Throws when its list is longer
    // than the bound.
    [[nodiscard]] QCoro::Task<std::optional<CloudRecord>> fetchDirectory();
    [[nodiscard]] QCoro::Task<QStringList> directoryRecordNames();
    // Every edit of the directory reads it, changes its list and saves it only while it is still as
    // read; when another writer changed it meanwhile, it is read and changed again. So no edit
    // overwrites one it did not read. False when the directory had changed.
    [[nodiscard]] QCoro::Task<bool> saveDirectoryIfUnchanged(CloudRecord directory);
    // Throws a damaged failure, and changes nothing, when the stored list cannot be read.
    [[nodiscard]] QCoro::Task<void> addToDirectory(QStringList recordNames);
    // The add of an upload: its failure is said and thrown as the upload's.
    [[nodiscard]] QCoro::Task<void> listForUpload(QString recordName);
    // A device that saves its record meanwhile must stay listed: whileRecordAbsent removes only the
    // names whose record is missing just before the directory is written, and lists again those
    // whose record turns up just after.
    enum class Removal { always, whileRecordAbsent };
    [[nodiscard]] QCoro::Task<void> removeFromDirectory(QStringList recordNames, Removal removal);
    // Edits whose failure is of no consequence to the caller.
    [[nodiscard]] QCoro::Task<void> tryRemoveFromDirectory(QStringList recordNames, Removal removal);
    [[nodiscard]] QCoro::Task<void> tryAddToDirectory(QStringList recordNames);
    // Of the names, those whose record the database holds, or whose absence it could not confirm.
    [[nodiscard]] QCoro::Task<QSet<QString>> namesNotMissing(QStringList recordNames);

    DevicePersistence m_persistence;
    std::shared_ptr<CloudDatabase> m_database;
    DeviceIdentity& m_identity;
    QString m_containerIdentifier;
    // An upload that fails at every heartbeat is said once, until one succeeds.
    console::RecurringWarnings m_uploadWarnings{"sync"};
};

} // namespace vimo
