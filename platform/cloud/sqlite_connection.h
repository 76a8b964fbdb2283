#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace vimo::sqlite {

// Every failure becomes a CloudError: a database that is busy past its timeout or cannot be
// opened is serviceUnavailable, anything else internalError.

class Statement;

// One connection, used by one thread at a time; never shared between concurrent jobs.
class Connection {
public:
    // Opens (or creates) the file with a busy timeout, so that writers of other processes are
    // waited for instead of failing at once.
    explicit Connection(const QString& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void execute(const char* sql);
    Statement prepare(const char* sql);

    sqlite3* handle() const { return m_db; }
    [[noreturn]] void fail(const QString& what) const;

private:
    sqlite3* m_db = nullptr;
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

    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    Value value(int column) const;

private:
    Connection& m_connection;
    sqlite3_stmt* m_statement = nullptr;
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
