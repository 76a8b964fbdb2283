#include "platform/cloud/postgres_cloud_store.h"

#include "platform/cloud/postgres_connection.h"
#include "platform/text/plain_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <set>

namespace vimo::pq {
namespace {

// Field kinds as stored; never renumber.
enum class Kind : qint64 { string = 1, integer = 2, real = 3, date = 4, bytes = 5, list = 6 };

enum class Change : int { creation = 1, update = 2, deletion = 4 };

// Step n takes the tables from version n to n + 1. In every statement "@" stands for the schema
// that holds the tables (see Tables).
constexpr const char* kSteps[] = {
    R"sql(
CREATE TABLE @vimo_records (name text PRIMARY KEY, type text NOT NULL);
CREATE TABLE @vimo_fields (
  record_name text NOT NULL REFERENCES @vimo_records (name) ON DELETE CASCADE,
  key text NOT NULL, kind smallint NOT NULL, value text NOT NULL,
  PRIMARY KEY (record_name, key));
CREATE TABLE @vimo_subscriptions (id text PRIMARY KEY, record_type text NOT NULL, fires_on integer NOT NULL);
CREATE TABLE @vimo_users (role text PRIMARY KEY, record_name text NOT NULL);
)sql",
};

// Every table the steps make; anything on them that the application does not make is refused.
constexpr char kTableNames[] = "{vimo_schema,vimo_records,vimo_fields,vimo_subscriptions,vimo_users}";

Parameter parameter(const QString& text)
{
    return text.toUtf8();
}

Parameter parameter(qint64 number)
{
    return QByteArray::number(number);
}

// libpq sends text up to its first NUL: a text holding one would be stored cut short.
bool isStorable(const CloudScalar& scalar)
{
    if (const auto* text = std::get_if<QString>(&scalar))
        return !text->contains(QChar(u'\0'));
    return isFinite(scalar);
}

bool isStorable(const CloudValue& value)
{
    return std::visit(
        [](const auto& held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, CloudList>)
                return std::all_of(held.cbegin(), held.cend(), [](const CloudScalar& s) { return isFinite(s); });
            else
                return isStorable(CloudScalar(held));
        },
        value);
}

// Every value is kept as exact text: integers in decimal, numbers with every digit they need,
// bytes in base 64, and a list as a JSON array of [kind, text] pairs.
std::pair<Kind, QString> encodeScalar(const CloudScalar& scalar)
{
    if (const auto* text = std::get_if<QString>(&scalar))
        return {Kind::string, *text};
    if (const auto* number = std::get_if<qint64>(&scalar))
        return {Kind::integer, QString::number(*number)};
    if (const auto* real = std::get_if<double>(&scalar))
        return {Kind::real, QString::number(*real, 'g', 17)};
    if (const auto* date = std::get_if<CloudDate>(&scalar))
        return {Kind::date, QString::number(date->time, 'g', 17)};
    return {Kind::bytes, QString::fromLatin1(std::get<QByteArray>(scalar).toBase64())};
}

std::pair<Kind, QString> encodeField(const CloudValue& value)
{
    if (const auto* list = std::get_if<CloudList>(&value)) {
        QJsonArray array;
        for (const CloudScalar& element : *list) {
            const auto [kind, text] = encodeScalar(element);
            array.append(QJsonArray{qint64(kind), text});
        }
        return {Kind::list, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact))};
    }
    return std::visit(
        [](const auto& held) -> std::pair<Kind, QString> {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, CloudList>)
                return {};
            else
                return encodeScalar(held);
        },
        value);
}

std::optional<double> finiteNumber(const QString& text)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional(number) : std::nullopt;
}

// A value this code would never write (damaged outside it) reads as absent, never as a made-up one.
std::optional<CloudScalar> decodeScalar(Kind kind, const QString& text)
{
    switch (kind) {
    case Kind::string: return text;
    case Kind::integer: {
        bool ok = false;
        const qint64 number = text.toLongLong(&ok);
        if (ok)
            return number;
        break;
    }
    case Kind::real:
        if (auto number = finiteNumber(text))
            return *number;
        break;
    case Kind::date:
        if (auto number = finiteNumber(text))
            return CloudDate{*number};
        break;
    case Kind::bytes:
        if (auto bytes = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors))
            return *bytes;
        break;
    case Kind::list: break;
    }
    return std::nullopt;
}

std::optional<CloudValue> decodeField(Kind kind, const QString& text)
{
    if (kind != Kind::list) {
        if (auto scalar = decodeScalar(kind, text))
            return std::visit([](auto&& held) { return CloudValue(std::move(held)); }, std::move(*scalar));
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray())
        return std::nullopt;
    CloudList list;
    for (const QJsonValue& entry : document.array()) {
        const QJsonArray pair = entry.toArray();
        if (pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isString())
            return std::nullopt;
        auto element = decodeScalar(Kind(pair.at(0).toInteger()), pair.at(1).toString());
        if (!element)
            return std::nullopt;
        list.append(std::move(*element));
    }
    return list;
}

CloudError unknownRecord(const QString& recordName)
{
    return CloudError(CloudErrorCode::unknownItem, QStringLiteral("Record not found: %1").arg(recordName));
}

CloudError invalid(const QString& description)
{
    return CloudError(CloudErrorCode::invalidArguments, description);
}

QByteArray jsonArray(const QStringList& texts)
{
    return QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact);
}

// No record is named with a NUL (none can be stored), and the server refuses the whole list of
// names when one holds it: such a name is missing without asking.
QStringList nameableRecords(const QStringList& names)
{
    QStringList nameable;
    nameable.reserve(names.size());
    for (const QString& name : names) {
        if (!name.contains(QChar(u'\0')))
            nameable.append(name);
    }
    return nameable;
}

// A transaction that is rolled back unless committed. A connection that broke needs no rollback:
// the server has dropped the transaction with it.
class Transaction {
public:
    // Read committed, whatever the server's default: a statement that waited for a lock sees what
    // its holder committed, which a conditional save must compare with.
    explicit Transaction(Connection& connection) : m_connection(connection)
    {
        m_connection.execute("BEGIN ISOLATION LEVEL READ COMMITTED");
    }
    ~Transaction()
    {
        if (m_open && m_connection.isUsable()) {
            try {
                m_connection.execute("ROLLBACK");
            } catch (const CloudError&) {
                // Broken meanwhile: the server drops the transaction itself.
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit()
    {
        m_connection.execute("COMMIT");
        m_open = false;
    }

private:
    Connection& m_connection;
    bool m_open = true;
};

// One record's part of a request: its failure (of the server or of its data) undoes that part only.
template <typename Work> std::optional<CloudError> asSavepoint(Connection& connection, Work&& work)
{
    connection.execute("SAVEPOINT record");
    try {
        work();
        connection.execute("RELEASE SAVEPOINT record");
        return std::nullopt;
    } catch (const CloudError& error) {
        if (error.code() == CloudErrorCode::networkFailure || error.code() == CloudErrorCode::notAuthenticated)
            throw;
        connection.execute("ROLLBACK TO SAVEPOINT record");
        return error;
    }
}

// Where the tables live and what is found there, as the catalog says.
struct SchemaState {
    QString name;
    QByteArray identifier; // quoted for statements
    bool exists = false;
    bool hasTables = false;
};

// Earlier versions made the tables in "public": the current role's tables there stay in use, so
// that no reading is lost and those versions go on sharing them. Otherwise the tables live in the
// schema named after the role, which only the role writes to, and which a session with the default
// search path ("$user", public) finds first.
SchemaState locateSchema(Connection& connection)
{
    const Result found = connection.execute(
        "WITH me AS (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = current_user), "
        "schemata AS (SELECT n.nspname, n.oid, "
        "  EXISTS (SELECT FROM pg_catalog.pg_class c WHERE c.relnamespace = n.oid AND c.relname = 'vimo_schema' "
        "          AND (n.nspname <> 'public' OR c.relowner = (SELECT oid FROM me))) AS used "
        "  FROM pg_catalog.pg_namespace n WHERE n.nspname IN (current_user, 'public')) "
        "SELECT current_user, pg_catalog.quote_ident(current_user), "
        "  EXISTS (SELECT FROM schemata WHERE nspname = current_user), "
        "  COALESCE((SELECT used FROM schemata WHERE nspname = current_user), false), "
        "  COALESCE((SELECT used FROM schemata WHERE nspname = 'public'), false)");
    const bool ownHasTables = found.text(0, 3) == u"t";
    if (!ownHasTables && found.text(0, 4) == u"t")
        return {QStringLiteral("public"), "public", true, true};
    return {found.text(0, 0), found.bytes(0, 1), found.text(0, 2) == u"t", ownHasTables};
}

int storedVersion(const Tables& tables)
{
    const Result version = tables.execute("SELECT max(version) FROM @vimo_schema");
    return version.rows() == 0 || version.isNull(0, 0) ? 0 : version.text(0, 0).toInt();
}

// Tables of another role, or a trigger, rule or policy on ours, would run another role's code or
// show it our writes: the application makes none, so it uses none.
void refuseForeignObjects(Connection& connection, const SchemaState& schema)
{
    const Result rows = connection.execute(
        "WITH me AS (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = current_user) "
        "SELECT 'schema ' || n.nspname || ' is owned by another role' FROM pg_catalog.pg_namespace n "
        "  WHERE n.nspname = $1 AND n.nspname <> 'public' AND n.nspowner <> (SELECT oid FROM me) "
        "UNION ALL SELECT CASE "
        "  WHEN c.relkind <> 'r' THEN c.relname || ' is not a table' "
        "  WHEN c.relowner <> (SELECT oid FROM me) THEN c.relname || ' is owned by another role' "
        "  WHEN EXISTS (SELECT FROM pg_catalog.pg_trigger t WHERE t.tgrelid = c.oid AND NOT t.tgisinternal) "
        "    THEN c.relname || ' has a trigger' "
        "  WHEN EXISTS (SELECT FROM pg_catalog.pg_rewrite w WHERE w.ev_class = c.oid) THEN c.relname || ' has a rule' "
        "  WHEN EXISTS (SELECT FROM pg_catalog.pg_policy p WHERE p.polrelid = c.oid) OR c.relrowsecurity "
        "    THEN c.relname || ' has a row security policy' END "
        "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = $1 AND c.relname = ANY ($2::text[]) ORDER BY 1",
        {parameter(schema.name), QByteArray(kTableNames)});
    QStringList reasons;
    for (int row = 0; row < rows.rows(); ++row) {
        if (!rows.isNull(row, 0))
            reasons.append(displayLine(rows.text(row, 0), 120));
    }
    if (!reasons.isEmpty()) {
        throw ForeignSchemaError(QStringLiteral("The cloud database's tables were changed by another role (%1); "
                                                "VimoLink does not use them")
                                     .arg(reasons.join(QStringLiteral(", "))));
    }
}

// Another connection of the role made the schema or a table between the look and the making.
bool isDuplicate(const CloudError& error)
{
    const auto* server = dynamic_cast<const ServerError*>(&error);
    return server && (server->state() == "42P06" || server->state() == "42P07" || server->state() == "23505");
}

// The usual case, a database already made, costs three statements and no lock.
std::optional<QByteArray> madeSchema(Connection& connection)
{
    const SchemaState found = locateSchema(connection);
    refuseForeignObjects(connection, found);
    if (found.hasTables && storedVersion(Tables(connection, found.identifier)) == CloudStore::schemaVersion())
        return found.identifier;
    return std::nullopt;
}

// Makes what is missing and takes the tables to the current version, in one transaction.
QByteArray makeSchema(Connection& connection)
{
    Transaction transaction(connection);
    const SchemaState schema = locateSchema(connection);
    const Tables tables(connection, schema.identifier);
    // Making a schema takes the right to create in the database; a schema the administrator made
    // for the role does not.
    if (!schema.exists)
        connection.execute(
            QByteArray("CREATE SCHEMA " + schema.identifier + " AUTHORIZATION CURRENT_USER").constData());
    refuseForeignObjects(connection, schema);
    tables.execute("CREATE TABLE IF NOT EXISTS @vimo_schema (version integer NOT NULL)");
    tables.execute(CloudStore::kSchemaLock);
    const int version = storedVersion(tables);
    if (version > CloudStore::schemaVersion()) {
        throw CloudError(CloudErrorCode::incompatibleVersion,
            QStringLiteral("The cloud database was made by a newer version of VimoLink; update VimoLink to use it"));
    }
    for (int step = version; step < CloudStore::schemaVersion(); ++step)
        tables.executeScript(kSteps[step]);
    if (version < CloudStore::schemaVersion()) {
        tables.execute("DELETE FROM @vimo_schema");
        tables.execute(
            "INSERT INTO @vimo_schema (version) VALUES ($1)", {parameter(qint64(CloudStore::schemaVersion()))});
    }
    transaction.commit();
    return schema.identifier;
}

QByteArray ensureSchema(Connection& connection)
{
    if (connection.serverVersion() < CloudStore::kOldestServerVersion) {
        throw CloudError(CloudErrorCode::incompatibleVersion,
            QStringLiteral("The cloud server runs PostgreSQL %1, which is too old: VimoLink needs %2 or later")
                .arg(connection.serverVersion() / 10000)
                .arg(CloudStore::kOldestServerVersion / 10000));
    }
    if (auto made = madeSchema(connection))
        return *made;
    // Any number of the application's processes on any number of computers may meet an empty
    // database at once: one that finds another made something first starts over, and finds it.
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            return makeSchema(connection);
        } catch (const CloudError& error) {
            if (isDuplicate(error) && attempt < kAttempts)
                continue;
            if (error.failure() == CloudFailure::busy) {
                throw CloudError(CloudErrorCode::serviceUnavailable,
                    QStringLiteral("The cloud database's tables are being made by another connection of the role: "
                                   "waiting for another connection"),
                    CloudFailure::busy);
            }
            throw;
        }
    }
}

// Each field is measured on the server and sent only within the bounds: a kind not asked for ($3)
// is never read; a value of another kind than text is measured by its bytes ($4); a text's size
// in bytes settles most cases without counting its characters (at most four bytes each) against
// its bound ($2). No measure reads a stored value whole.
constexpr char kReadRecords[]
    = "SELECT r.name, r.type, f.key, f.kind, CASE WHEN o.status = 0 THEN f.value END, o.status "
      "FROM @vimo_records r LEFT JOIN @vimo_fields f ON f.record_name = r.name "
      "LEFT JOIN LATERAL (SELECT CASE WHEN f.key IS NULL THEN 0 "
      "  WHEN NOT f.kind = ANY ($3::smallint[]) THEN 2 "
      "  WHEN f.kind <> 1 THEN CASE WHEN pg_catalog.octet_length(f.value) > $4::bigint THEN 1 ELSE 0 END "
      "  WHEN pg_catalog.octet_length(f.value) <= $2::bigint THEN 0 "
      "  WHEN pg_catalog.octet_length(f.value) > 4 * $2::bigint THEN 1 "
      "  WHEN pg_catalog.length(f.value) > $2::bigint THEN 1 ELSE 0 END AS status) o ON true "
      "WHERE r.name IN (SELECT pg_catalog.jsonb_array_elements_text($1::jsonb))";

// What the read statement says of each field.
enum class FieldStatus { read = 0, overlong = 1, unasked = 2 };

// The stored kinds a fetch asks for, as an array: they are numbered from 1 in the order of
// CloudValueKind's bits.
QByteArray kindsAskedFor(CloudValueKinds kinds)
{
    QByteArrayList numbers;
    for (int kind = 1; kind <= int(Kind::list); ++kind) {
        if (kinds.testFlag(CloudValueKind(1 << (kind - 1))))
            numbers.append(QByteArray::number(kind));
    }
    return '{' + numbers.join(',') + '}';
}

QHash<QString, CloudRecord> readRecords(const Tables& tables, const QStringList& names, const CloudFetchBounds& bounds)
{
    const Result rows = tables.execute(kReadRecords,
        {jsonArray(names), parameter(bounds.queryTextBound()), kindsAskedFor(bounds.kinds),
            parameter(bounds.queryValueBound())});
    QHash<QString, QString> types;
    QHash<QString, QMap<QString, CloudValue>> fields;
    QHash<QString, QSet<QString>> unreadable;
    QHash<QString, QStringList> overlong;
    for (int row = 0; row < rows.rows(); ++row) {
        const QString name = rows.text(row, 0);
        types.insert(name, rows.text(row, 1));
        QMap<QString, CloudValue>& recordFields = fields[name];
        if (rows.isNull(row, 2))
            continue; // a record without fields
        const QString key = rows.text(row, 2);
        const auto status = FieldStatus(rows.text(row, 5).toInt());
        std::optional<CloudValue> value;
        if (status == FieldStatus::read)
            value = decodeField(Kind(rows.text(row, 3).toLongLong()), rows.text(row, 4));
        if (status == FieldStatus::overlong)
            overlong[name].append(key);
        else if (value)
            recordFields.insert(key, std::move(*value));
        else
            unreadable[name].insert(key); // damaged, or of a kind not asked for
    }
    QHash<QString, CloudRecord> records;
    for (auto type = types.cbegin(); type != types.cend(); ++type) {
        CloudRecord record(type.value(), type.key(), fields.value(type.key()), unreadable.value(type.key()));
        for (const QString& key : overlong.value(type.key()))
            record.markOverlong(key);
        records.insert(type.key(), std::move(record));
    }
    return records;
}

CloudError changedMeanwhile(const QString& recordName)
{
    return CloudError(CloudErrorCode::serverRecordChanged,
        QStringLiteral("Record %1 was changed by another writer since it was read").arg(recordName));
}

// For a conditional save of a record that is locked: whether its changed keys hold what the
// caller read. Each statement of the transaction sees what was committed before it, so what
// another writer committed while the lock was awaited counts.
bool changedKeysAsRead(const Tables& tables, const CloudRecord& record)
{
    const Result rows = tables.execute("SELECT key, kind, value FROM @vimo_fields WHERE record_name = $1 "
                                       "AND key IN (SELECT pg_catalog.jsonb_array_elements_text($2::jsonb))",
        {parameter(record.recordName()), jsonArray(record.changedKeys().values())});
    QHash<QString, std::optional<CloudValue>> stored;
    for (int row = 0; row < rows.rows(); ++row) {
        auto value = decodeField(Kind(rows.text(row, 1).toLongLong()), rows.text(row, 2));
        if (!value)
            return false; // damaged meanwhile: not what was read
        stored.insert(rows.text(row, 0), std::move(value));
    }
    const QSet<QString>& keys = record.changedKeys();
    return std::all_of(
        keys.cbegin(), keys.cend(), [&](const QString& key) { return record.isAsRead(key, stored.value(key)); });
}

} // namespace

int CloudStore::schemaVersion()
{
    return int(std::size(kSteps));
}

CloudStore::CloudStore(Connection& connection)
    : m_connection(connection), m_tables(connection, ensureSchema(connection))
{
}

QList<CloudFetchResult> CloudStore::fetchRecords(const QStringList& recordNames, const CloudFetchBounds& bounds)
{
    QStringList distinct;
    QSet<QString> seen;
    for (const QString& name : recordNames) {
        if (!seen.contains(name)) {
            seen.insert(name);
            distinct.append(name);
        }
    }
    QList<CloudFetchResult> results;
    if (distinct.isEmpty())
        return results;
    const QHash<QString, CloudRecord> records = readRecords(m_tables, nameableRecords(distinct), bounds);
    for (const QString& name : distinct) {
        const auto found = records.constFind(name);
        if (found != records.cend())
            results.append({name, *found});
        else
            results.append({name, unknownRecord(name)});
    }
    return results;
}

CloudRecord CloudStore::fetchRecord(const QString& recordName, const CloudFetchBounds& bounds)
{
    const QHash<QString, CloudRecord> records = readRecords(m_tables, nameableRecords({recordName}), bounds);
    const auto found = records.constFind(recordName);
    if (found == records.cend())
        throw unknownRecord(recordName);
    return *found;
}

CloudModifyResult CloudStore::modifyRecords(const QList<CloudRecord>& recordsToSave,
    const QStringList& recordNamesToDelete, const QString& writer, CloudSavePolicy policy)
{
    CloudModifyResult result;
    std::set<std::pair<QString, int>> changes;
    Transaction transaction(m_connection);

    for (const CloudRecord& record : recordsToSave) {
        const QString& name = record.recordName();
        const auto storable
            = [&](const QString& key) { return !key.contains(QChar(u'\0')) && isStorable(record.fields().value(key)); };
        if (name.isEmpty() || record.recordType().isEmpty() || name.contains(QChar(u'\0'))
            || record.recordType().contains(QChar(u'\0'))) {
            result.saveResults.insert(name, invalid(QStringLiteral("A record needs a type and a name")));
            continue;
        }
        if (!std::all_of(record.changedKeys().cbegin(), record.changedKeys().cend(), storable)) {
            result.saveResults.insert(name, invalid(QStringLiteral("A value of record %1 cannot be stored").arg(name)));
            continue;
        }
        Change change = Change::update;
        result.saveResults.insert(name, asSavepoint(m_connection, [&] {
            const Result created = m_tables.execute(
                "INSERT INTO @vimo_records (name, type) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING RETURNING name",
                {parameter(name), parameter(record.recordType())});
            change = created.rows() == 1 ? Change::creation : Change::update;
            const bool conditional = policy == CloudSavePolicy::ifUnchangedSinceRead;
            if (change == Change::update) {
                // Locked, so that no other writer deletes or changes it while its fields are written.
                const Result stored
                    = m_tables.execute("SELECT type FROM @vimo_records WHERE name = $1 FOR UPDATE", {parameter(name)});
                if (stored.rows() == 0)
                    throw CloudError(CloudErrorCode::serviceUnavailable,
                        QStringLiteral("Record %1 was deleted meanwhile").arg(name));
                if (stored.text(0, 0) != record.recordType())
                    throw invalid(
                        QStringLiteral("Record %1 exists with another type (%2)").arg(name, stored.text(0, 0)));
                if (conditional && (!record.isStored() || !changedKeysAsRead(m_tables, record)))
                    throw changedMeanwhile(name);
            } else if (conditional && record.isStored()) {
                throw changedMeanwhile(name); // deleted since it was read
            }
            for (const QString& key : record.changedKeys()) {
                const auto [kind, value] = encodeField(record.fields().value(key));
                m_tables.execute(
                    "INSERT INTO @vimo_fields (record_name, key, kind, value) VALUES ($1, $2, $3, $4) "
                    "ON CONFLICT (record_name, key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                    {parameter(name), parameter(key), parameter(qint64(kind)), parameter(value)});
            }
        }));
        if (!result.saveResults.value(name))
            changes.insert({record.recordType(), int(change)});
    }

    // One statement for the whole batch: thousands of expired devices cost one round trip.
    if (const QStringList nameable = nameableRecords(recordNamesToDelete); !nameable.isEmpty()) {
        const Result deleted = m_tables.execute(
            "DELETE FROM @vimo_records WHERE name IN (SELECT pg_catalog.jsonb_array_elements_text($1::jsonb)) "
            "RETURNING name, type",
            {jsonArray(nameable)});
        for (int row = 0; row < deleted.rows(); ++row) {
            changes.insert({deleted.text(row, 1), int(Change::deletion)});
            result.deleteResults.insert(deleted.text(row, 0), std::nullopt);
        }
    }
    for (const QString& name : recordNamesToDelete) {
        if (!result.deleteResults.contains(name))
            result.deleteResults.insert(name, unknownRecord(name));
    }

    // Sent at the commit, once per transaction however often it is asked for with the same text.
    for (const auto& [type, change] : changes) {
        m_tables.execute("SELECT pg_catalog.pg_notify($1, $2) FROM @vimo_subscriptions "
                         "WHERE record_type = $3 AND (fires_on & $4::integer) <> 0 LIMIT 1",
            {parameter(QString::fromLatin1(kNotificationChannel)), parameter(writer), parameter(type),
                parameter(qint64(change))});
    }
    transaction.commit();
    return result;
}

std::optional<CloudSubscription> CloudStore::subscription(const QString& subscriptionID)
{
    const Result row = m_tables.execute(
        "SELECT record_type, fires_on FROM @vimo_subscriptions WHERE id = $1", {parameter(subscriptionID)});
    if (row.rows() == 0)
        return std::nullopt;
    CloudSubscription subscription;
    subscription.subscriptionID = subscriptionID;
    subscription.recordType = row.text(0, 0);
    subscription.firesOn = CloudSubscription::FiresOn::fromInt(row.text(0, 1).toInt());
    return subscription;
}

void CloudStore::saveSubscription(const CloudSubscription& subscription)
{
    m_tables.execute("INSERT INTO @vimo_subscriptions (id, record_type, fires_on) VALUES ($1, $2, $3) "
                     "ON CONFLICT (id) DO UPDATE SET record_type = excluded.record_type, fires_on = excluded.fires_on",
        {parameter(subscription.subscriptionID), parameter(subscription.recordType),
            parameter(qint64(subscription.firesOn.toInt()))});
}

void CloudStore::announce(const QString& payload)
{
    m_connection.execute("SELECT pg_catalog.pg_notify($1, $2)",
        {parameter(QString::fromLatin1(kNotificationChannel)), parameter(payload)});
}

QString CloudStore::userRecordName()
{
    m_tables.execute("INSERT INTO @vimo_users (role, record_name) "
                     "VALUES (current_user, '_' || pg_catalog.md5(pg_catalog.gen_random_uuid()::text)) ON CONFLICT "
                     "(role) DO NOTHING");
    const Result row = m_tables.execute("SELECT record_name FROM @vimo_users WHERE role = current_user");
    if (row.rows() == 0)
        throw CloudError(CloudErrorCode::internalError, QStringLiteral("The cloud database has no user record"));
    return row.text(0, 0);
}

TimePoint CloudStore::serverTime()
{
    // clock_timestamp, not now(): the time of this statement, not of its transaction's start.
    const Result row = m_tables.execute("SELECT pg_catalog.date_part('epoch', pg_catalog.clock_timestamp())");
    const std::optional<double> unixTime = row.rows() == 1 ? finiteNumber(row.text(0, 0)) : std::nullopt;
    if (!unixTime)
        throw CloudError(CloudErrorCode::internalError, QStringLiteral("The cloud database gave no time"));
    return *unixTime - kReferenceDateUnixSeconds;
}

} // namespace vimo::pq
