#include "model/device_repository.h"

#include "model/cloud_error_text.h"
#include "model/device_identity.h"
#include "model/device_snapshot_fields.h"
#include "platform/console/console.h"
#include "platform/text/plain_text.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace vimo {
namespace {

using namespace snapshot_fields;

QString directoryRecordName()
{
    return QString::fromLatin1(DeviceRepository::kDirectoryRecordName);
}

qint64 clampedLevel(qint64 level)
{
    return level < 0 ? -1 : std::min<qint64>(level, 100);
}

// Any number; a fraction is cut toward zero. NaN has no level to give.
std::optional<qint64> readLevel(const CloudValue* value)
{
    if (!value)
        return std::nullopt;
    if (const auto* integer = std::get_if<qint64>(value))
        return clampedLevel(*integer);
    if (const auto* real = std::get_if<double>(value)) {
        if (std::isnan(*real))
            return std::nullopt;
        const double truncated = std::trunc(*real);
        if (truncated < 0)
            return -1;
        return truncated > 100 ? 100 : qint64(truncated);
    }
    return std::nullopt;
}

// The text of a field that holds a case name; one too long to be read names no case either.
std::optional<QString> caseName(const CloudRecord& record, const QString& key)
{
    if (const auto* text = record.valueAs<QString>(key))
        return *text;
    if (record.overlongKeys().contains(key))
        return QString();
    return std::nullopt;
}

// GCC 12 rejects a braced list inside a coroutine ("array used as initializer"); lists are made here.
template <typename T> QList<T> listOf(T element)
{
    return QList<T>{std::move(element)};
}

QString directoryField()
{
    return QString::fromLatin1(DeviceRepository::kDirectoryField);
}

// The directory's list as stored, other values than names included; none when the field holds
// something else or could not be read. Reading that as empty is right for a reader, but writing
// the emptiness back would drop the name of every other device.
std::optional<CloudList> storedDirectoryList(const CloudRecord& directory)
{
    const QString field = directoryField();
    if (directory.isUnreadable(field) || directory.overlongKeys().contains(field))
        return std::nullopt;
    const CloudValue* value = directory.value(field);
    if (!value)
        return CloudList{};
    if (const auto* list = std::get_if<CloudList>(value))
        return *list;
    return std::nullopt;
}

CloudError directoryTooLarge()
{
    return CloudError(CloudErrorCode::internalError,
        QStringLiteral("The device directory is larger than %1 MiB; it is not read, and left as it is")
            .arg(DeviceRepository::kMaxDirectoryBytes / (1024 * 1024)),
        CloudFailure::damaged);
}

CloudError directoryUnreadable()
{
    return CloudError(CloudErrorCode::internalError,
        QStringLiteral("The list of the device directory cannot be read; it is left as it is"), CloudFailure::damaged);
}

CloudError directoryKeptChanging()
{
    return CloudError(CloudErrorCode::serviceUnavailable,
        QStringLiteral("The device directory kept changing while it was edited"), CloudFailure::busy);
}

[[noreturn]] void failUpload(console::RecurringWarnings& warnings, const CloudError& error)
{
    warnings.say(QStringLiteral("CloudKit upload failed: "), error);
    throw error;
}

} // namespace

const QStringList& DeviceRepository::legacyRecordNames()
{
    static const QStringList names{
        QStringLiteral("macbook-main"), QStringLiteral("watch-main"), QStringLiteral("placeholder")};
    return names;
}

std::shared_ptr<DeviceRepository> DeviceRepository::create(DevicePersistence persistence,
    std::shared_ptr<CloudDatabase> database, DeviceIdentity& identity, QString containerIdentifier)
{
    return std::make_shared<DeviceRepository>(
        Passkey{}, std::move(persistence), std::move(database), identity, std::move(containerIdentifier));
}

DeviceRepository::DeviceRepository(Passkey, DevicePersistence persistence, std::shared_ptr<CloudDatabase> database,
    DeviceIdentity& identity, QString containerIdentifier)
    : m_persistence(std::move(persistence)),
      m_database(std::move(database)),
      m_identity(identity),
      m_containerIdentifier(std::move(containerIdentifier))
{
}

CloudFetchBounds DeviceRepository::snapshotBounds()
{
    return {kMaxTextLength, kMaxNumberBytes,
        CloudValueKind::text | CloudValueKind::integer | CloudValueKind::real | CloudValueKind::date};
}

CloudFetchBounds DeviceRepository::directoryBounds()
{
    return {0, kMaxDirectoryBytes, CloudValueKind::list};
}

CloudRecord DeviceRepository::record(const DeviceSnapshot& snapshot)
{
    CloudRecord record(QString::fromLatin1(kSnapshotRecordType), snapshot.id);
    record.setValue(kName, snapshot.name);
    record.setValue(kType, toString(snapshot.type));
    record.setValue(kBatteryLevel, snapshot.batteryLevel);
    record.setValue(kBatteryState, toString(snapshot.batteryState));
    record.setValue(kUpdatedAt, CloudDate{snapshot.updatedAt});
    for (const auto& [key, member] : kOptionalTexts) {
        if (const auto& text = snapshot.*member)
            record.setValue(key, *text);
    }
    return record;
}

std::optional<QString> DeviceRepository::overlongText(const CloudRecord& record)
{
    if (codePointCount(record.recordName()) > kMaxTextLength)
        return QStringLiteral("recordName");
    const auto overlong = [&](const QString& key) {
        if (record.overlongKeys().contains(key))
            return true;
        const auto* text = record.valueAs<QString>(key);
        return text && codePointCount(*text) > kMaxTextLength;
    };
    if (overlong(kName))
        return kName;
    for (const auto& optional : kOptionalTexts) {
        if (overlong(optional.key))
            return optional.key;
    }
    return std::nullopt;
}

std::optional<DeviceSnapshot> DeviceRepository::snapshot(const CloudRecord& record)
{
    if (overlongText(record))
        return std::nullopt;
    const auto* name = record.valueAs<QString>(kName);
    const std::optional<QString> type = caseName(record, kType);
    const std::optional<qint64> level = readLevel(record.value(kBatteryLevel));
    const std::optional<QString> state = caseName(record, kBatteryState);
    const auto* updatedAt = record.valueAs<CloudDate>(kUpdatedAt);
    // A time that is not finite could never be saved again: like a NaN level, it is no reading.
    if (!name || !type || !level || !state || !updatedAt || !std::isfinite(updatedAt->time))
        return std::nullopt;

    DeviceSnapshot snapshot;
    snapshot.id = record.recordName();
    snapshot.name = *name;
    snapshot.type = enumFromString<DeviceType>(*type).value_or(DeviceType::unknown);
    snapshot.batteryLevel = *level;
    snapshot.batteryState = enumFromString<DeviceBatteryState>(*state).value_or(DeviceBatteryState::unknown);
    snapshot.updatedAt = updatedAt->time;
    for (const auto& [key, member] : kOptionalTexts) {
        if (const auto* text = record.valueAs<QString>(key))
            snapshot.*member = *text;
    }
    return snapshot;
}

QStringList DeviceRepository::deviceRecordNames(const CloudRecord& directory)
{
    QStringList names;
    if (const auto* list = directory.valueAs<CloudList>(QString::fromLatin1(kDirectoryField))) {
        for (const CloudScalar& element : *list) {
            if (const auto* name = std::get_if<QString>(&element))
                names.append(*name);
        }
    }
    return names;
}

CloudSubscription DeviceRepository::subscription()
{
    CloudSubscription subscription;
    subscription.subscriptionID = QString::fromLatin1(kSubscriptionID);
    subscription.recordType = QString::fromLatin1(kSnapshotRecordType);
    subscription.firesOn = {CloudSubscription::Firing::onCreation, CloudSubscription::Firing::onUpdate,
        CloudSubscription::Firing::onDeletion};
    return subscription;
}

QCoro::Task<void> DeviceRepository::save(CloudRecord record)
{
    const auto self = shared_from_this();
    const QString name = record.recordName();
    const CloudModifyResult result = co_await m_database->modifyRecords(listOf(std::move(record)), QStringList());
    if (auto failure = recordFailure(result.saveResults, name))
        throw *failure;
}

QCoro::Task<void> DeviceRepository::upload(DeviceSnapshot snapshot)
{
    const auto self = shared_from_this();
    std::optional<CloudError> failure;
    // The name goes into the directory first: a fetch that a push of the new record starts must
    // find it listed.
    co_await listForUpload(snapshot.id);

    try {
        co_await save(record(snapshot));
    } catch (const CloudError& error) {
        failure = error;
    }

    if (failure) {
        if (!snapshot.detail && !snapshot.seenOn)
            failUpload(m_uploadWarnings, *failure);
        m_uploadWarnings.say(QStringLiteral("Retrying upload without optional fields: "), *failure);
        // Absent fields are not sent, so the stored detail and seenOn stay as they were.
        DeviceSnapshot trimmed = snapshot;
        trimmed.detail.reset();
        trimmed.seenOn.reset();
        failure.reset();
        try {
            co_await save(record(trimmed));
        } catch (const CloudError& error) {
            failure = error;
        }
        if (failure)
            failUpload(m_uploadWarnings, *failure);
    }

    // Another device's fetch may have pruned the name while the record did not exist yet: listed
    // again now, the record is not left unlisted until its next upload.
    co_await listForUpload(snapshot.id);
    m_uploadWarnings.over();
}

QCoro::Task<void> DeviceRepository::listForUpload(QString recordName)
{
    const auto self = shared_from_this();
    std::optional<CloudError> failure;
    try {
        co_await addToDirectory(listOf(std::move(recordName)));
    } catch (const CloudError& error) {
        failure = error;
    }
    if (failure)
        failUpload(m_uploadWarnings, *failure);
}

namespace {

struct FetchedDevices {
    DeviceList snapshots; // newest first
    QStringList missing;
    QSet<QString> stored; // the names whose record exists, readable or not
};

// Whatever another device wrote, a reading kept here must fit the local stores: the record is
// skipped, and its name stays listed.
void sayRefused(const CloudRecord& record, const QString& key)
{
    constexpr qsizetype kShownLength = 40;
    const QString& name = record.recordName();
    const QString shown = name.size() > kShownLength ? name.left(kShownLength) + QChar(0x2026) : name;
    console::warning("sync",
        QStringLiteral("Skipped the cloud record %1: its \"%2\" is longer than %3 characters")
            .arg(shown, key)
            .arg(DeviceRepository::kMaxTextLength));
}

// Runs where the records were fetched: a hundred of them take the main thread a frame to read.
FetchedDevices decodeFetched(const QList<CloudFetchResult>& results)
{
    FetchedDevices fetched;
    for (const CloudFetchResult& result : results) {
        if (const auto* record = std::get_if<CloudRecord>(&result.outcome)) {
            fetched.stored.insert(result.recordName);
            if (auto snapshot = DeviceRepository::snapshot(*record))
                fetched.snapshots.append(std::move(*snapshot));
            else if (const auto overlong = DeviceRepository::overlongText(*record))
                sayRefused(*record, *overlong);
        } else if (std::get<CloudError>(result.outcome).code() == CloudErrorCode::unknownItem) {
            fetched.missing.append(result.recordName);
        }
    }
    std::stable_sort(fetched.snapshots.begin(), fetched.snapshots.end(),
        [](const DeviceSnapshot& a, const DeviceSnapshot& b) { return a.updatedAt > b.updatedAt; });
    return fetched;
}

} // namespace

QCoro::Task<DeviceList> DeviceRepository::fetchAll()
{
    const auto self = shared_from_this();
    const QStringList listed = co_await directoryRecordNames();

    QStringList legacy;
    QStringList toFetch;
    QSet<QString> seen;
    for (const QString& name : listed) {
        if (legacyRecordNames().contains(name)) {
            legacy.append(name);
        } else if (!seen.contains(name)) {
            seen.insert(name);
            toFetch.append(name);
        }
    }
    co_await tryRemoveFromDirectory(legacy, Removal::always);
    // Another writer's stale copy of the directory may have left this computer out, so that no
    // other computer sees it: its record is looked for too, and listed again when it is there.
    QString unlisted;
    if (m_identity.state() == DeviceIdentity::State::saved && !seen.contains(*m_identity.id())
        && !legacyRecordNames().contains(*m_identity.id())) {
        unlisted = *m_identity.id();
        toFetch.append(unlisted);
    }
    if (toFetch.isEmpty())
        co_return DeviceList{};

    const CloudDatabase::Digest digest
        = [](const QList<CloudFetchResult>& results) -> std::any { return decodeFetched(results); };
    const std::any digested = co_await m_database->fetchRecordsDigested(toFetch, snapshotBounds(), digest);
    auto fetched = std::any_cast<FetchedDevices>(digested);
    if (!unlisted.isEmpty()) {
        fetched.missing.removeAll(unlisted);
        if (fetched.stored.contains(unlisted))
            co_await tryAddToDirectory(listOf(unlisted));
    }
    co_await tryRemoveFromDirectory(fetched.missing, Removal::whileRecordAbsent);
    co_return fetched.snapshots;
}

QCoro::Task<void> DeviceRepository::deleteRecords(QStringList recordNames)
{
    const auto self = shared_from_this();
    if (recordNames.isEmpty())
        co_return;
    const CloudModifyResult result = co_await m_database->modifyRecords(QList<CloudRecord>(), recordNames);
    std::optional<CloudError> firstFailure;
    QStringList gone;
    for (const QString& name : std::as_const(recordNames)) {
        // A record that is already gone is what was asked for.
        if (auto failure = recordFailure(result.deleteResults, name);
            failure && failure->code() != CloudErrorCode::unknownItem) {
            if (!firstFailure)
                firstFailure = std::move(failure);
        } else {
            gone.append(name);
        }
    }
    co_await removeFromDirectory(gone, Removal::whileRecordAbsent);
    if (firstFailure)
        throw *firstFailure;
}

QCoro::Task<void> DeviceRepository::ensureSubscription()
{
    const auto self = shared_from_this();
    bool exists = false;
    try {
        co_await m_database->fetchSubscription(QString::fromLatin1(kSubscriptionID));
        exists = true;
    } catch (const Error&) {
        // Whatever the reason, try to make it.
    }
    if (exists)
        co_return;
    try {
        co_await m_database->saveSubscription(subscription());
    } catch (const Error& error) {
        console::warning("sync", QStringLiteral("CloudKit push subscription failed: "), error);
    }
}

QCoro::Task<CloudDiagnostics> DeviceRepository::diagnostics()
{
    const auto self = shared_from_this();
    CloudDiagnostics diagnostics = CloudDiagnostics::placeholder(m_containerIdentifier, m_identity.id());
    std::optional<QString> firstError;
    const auto note = [&](const Error& error) {
        if (!firstError)
            firstError = cloudErrorText(error);
    };

    try {
        const CloudAccountStatus status = co_await m_database->accountStatus();
        diagnostics.accountStatus = toString(status);
        if (status == CloudAccountStatus::available) {
            try {
                diagnostics.userRecordName = co_await m_database->userRecordName();
            } catch (const Error& error) {
                note(error);
            }
        }
    } catch (const Error& error) {
        note(error);
    }
    try {
        diagnostics.lastDirectoryCount = (co_await directoryRecordNames()).size();
    } catch (const Error& error) {
        note(error);
    }
    try {
        diagnostics.lastFetchRecordCount = (co_await fetchAll()).size();
    } catch (const Error& error) {
        note(error);
    }
    if (firstError)
        diagnostics.lastError = *firstError;
    co_return diagnostics;
}

QCoro::Task<std::optional<CloudRecord>> DeviceRepository::fetchDirectory()
{
    const auto self = shared_from_this();
    std::optional<CloudRecord> directory;
    try {
        directory = co_await m_database->fetchRecord(directoryRecordName(), directoryBounds());
    } catch (const CloudError& error) {
        if (error.code() != CloudErrorCode::unknownItem)
            throw;
    }
    if (directory && directory->overlongKeys().contains(directoryField()))
        throw directoryTooLarge();
    co_return directory;
}

QCoro::Task<QStringList> DeviceRepository::directoryRecordNames()
{
    const auto self = shared_from_this();
    const std::optional<CloudRecord> directory = co_await fetchDirectory();
    co_return directory ? deviceRecordNames(*directory) : QStringList();
}

QCoro::Task<bool> DeviceRepository::saveDirectoryIfUnchanged(CloudRecord directory)
{
    const auto self = shared_from_this();
    const CloudModifyResult result = co_await m_database->modifyRecords(
        listOf(std::move(directory)), QStringList(), CloudSavePolicy::ifUnchangedSinceRead);
    std::optional<CloudError> failure = recordFailure(result.saveResults, directoryRecordName());
    if (failure && failure->code() == CloudErrorCode::serverRecordChanged)
        co_return false;
    if (failure)
        throw *failure;
    co_return true;
}

QCoro::Task<void> DeviceRepository::addToDirectory(QStringList recordNames)
{
    const auto self = shared_from_this();
    for (int attempt = 1;; ++attempt) {
        std::optional<CloudRecord> directory = co_await fetchDirectory();
        if (!directory)
            directory.emplace(QString::fromLatin1(kDirectoryRecordType), directoryRecordName());
        std::optional<CloudList> stored = storedDirectoryList(*directory);
        if (!stored)
            throw directoryUnreadable();
        const QStringList listed = deviceRecordNames(*directory);
        QSet<QString> present(listed.cbegin(), listed.cend());
        bool added = false;
        for (const QString& name : std::as_const(recordNames)) {
            if (!present.contains(name)) {
                present.insert(name);
                stored->append(name);
                added = true;
            }
        }
        if (!added)
            co_return;
        directory->setValue(directoryField(), std::move(*stored));
        if (co_await saveDirectoryIfUnchanged(std::move(*directory)))
            co_return;
        if (attempt == kDirectoryEditAttempts)
            throw directoryKeptChanging();
    }
}

QCoro::Task<void> DeviceRepository::removeFromDirectory(QStringList recordNames, Removal removal)
{
    const auto self = shared_from_this();
    if (recordNames.isEmpty())
        co_return;
    const QSet<QString> asked(recordNames.cbegin(), recordNames.cend());
    QStringList removed;
    for (int attempt = 1; removed.isEmpty(); ++attempt) {
        std::optional<CloudRecord> directory;
        try {
            directory = co_await fetchDirectory();
        } catch (const Error&) {
            co_return; // nothing to remove from
        }
        // A list that cannot be read holds no name to remove.
        std::optional<CloudList> stored = directory ? storedDirectoryList(*directory) : std::nullopt;
        if (!stored)
            co_return;
        QSet<QString> toRemove;
        for (const CloudScalar& element : std::as_const(*stored)) {
            if (const auto* name = std::get_if<QString>(&element); name && asked.contains(*name))
                toRemove.insert(*name);
        }
        if (removal == Removal::whileRecordAbsent && !toRemove.isEmpty()) {
            const QSet<QString> present = co_await namesNotMissing(toRemove.values());
            toRemove.subtract(present);
        }
        if (toRemove.isEmpty())
            co_return;
        stored->removeIf([&](const CloudScalar& element) {
            const auto* name = std::get_if<QString>(&element);
            return name && toRemove.contains(*name);
        });
        directory->setValue(directoryField(), std::move(*stored));
        if (co_await saveDirectoryIfUnchanged(std::move(*directory)))
            removed = toRemove.values();
        else if (attempt == kDirectoryEditAttempts)
            throw directoryKeptChanging();
    }
    if (removal == Removal::whileRecordAbsent) {
        // A record saved between the look and the write, by an upload that found its name still
        // listed then, would otherwise stay unlisted.
        const QSet<QString> savedMeanwhile = co_await namesNotMissing(removed);
        if (!savedMeanwhile.isEmpty())
            co_await addToDirectory(savedMeanwhile.values());
    }
}

QCoro::Task<QSet<QString>> DeviceRepository::namesNotMissing(QStringList recordNames)
{
    const auto self = shared_from_this();
    const CloudDatabase::Digest digest = [](const QList<CloudFetchResult>& results) -> std::any {
        QSet<QString> names;
        for (const CloudFetchResult& result : results) {
            const auto* error = std::get_if<CloudError>(&result.outcome);
            if (!error || error->code() != CloudErrorCode::unknownItem)
                names.insert(result.recordName);
        }
        return names;
    };
    // Only whether each record exists counts: none of their texts is read.
    const std::any digested
        = co_await m_database->fetchRecordsDigested(std::move(recordNames), CloudFetchBounds::existenceOnly(), digest);
    co_return std::any_cast<QSet<QString>>(digested);
}

QCoro::Task<void> DeviceRepository::tryRemoveFromDirectory(QStringList recordNames, Removal removal)
{
    const auto self = shared_from_this();
    try {
        co_await removeFromDirectory(std::move(recordNames), removal);
    } catch (const Error&) {
        // The next fetch finds the names again and retries.
    }
}

QCoro::Task<void> DeviceRepository::tryAddToDirectory(QStringList recordNames)
{
    const auto self = shared_from_this();
    try {
        co_await addToDirectory(std::move(recordNames));
    } catch (const Error&) {
        // The next fetch, or the next upload, lists them.
    }
}

} // namespace vimo
