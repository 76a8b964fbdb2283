#include "platform/cloud/sqlite_connection.h"

#include "platform/cloud/cloud_database.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>
#include <unistd.h>

#include <thread>

namespace vimo::sqlite {
namespace {

constexpr int kBusyTimeoutMilliseconds = 5000;
// Between two tries of a statement that SQLite does not wait for.
constexpr std::chrono::milliseconds kBusyRetryPause{2};
// Virtual machine steps between two looks at the clock: well under a millisecond of work.
constexpr int kStepsPerDeadlineCheck = 10'000;

CloudErrorCode codeFor(int result)
{
    switch (result & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_INTERRUPT: return CloudErrorCode::serviceUnavailable;
    default: return CloudErrorCode::internalError;
    }
}

// An existing file that cannot be opened is no missing one: SQLite gives the same answer when it
// may not make the write-ahead log's index beside the file (a read-only medium or folder).
CloudFailure cannotOpen(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return CloudFailure::notFound;
    const bool writable = ::access(QFile::encodeName(path).constData(), W_OK) == 0
        && ::access(QFile::encodeName(file.absolutePath()).constData(), W_OK) == 0;
    return writable ? CloudFailure::failed : CloudFailure::readOnly;
}

// What the person at the status line is told; the message with the statement goes to the console.
CloudFailure failureFor(int result, const QString& path)
{
    switch (result & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_PERM: return CloudFailure::readOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return CloudFailure::damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return CloudFailure::busy;
    case SQLITE_CANTOPEN: return cannotOpen(path);
    default: return CloudFailure::failed;
    }
}

void configure(sqlite3* db, int option, int value)
{
    if (sqlite3_db_config(db, option, value, nullptr) != SQLITE_OK)
        throw CloudError(
            CloudErrorCode::internalError, QStringLiteral("The cloud database could not be opened safely"));
}

} // namespace

Connection::Connection(const QString& path, std::chrono::milliseconds jobLimit) : m_path(path), m_jobLimit(jobLimit)
{
    // The main thread must never wait for the file.
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread());

    const QByteArray file = path.toUtf8();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int result = sqlite3_open_v2(file.constData(), &m_db, flags, nullptr);
    if (result != SQLITE_OK) {
        const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw CloudError(codeFor(result),
            QStringLiteral("The cloud database at %1 could not be opened: %2").arg(path, message),
            failureFor(result, path));
    }
    try {
        configure(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1);
        configure(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0);
        configure(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0);
        configure(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
        configure(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0);
    } catch (...) {
        sqlite3_close(m_db);
        throw;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMilliseconds);
    sqlite3_progress_handler(m_db, kStepsPerDeadlineCheck, &Connection::checkDeadline, this);
    startJob();
}

void Connection::startJob()
{
    m_deadline = std::chrono::steady_clock::now() + m_jobLimit;
}

int Connection::checkDeadline(void* connection)
{
    return std::chrono::steady_clock::now() > static_cast<const Connection*>(connection)->m_deadline ? 1 : 0;
}

Connection::~Connection()
{
    sqlite3_close(m_db);
}

void Connection::execute(const char* sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sql));
}

void Connection::executeWhileBusy(const char* sql)
{
    for (;;) {
        const int result = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        if (result == SQLITE_OK)
            return;
        if ((result & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() > m_deadline)
            fail(QString::fromUtf8(sql));
        std::this_thread::sleep_for(kBusyRetryPause);
    }
}

Statement Connection::prepare(const char* sql)
{
    return Statement(*this, sql);
}

void Connection::fail(const QString& what) const
{
    const int result = sqlite3_extended_errcode(m_db);
    // A job past its deadline is interrupted: the database was too busy to answer in time.
    if ((result & 0xff) == SQLITE_INTERRUPT)
        throw CloudError(CloudErrorCode::serviceUnavailable,
            QStringLiteral("The cloud database did not finish in time (%1)").arg(what), CloudFailure::busy);
    throw CloudError(codeFor(result),
        QStringLiteral("The cloud database failed (%1): %2").arg(what, QString::fromUtf8(sqlite3_errmsg(m_db))),
        failureFor(result, m_path));
}

Statement::Statement(Connection& connection, const char* sql) : m_connection(connection)
{
    if (sqlite3_prepare_v2(connection.handle(), sql, -1, &m_statement, nullptr) != SQLITE_OK)
        connection.fail(QString::fromUtf8(sql));
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Statement::Statement(Statement&& other) noexcept
    : m_connection(other.m_connection), m_statement(std::exchange(other.m_statement, nullptr))
{
}

Statement& Statement::bind(int index, const Value& value)
{
    int result = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
        result = sqlite3_bind_null(m_statement, index);
    } else if (const auto* number = std::get_if<qint64>(&value)) {
        result = sqlite3_bind_int64(m_statement, index, *number);
    } else if (const auto* real = std::get_if<double>(&value)) {
        result = sqlite3_bind_double(m_statement, index, *real);
    } else if (const auto* text = std::get_if<QString>(&value)) {
        const QByteArray utf8 = text->toUtf8();
        result = sqlite3_bind_text64(
            m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
        const QByteArray& bytes = std::get<QByteArray>(value);
        // A null pointer would bind SQL NULL; an empty value must stay an empty blob.
        static const char empty = 0;
        result = sqlite3_bind_blob64(m_statement, index, bytes.isEmpty() ? &empty : bytes.constData(),
            sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    if (result != SQLITE_OK)
        m_connection.fail(QStringLiteral("bind"));
    return *this;
}

bool Statement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    m_connection.fail(QString::fromUtf8(sqlite3_sql(m_statement)));
}

void Statement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

int Statement::checkedBytes(int column) const
{
    const int bytes = sqlite3_column_bytes(m_statement, column);
    if (const auto limit = m_limits.find(column); limit != m_limits.end() && bytes > limit->second)
        throw CloudError(CloudErrorCode::internalError,
            QStringLiteral("The cloud database handed over a value larger than asked for (%1)")
                .arg(QString::fromUtf8(sqlite3_sql(m_statement))));
    return bytes;
}

QString Statement::text(int column) const
{
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(chars, checkedBytes(column));
}

QByteArray Statement::blob(int column) const
{
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    return QByteArray(bytes, checkedBytes(column));
}

Value Statement::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER: return integer(column);
    case SQLITE_FLOAT: return real(column);
    case SQLITE_TEXT: return text(column);
    case SQLITE_BLOB: return blob(column);
    default: return std::monostate{};
    }
}

Transaction::Transaction(Connection& connection, Kind kind) : m_connection(connection)
{
    // A writer takes the write lock at once, so it waits in the busy handler instead of failing
    // when it upgrades from reading.
    connection.execute(kind == Kind::write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

Transaction::~Transaction()
{
    if (m_open)
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    m_connection.execute("COMMIT");
    m_open = false;
}

} // namespace vimo::sqlite
