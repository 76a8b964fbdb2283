#include "platform/cloud/sqlite_cloud_store.h"

#include "platform/cloud/sqlite_connection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace vimo::sqlite {
namespace {

constexpr int kSchemaVersion = 1;

// Field kinds as stored; never renumber.
enum class Kind : qint64 { string = 1, integer = 2, real = 3, date = 4, bytes = 5, list = 6 };

enum class Change : qint64 { creation = 1, update = 2, deletion = 4 };

constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS records (name TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS fields (
  record_name TEXT NOT NULL, key TEXT NOT NULL, kind INTEGER NOT NULL, value,
  PRIMARY KEY (record_name, key)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS subscriptions (
  id TEXT PRIMARY KEY NOT NULL, record_type TEXT NOT NULL, fires_on INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS changes (
  seq INTEGER PRIMARY KEY AUTOINCREMENT, record_type TEXT NOT NULL, change INTEGER NOT NULL,
  writer TEXT NOT NULL, at REAL NOT NULL DEFAULT (julianday('now')));
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;
INSERT OR IGNORE INTO meta (key, value) VALUES ('userRecordName', '_' || lower(hex(randomblob(16))));
)sql";

qint64 userVersion(Connection& connection)
{
    Statement query = connection.prepare("PRAGMA user_version");
    return query.step() ? query.integer(0) : 0;
}

using SchemaObjects = QSet<std::pair<QString, QString>>; // type and name

SchemaObjects schemaObjects(Connection& connection)
{
    SchemaObjects objects;
    Statement query = connection.prepare("SELECT type, name FROM sqlite_schema");
    while (query.step())
        objects.insert({query.text(0), query.text(1)});
    return objects;
}

// What our schema makes, SQLite's own tables included, as a fresh file holds it.
const SchemaObjects& ourSchemaObjects()
{
    static const SchemaObjects objects = [] {
        Connection scratch(QStringLiteral(":memory:"));
        scratch.execute(kSchema);
        return schemaObjects(scratch);
    }();
    return objects;
}

// The statistics tables that SQLite itself makes on ANALYZE (by any program, or by an automatic
// optimize); they hold nothing that runs.
bool isSqliteStatistics(const std::pair<QString, QString>& object)
{
    static const QSet<QString> names{QStringLiteral("sqlite_stat1"), QStringLiteral("sqlite_stat2"),
        QStringLiteral("sqlite_stat3"), QStringLiteral("sqlite_stat4")};
    return object.first == u"table" && names.contains(object.second);
}

// Anything else in the file (a trigger, a view, an index, a table) was put there by another
// program and may run inside our writes; the file is refused rather than trusted.
void refuseForeignObjects(Connection& connection)
{
    SchemaObjects foreign = schemaObjects(connection) - ourSchemaObjects();
    foreign.removeIf(isSqliteStatistics);
    if (foreign.isEmpty())
        return;
    QStringList names;
    for (const auto& [type, name] : foreign)
        names.append(type + u' ' + name);
    names.sort();
    throw ForeignSchemaError(QStringLiteral("The cloud database holds objects this application does not make (%1); "
                                            "it is not used")
                                 .arg(names.join(QStringLiteral(", "))));
}

void ensureSchema(Connection& connection)
{
    if (userVersion(connection) >= kSchemaVersion)
        return;
    // Persistent for the file; lets readers of other processes go on while one writes. Two
    // connections meeting a new file may ask at once, and SQLite does not wait for that switch.
    connection.executeWhileBusy("PRAGMA journal_mode=WAL");
    Transaction transaction(connection, Transaction::Kind::write);
    if (userVersion(connection) < kSchemaVersion) {
        connection.execute(kSchema);
        connection.execute("PRAGMA user_version = 1");
    }
    transaction.commit();
}

// A non-finite number cannot be stored as such and would come back as another kind.
bool isStorable(const CloudValue& value)
{
    return std::visit(
        [](const auto& held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, CloudList>)
                return std::all_of(held.cbegin(), held.cend(), isFinite);
            else
                return isFinite(CloudScalar(held));
        },
        value);
}

// A list is one JSON array of [kind, value] pairs; integers as text and bytes in base 64, so that
// nothing loses precision.
QByteArray encodeList(const CloudList& list)
{
    QJsonArray array;
    for (const CloudScalar& element : list) {
        QJsonArray pair;
        if (const auto* text = std::get_if<QString>(&element))
            pair = {qint64(Kind::string), *text};
        else if (const auto* number = std::get_if<qint64>(&element))
            pair = {qint64(Kind::integer), QString::number(*number)};
        else if (const auto* real = std::get_if<double>(&element))
            pair = {qint64(Kind::real), *real};
        else if (const auto* date = std::get_if<CloudDate>(&element))
            pair = {qint64(Kind::date), date->time};
        else
            pair = {qint64(Kind::bytes), QString::fromLatin1(std::get<QByteArray>(element).toBase64())};
        array.append(pair);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// One element as encodeList writes it; anything else (a malformed integer text, a number that is
// not one) makes the whole list unreadable rather than a made-up value.
std::optional<CloudScalar> decodeListElement(Kind kind, const QJsonValue& value)
{
    switch (kind) {
    case Kind::string:
        if (value.isString())
            return value.toString();
        break;
    case Kind::integer: {
        bool ok = false;
        const qint64 number = value.toString().toLongLong(&ok);
        if (value.isString() && ok)
            return number;
        break;
    }
    case Kind::real:
        if (value.isDouble() && std::isfinite(value.toDouble()))
            return value.toDouble();
        break;
    case Kind::date:
        if (value.isDouble() && std::isfinite(value.toDouble()))
            return CloudDate{value.toDouble()};
        break;
    case Kind::bytes:
        if (value.isString()) {
            if (auto bytes
                = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors))
                return *bytes;
        }
        break;
    case Kind::list: break;
    }
    return std::nullopt;
}

std::optional<CloudList> decodeList(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray())
        return std::nullopt;
    CloudList list;
    for (const QJsonValue& entry : document.array()) {
        const QJsonArray pair = entry.toArray();
        if (pair.size() != 2 || !pair.at(0).isDouble())
            return std::nullopt;
        auto element = decodeListElement(Kind(pair.at(0).toInteger()), pair.at(1));
        if (!element)
            return std::nullopt;
        list.append(std::move(*element));
    }
    return list;
}

std::pair<Kind, Value> encodeField(const CloudValue& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return {Kind::string, *text};
    if (const auto* number = std::get_if<qint64>(&value))
        return {Kind::integer, *number};
    if (const auto* real = std::get_if<double>(&value))
        return {Kind::real, *real};
    if (const auto* date = std::get_if<CloudDate>(&value))
        return {Kind::date, date->time};
    if (const auto* bytes = std::get_if<QByteArray>(&value))
        return {Kind::bytes, *bytes};
    return {Kind::list, encodeList(std::get<CloudList>(value))};
}

// A stored value whose column type does not fit its kind, or a number that is not finite (which
// this code never writes), was damaged outside this code: the field then reads as absent rather
// than as something it never was.
std::optional<CloudValue> decodeField(Kind kind, const Value& stored)
{
    switch (kind) {
    case Kind::string:
        if (const auto* text = std::get_if<QString>(&stored))
            return *text;
        break;
    case Kind::integer:
        if (const auto* number = std::get_if<qint64>(&stored))
            return *number;
        break;
    case Kind::real:
    case Kind::date:
        if (const auto* real = std::get_if<double>(&stored); real && std::isfinite(*real))
            return kind == Kind::real ? CloudValue(*real) : CloudValue(CloudDate{*real});
        break;
    case Kind::bytes:
        if (const auto* bytes = std::get_if<QByteArray>(&stored))
            return *bytes;
        break;
    case Kind::list:
        if (const auto* bytes = std::get_if<QByteArray>(&stored)) {
            if (auto list = decodeList(*bytes))
                return *list;
        }
        break;
    }
    return std::nullopt;
}

CloudError unknownRecord(const QString& recordName)
{
    return CloudError(CloudErrorCode::unknownItem, QStringLiteral("Record not found: %1").arg(recordName));
}

std::optional<QString> storedType(Connection& connection, const QString& recordName)
{
    Statement query = connection.prepare("SELECT type FROM records WHERE name = ?1");
    query.bind(1, recordName);
    if (!query.step())
        return std::nullopt;
    return query.text(0);
}

// What the read statement says of each field.
enum class FieldStatus : qint64 { read = 0, overlong = 1, unasked = 2 };

// The stored record, or nothing when there is none. Reuses one prepared statement for batches.
std::optional<CloudRecord> readRecord(Statement& query, const QString& recordName, const CloudFetchBounds& bounds)
{
    query.reset();
    // The kinds as stored are numbered from 1 in the order of CloudValueKind's bits.
    query.bind(1, recordName)
        .bind(2, bounds.queryTextBound())
        .bind(3, qint64(bounds.kinds.toInt()) << 1)
        .bind(4, bounds.queryValueBound());
    std::optional<CloudRecord> record;
    QString type;
    QMap<QString, CloudValue> fields;
    QSet<QString> unreadable;
    QStringList overlong;
    bool found = false;
    while (query.step()) {
        found = true;
        type = query.text(0);
        if (std::holds_alternative<std::monostate>(query.value(1)))
            continue; // a record without fields
        const QString key = query.text(1);
        const auto status = FieldStatus(query.integer(4));
        const auto kind = Kind(query.integer(2));
        // Whatever the statement hands over is within the bounds: a text has at most four bytes a
        // character, and a damaged value of another kind stored as text as many.
        query.limitHandedOverBytes(3, 4 * (kind == Kind::string ? bounds.queryTextBound() : bounds.queryValueBound()));
        std::optional<CloudValue> value;
        if (status == FieldStatus::read)
            value = decodeField(kind, query.value(3));
        if (status == FieldStatus::overlong)
            overlong.append(key);
        else if (value)
            fields.insert(key, std::move(*value));
        else
            unreadable.insert(key); // damaged, or of a kind not asked for
    }
    if (found) {
        record = CloudRecord(type, recordName, std::move(fields), std::move(unreadable));
        for (const QString& key : std::as_const(overlong))
            record->markOverlong(key);
        record->leaveOut(bounds);
    }
    return record;
}

// Each field is measured where it is stored and handed over only within the bounds: a kind not
// asked for (?3, one bit per stored kind) is never read; a value of another kind than text is
// measured by its bytes (?4: a blob's length costs no read of it); a text whose bytes are more
// than four a character of the bound (?2) is over it for certain. SQLite counts characters only
// up to a NUL, so the characters of the rest are counted once read.
constexpr char kReadRecord[] = "SELECT type, key, kind, CASE WHEN status = 0 THEN value END, status FROM ("
                               "SELECT r.type, f.key, f.kind, f.value, CASE "
                               "  WHEN f.key IS NULL THEN 0 "
                               "  WHEN f.kind NOT BETWEEN 1 AND 6 OR ((?3 >> f.kind) & 1) = 0 THEN 2 "
                               "  WHEN f.kind IS NOT 1 THEN length(f.value) > ?4 "
                               "  ELSE length(CAST(f.value AS BLOB)) > 4 * ?2 END AS status "
                               "FROM records r LEFT JOIN fields f ON f.record_name = r.name WHERE r.name = ?1)";

CloudError changedMeanwhile(const QString& recordName)
{
    return CloudError(CloudErrorCode::serverRecordChanged,
        QStringLiteral("Record %1 was changed by another writer since it was read").arg(recordName));
}

// For a conditional save, inside its write: whether the record is as the caller read it.
bool isUnchangedSinceRead(Connection& connection, const CloudRecord& record, bool exists)
{
    if (!record.isStored() || !exists)
        return !record.isStored() && !exists;
    Statement query = connection.prepare("SELECT kind, value FROM fields WHERE record_name = ?1 AND key = ?2");
    for (const QString& key : record.changedKeys()) {
        query.reset();
        query.bind(1, record.recordName()).bind(2, key);
        std::optional<CloudValue> stored;
        if (query.step()) {
            stored = decodeField(Kind(query.integer(0)), query.value(1));
            if (!stored)
                return false; // damaged meanwhile: not what was read
        }
        if (!record.isAsRead(key, stored))
            return false;
    }
    return true;
}

} // namespace

CloudStore::CloudStore(Connection& connection) : m_connection(connection)
{
    ensureSchema(connection);
    refuseForeignObjects(connection);
    // Safe in WAL mode: a crash may lose the last commit, never corrupt the file.
    connection.execute("PRAGMA synchronous=NORMAL");
}

QList<CloudFetchResult> CloudStore::fetchRecords(const QStringList& recordNames, const CloudFetchBounds& bounds)
{
    QList<CloudFetchResult> results;
    Transaction transaction(m_connection, Transaction::Kind::read);
    Statement query = m_connection.prepare(kReadRecord);
    QSet<QString> seen;
    for (const QString& name : recordNames) {
        if (seen.contains(name))
            continue;
        seen.insert(name);
        if (auto record = readRecord(query, name, bounds))
            results.append({name, std::move(*record)});
        else
            results.append({name, unknownRecord(name)});
    }
    transaction.commit();
    return results;
}

CloudRecord CloudStore::fetchRecord(const QString& recordName, const CloudFetchBounds& bounds)
{
    Statement query = m_connection.prepare(kReadRecord);
    if (auto record = readRecord(query, recordName, bounds))
        return std::move(*record);
    throw unknownRecord(recordName);
}

CloudModifyResult CloudStore::modifyRecords(const QList<CloudRecord>& recordsToSave,
    const QStringList& recordNamesToDelete, const QString& writer, CloudSavePolicy policy)
{
    CloudModifyResult result;
    Transaction transaction(m_connection, Transaction::Kind::write);
    Statement insertRecord = m_connection.prepare("INSERT INTO records (name, type) VALUES (?1, ?2)");
    Statement upsertField = m_connection.prepare(
        "INSERT INTO fields (record_name, key, kind, value) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (record_name, key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    Statement logChange = m_connection.prepare("INSERT INTO changes (record_type, change, writer) VALUES (?1, ?2, ?3)");
    const auto log = [&](const QString& type, Change change) {
        logChange.reset();
        logChange.bind(1, type).bind(2, qint64(change)).bind(3, writer).step();
    };

    for (const CloudRecord& record : recordsToSave) {
        const QString& name = record.recordName();
        const auto storable = [&](const QString& key) { return isStorable(record.fields().value(key)); };
        if (name.isEmpty() || record.recordType().isEmpty()) {
            result.saveResults.insert(
                name, CloudError(CloudErrorCode::invalidArguments, QStringLiteral("A record needs a type and a name")));
            continue;
        }
        if (!std::all_of(record.changedKeys().cbegin(), record.changedKeys().cend(), storable)) {
            result.saveResults.insert(name,
                CloudError(
                    CloudErrorCode::invalidArguments, QStringLiteral("A number of record %1 is not finite").arg(name)));
            continue;
        }
        const std::optional<QString> existing = storedType(m_connection, name);
        if (existing && *existing != record.recordType()) {
            result.saveResults.insert(name,
                CloudError(CloudErrorCode::invalidArguments,
                    QStringLiteral("Record %1 exists with another type (%2)").arg(name, *existing)));
            continue;
        }
        if (policy == CloudSavePolicy::ifUnchangedSinceRead
            && !isUnchangedSinceRead(m_connection, record, existing.has_value())) {
            result.saveResults.insert(name, changedMeanwhile(name));
            continue;
        }
        if (!existing) {
            insertRecord.reset();
            insertRecord.bind(1, name).bind(2, record.recordType()).step();
        }
        for (const QString& key : record.changedKeys()) {
            const auto [kind, value] = encodeField(record.fields().value(key));
            upsertField.reset();
            upsertField.bind(1, name).bind(2, key).bind(3, qint64(kind)).bind(4, value).step();
        }
        log(record.recordType(), existing ? Change::update : Change::creation);
        result.saveResults.insert(name, std::nullopt);
    }

    Statement deleteFields = m_connection.prepare("DELETE FROM fields WHERE record_name = ?1");
    Statement deleteRecord = m_connection.prepare("DELETE FROM records WHERE name = ?1");
    for (const QString& name : recordNamesToDelete) {
        const std::optional<QString> existing = storedType(m_connection, name);
        if (!existing) {
            result.deleteResults.insert(name, unknownRecord(name));
            continue;
        }
        deleteFields.reset();
        deleteFields.bind(1, name).step();
        deleteRecord.reset();
        deleteRecord.bind(1, name).step();
        log(*existing, Change::deletion);
        result.deleteResults.insert(name, std::nullopt);
    }

    // Every running watcher has long seen entries older than a day.
    m_connection.execute("DELETE FROM changes WHERE at < julianday('now') - 1");
    transaction.commit();
    return result;
}

namespace {

CloudSubscription subscriptionFrom(const Statement& row, QString subscriptionID)
{
    CloudSubscription subscription;
    subscription.subscriptionID = std::move(subscriptionID);
    subscription.recordType = row.text(0);
    subscription.firesOn = CloudSubscription::FiresOn::fromInt(int(row.integer(1)));
    return subscription;
}

} // namespace

std::optional<CloudSubscription> CloudStore::subscription(const QString& subscriptionID)
{
    Statement query = m_connection.prepare("SELECT record_type, fires_on FROM subscriptions WHERE id = ?1");
    query.bind(1, subscriptionID);
    if (!query.step())
        return std::nullopt;
    return subscriptionFrom(query, subscriptionID);
}

QList<CloudSubscription> CloudStore::subscriptions()
{
    QList<CloudSubscription> all;
    Statement query = m_connection.prepare("SELECT record_type, fires_on, id FROM subscriptions ORDER BY id");
    while (query.step())
        all.append(subscriptionFrom(query, query.text(2)));
    return all;
}

void CloudStore::saveSubscription(const CloudSubscription& subscription)
{
    Statement save = m_connection.prepare(
        "INSERT INTO subscriptions (id, record_type, fires_on) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (id) DO UPDATE SET record_type = excluded.record_type, fires_on = excluded.fires_on");
    save.bind(1, subscription.subscriptionID)
        .bind(2, subscription.recordType)
        .bind(3, qint64(subscription.firesOn.toInt()));
    save.step();
}

QString CloudStore::userRecordName()
{
    Statement query = m_connection.prepare("SELECT value FROM meta WHERE key = 'userRecordName'");
    if (!query.step())
        throw CloudError(CloudErrorCode::internalError, QStringLiteral("The cloud database has no user record"));
    return query.text(0);
}

qint64 CloudStore::dataVersion()
{
    Statement query = m_connection.prepare("PRAGMA data_version");
    return query.step() ? query.integer(0) : 0;
}

qint64 CloudStore::lastChange()
{
    // The sequence, not max(seq): old entries may have been trimmed.
    Statement query = m_connection.prepare("SELECT seq FROM sqlite_sequence WHERE name = 'changes'");
    return query.step() ? query.integer(0) : 0;
}

CloudStore::ChangesSince CloudStore::changesSince(qint64 after, const QString& writer)
{
    ChangesSince changes;
    Transaction transaction(m_connection, Transaction::Kind::read);
    Statement last = m_connection.prepare("SELECT coalesce(max(seq), ?1) FROM changes WHERE seq > ?1");
    last.bind(1, after);
    changes.lastChange = last.step() ? last.integer(0) : after;
    Statement matching = m_connection.prepare(
        "SELECT EXISTS (SELECT 1 FROM changes c JOIN subscriptions s ON s.record_type = c.record_type "
        "AND (s.fires_on & c.change) <> 0 WHERE c.seq > ?1 AND c.seq <= ?2 AND c.writer <> ?3)");
    matching.bind(1, after).bind(2, changes.lastChange).bind(3, writer);
    changes.matchesSubscription = matching.step() && matching.integer(0) != 0;
    transaction.commit();
    return changes;
}

} // namespace vimo::sqlite
