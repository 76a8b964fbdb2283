#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace vimo::sqlite {

// Every failure becomes a CloudError: a database that is busy past its timeout or cannot be
// opened is serviceUnavailable, anything else internalError.

// The file is shared with every other writer of it, so what it holds besides our tables is not
// ours to run: triggers and views are off, functions in its schema are limited to harmless ones,
// and its schema cannot be written through this connection.

class Statement;

// One connection, used by one thread at a time; never shared between concurrent jobs.
class Connection {
public:
    // Long enough for a writer that first waits out the busy timeout; a job past it is stopped.
    static constexpr std::chrono::milliseconds kJobLimit{10'000};

    // Opens (or creates) the file with a busy timeout, so that writers of other processes are
    // waited for instead of failing at once. The job limit starts now.
    explicit Connection(const QString& path, std::chrono::milliseconds jobLimit = kJobLimit);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void execute(const char* sql);
    // For a statement that needs a lock SQLite does not wait for in its busy handler (switching
    // the journal mode): asked again while busy, until the job's deadline.
    void executeWhileBusy(const char* sql);
    Statement prepare(const char* sql);

    // For a connection kept across jobs: the next job gets the whole limit again. A statement
    // still running past the limit ends as a failure.
    void startJob();

    sqlite3* handle() const { return m_db; }
    [[noreturn]] void fail(const QString& what) const;

private:
    static int checkDeadline(void* connection);

    QString m_path;
    sqlite3* m_db = nullptr;
    std::chrono::milliseconds m_jobLimit;
    std::chrono::steady_clock::time_point m_deadline;
};

using Value = std::variant<std::monostate, qint64, double, QString, QByteArray>;

class Statement {
public:
    Statement(Connection& connection, const char* sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    // Parameters are numbered from 1; text is never spliced into the SQL.
    Statement& bind(int index, const Value& value);
    // True while a row is available.
    bool step();
    // Clears the bindings too, ready for the next row.
    void reset();
    // No text or blob of the column longer than this is ever copied out of the statement: reading
    // one fails. For a statement that leaves large values where they are stored, so that none is
    // read by mistake.
    void limitHandedOverBytes(int column, qint64 bytes) { m_limits.insert_or_assign(column, bytes); }

    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    Value value(int column) const;

private:
    // The bytes of a text or blob column, within the limit.
    int checkedBytes(int column) const;

    Connection& m_connection;
    sqlite3_stmt* m_statement = nullptr;
    std::map<int, qint64> m_limits;
};

// BEGIN on construction, ROLLBACK unless commit() ran.
class Transaction {
public:
    enum class Kind { read, write };
    Transaction(Connection& connection, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Connection& m_connection;
    bool m_open = true;
};

} // namespace vimo::sqlite
