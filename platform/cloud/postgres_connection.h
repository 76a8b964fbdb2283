#pragma once

#include "platform/cloud/cloud_database.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct pg_conn;
struct pg_result;

namespace vimo::pq {

class Location;

using Deadline = std::chrono::steady_clock::time_point;

// How long a connection may take to come up, and a request to be answered, before the server counts
// as unreachable. A server that accepts and never answers costs one of these, on a worker.
struct Timeouts {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds request{30'000};

    // The server gives up a statement, a lock wait or an idle transaction by itself a little before
    // the client stops waiting, so that nothing is left running after the client gave up.
    std::chrono::milliseconds serverLimit() const { return request * 5 / 6; }
};

// Wakes every wait of one database's connections at once, so that a shutdown never waits for a
// server that does not answer. Shared by the connections and their owner; any thread may cancel.
class Canceller {
public:
    Canceller();
    ~Canceller();
    Canceller(const Canceller&) = delete;
    Canceller& operator=(const Canceller&) = delete;

    void cancel();
    bool isCancelled() const;
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// A failure with libpq's own words for the log; the description is the sentence the user reads.
class ServerError : public CloudError {
public:
    ServerError(CloudErrorCode code, QString description, QString detail, CloudFailure failure)
        : CloudError(code, std::move(description), failure), m_detail(std::move(detail))
    {
    }
    ServerError(CloudErrorCode code, QString description, QString detail)
        : ServerError(code, std::move(description), std::move(detail),
            code == CloudErrorCode::networkFailure ? CloudFailure::unreachable : CloudFailure::unspecified)
    {
    }
    const QString& detail() const { return m_detail; }
    // The server's SQLSTATE, where it gave one.
    const QByteArray& state() const { return m_state; }
    ServerError& withState(QByteArray state)
    {
        m_state = std::move(state);
        return *this;
    }

private:
    QString m_detail;
    QByteArray m_state;
};

// Sends cancel requests one after another on one thread of its own, made when needed and ended
// once idle: a cancel to a vanished server waits until the network gives up, and a thread per
// request would pile up. At most kMostWaiting requests wait behind the one in progress; one beyond
// that is dropped, and the server's own statement_timeout ends its statement.
class CancelSender {
public:
    static constexpr int kMostWaiting = 8;
    static constexpr std::chrono::seconds kIdleLife{10};

    CancelSender();
    // The process's own, never destroyed: its thread may still wait on a vanished server at exit.
    static CancelSender& shared();

    // Hands the request over and waits up to patience for it to be sent; false when it was not
    // (dropped, or still waiting).
    bool send(std::function<void()> request, std::chrono::milliseconds patience);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// One statement parameter: text (libpq's text format), or NULL.
using Parameter = std::optional<QByteArray>;

// The rows of one statement, read in text format.
class Result {
public:
    explicit Result(pg_result* result);

    int rows() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    QByteArray bytes(int row, int column) const;

private:
    std::shared_ptr<pg_result> m_result;
};

// One libpq connection, used by one thread at a time. Every wait (for the network, for an answer)
// ends at a deadline or when the canceller fires, and then fails with networkFailure: a server that
// accepts and never answers holds a worker for one timeout, never for ever.
class Connection {
public:
    // Connects to the server of the URI (libpq's form; the password may also come from the
    // environment, a service file or the password file). Throws networkFailure when the server
    // cannot be reached, notAuthenticated when it refuses the login or the database,
    // serviceUnavailable when it has no room for another connection, and invalidArguments when
    // libpq cannot read the URI. The session speaks UTF-8, resolves names in the system catalog
    // alone, and bounds its statements (see Timeouts::serverLimit) unless the URI's own options
    // set a bound.
    Connection(const QString& uri, Timeouts timeouts, std::shared_ptr<const Canceller> canceller);
    // The same, to a location whose service entry is read once for all its connections.
    Connection(std::shared_ptr<const Location> location, Timeouts timeouts, std::shared_ptr<const Canceller> canceller);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement with its parameters bound, never spliced into the text.
    Result execute(const char* sql, const QList<Parameter>& parameters = {});
    // Each statement of a script without parameters; for the schema.
    void executeScript(const char* sql);

    int serverVersion() const;
    bool isUsable() const;
    // Whether the server has not closed the connection meanwhile (a restart, an administrator
    // ending it); looks without waiting.
    bool stillOpen();

    // Waits until notifications arrive or the deadline passes (then none); throws networkFailure
    // when the connection breaks or the canceller fires.
    QList<QByteArray> waitForNotifications(Deadline deadline);

private:
    Deadline requestDeadline() const;
    // Waits until the socket can be read (or written) or the deadline passes; false at the deadline.
    bool waitForSocket(bool forWriting, std::optional<Deadline> deadline);
    void connect();
    void configureSession();
    Result resultOf(std::optional<Deadline> deadline);
    // Asks the server to stop the statement in progress, then drops the connection.
    void abandon();
    // A notice is shown a few times per connection; the server's last words before it ends the
    // connection are kept for the line that says the connection was lost.
    static void receiveNotice(void* connection, const pg_result* notice);
    // Why the connection broke: the server's last words, else libpq's.
    QString lossDetail() const;
    // Throws the failure that libpq's message describes.
    [[noreturn]] void failConnection(const char* message);
    QList<QByteArray> takeNotifications();

    pg_conn* m_connection = nullptr;
    Timeouts m_timeouts;
    std::shared_ptr<const Canceller> m_canceller;
    std::shared_ptr<const Location> m_location;
    int m_noticesShown = 0;
    QString m_lastWords;
};

// What the description of each failure says; also the texts the account status stands for.
namespace sentence {
inline constexpr char unreachable[] = "The cloud server cannot be reached";
inline constexpr char loginRefused[] = "The cloud server refused the login";
// The server answered and turned the connection away: no such database, no right to connect to
// it, or no room for another connection.
inline constexpr char connectionRefused[] = "The cloud server refused the connection";
inline constexpr char unreadableAddress[] = "The cloud server's address cannot be read";
inline constexpr char noEncryption[] = "The cloud server offers no encrypted connection, which the address asks for";
} // namespace sentence

// The failure of every connection to a location that libpq cannot read, or nothing when it can.
std::optional<ServerError> unreadableLocation(const QString& location);
// The same, and also when the service entry it names cannot be used or the server cannot be
// verified as asked: reads the service files (once per location), so never on the main thread.
std::optional<ServerError> unusableLocation(const Location& location);

} // namespace vimo::pq
