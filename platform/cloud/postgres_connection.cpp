#include "platform/cloud/postgres_connection.h"

#include "platform/cloud/postgres_location.h"
#include "platform/console/console.h"
#include "platform/text/plain_text.h"

#include <QRegularExpression>

#include <libpq-fe.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace vimo::pq {
namespace {

CloudError unreachable()
{
    return CloudError(
        CloudErrorCode::networkFailure, QString::fromLatin1(sentence::unreachable), CloudFailure::unreachable);
}

// Server texts are the server's to choose: one line, no hidden controls, bounded.
constexpr qsizetype kLongestServerText = 240;
// A server that keeps talking is heard a few times per connection.
constexpr int kMostNoticesShown = 3;
// libpq's cancel request waits until the server closes its end, which a vanished server never does.
constexpr std::chrono::seconds kCancelPatience{2};

// libpq aligns its texts with double spaces ("FATAL:  ..."): one line, single-spaced.
QString serverText(const QString& text)
{
    return displayLine(text.simplified(), kLongestServerText);
}

QString serverText(const char* text)
{
    return serverText(QString::fromUtf8(text));
}

// A connection's failure as libpq words it in verbose mode ("FATAL:  3D000: database "x" does not
// exist", then "LOCATION:  ..."): the last state the server gave, and the text without the states
// and the source locations.
struct ConnectionFailure {
    QByteArray state;
    QString text;
};

ConnectionFailure readConnectionFailure(const char* message)
{
    static const QRegularExpression stateAfterSeverity(QStringLiteral(":  ([0-9A-Z]{5}): "));
    ConnectionFailure failure;
    QStringList lines = QString::fromUtf8(message).split(u'\n');
    lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("LOCATION:")); });
    QString text = lines.join(u'\n');
    for (const QRegularExpressionMatch& match : stateAfterSeverity.globalMatch(text))
        failure.state = match.captured(1).toLatin1();
    failure.text = serverText(text.replace(stateAfterSeverity, QStringLiteral(": ")));
    return failure;
}

struct StateMeaning {
    CloudErrorCode code;
    CloudFailure failure;
};

StateMeaning meaningOfState(const QByteArray& state)
{
    if (state.startsWith("08") || state == "57P01" || state == "57P02" || state == "57P03")
        return {CloudErrorCode::networkFailure, CloudFailure::unreachable};
    if (state.startsWith("28"))
        return {CloudErrorCode::notAuthenticated, CloudFailure::unspecified};
    // A read-only role or transaction, or a standby server.
    if (state == "25006")
        return {CloudErrorCode::internalError, CloudFailure::readOnly};
    if (state == "42501")
        return {CloudErrorCode::internalError, CloudFailure::refused};
    // The session's own bounds ended a wait (lock_timeout, statement_timeout).
    if (state == "55P03" || state == "57014")
        return {CloudErrorCode::serviceUnavailable, CloudFailure::busy};
    if (state.startsWith("22") || state.startsWith("23"))
        return {CloudErrorCode::invalidArguments, CloudFailure::unspecified};
    return {CloudErrorCode::internalError, CloudFailure::unspecified};
}

// Sent by the shared sender and waited for a short while only, so that giving a connection up
// never hangs on the server.
void requestCancel(pg_conn* connection)
{
    const std::shared_ptr<PGcancel> request(PQgetCancel(connection), PQfreeCancel);
    if (!request)
        return;
    (void)CancelSender::shared().send(
        [request] {
            std::array<char, 256> reason{};
            PQcancel(request.get(), reason.data(), int(reason.size()));
        },
        kCancelPatience);
}

ServerError lostConnection(const QString& detail)
{
    return ServerError(CloudErrorCode::networkFailure, QString::fromLatin1(sentence::unreachable), detail);
}

} // namespace

std::optional<ServerError> unreadableLocation(const QString& location)
{
    const Location readable(location);
    if (!readable.problem())
        return std::nullopt;
    return ServerError(
        CloudErrorCode::invalidArguments, QString::fromLatin1(sentence::unreadableAddress), *readable.problem());
}

std::optional<ServerError> unusableLocation(const Location& location)
{
    const std::optional<QString> problem = location.problem() ? location.problem() : location.unusable();
    if (!problem)
        return std::nullopt;
    return ServerError(CloudErrorCode::invalidArguments, QString::fromLatin1(sentence::unreadableAddress), *problem);
}

struct CancelSender::State {
    struct Job {
        std::function<void()> request;
        std::shared_ptr<std::promise<void>> sent;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> waiting;
    bool threadRuns = false;

    void serve()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            if (!wake.wait_for(lock, kIdleLife, [&] { return !waiting.empty(); })) {
                threadRuns = false;
                return;
            }
            Job job = std::move(waiting.front());
            waiting.pop_front();
            lock.unlock();
            job.request();
            job.sent->set_value();
            lock.lock();
        }
    }
};

CancelSender::CancelSender() : m_state(std::make_shared<State>())
{
}

CancelSender& CancelSender::shared()
{
    static auto* const sender = new CancelSender;
    return *sender;
}

bool CancelSender::send(std::function<void()> request, std::chrono::milliseconds patience)
{
    auto sent = std::make_shared<std::promise<void>>();
    const std::future<void> done = sent->get_future();
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->waiting.size() >= size_t(kMostWaiting))
            return false;
        m_state->waiting.push_back({std::move(request), std::move(sent)});
        if (!std::exchange(m_state->threadRuns, true))
            std::thread([state = m_state] { state->serve(); }).detach();
    }
    m_state->wake.notify_one();
    return done.wait_for(patience) == std::future_status::ready;
}

Canceller::Canceller() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

Canceller::~Canceller()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void Canceller::cancel()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
}

bool Canceller::isCancelled() const
{
    pollfd entry{m_fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

Result::Result(pg_result* result) : m_result(result, PQclear)
{
}

int Result::rows() const
{
    return PQntuples(m_result.get());
}

bool Result::isNull(int row, int column) const
{
    return PQgetisnull(m_result.get(), row, column) != 0;
}

QString Result::text(int row, int column) const
{
    return QString::fromUtf8(PQgetvalue(m_result.get(), row, column), PQgetlength(m_result.get(), row, column));
}

QByteArray Result::bytes(int row, int column) const
{
    return QByteArray(PQgetvalue(m_result.get(), row, column), PQgetlength(m_result.get(), row, column));
}

Connection::Connection(const QString& uri, Timeouts timeouts, std::shared_ptr<const Canceller> canceller)
    : Connection(std::make_shared<const Location>(uri), timeouts, std::move(canceller))
{
}

Connection::Connection(
    std::shared_ptr<const Location> location, Timeouts timeouts, std::shared_ptr<const Canceller> canceller)
    : m_timeouts(timeouts), m_canceller(std::move(canceller)), m_location(std::move(location))
{
    try {
        connect();
    } catch (...) {
        PQfinish(std::exchange(m_connection, nullptr)); // no destructor runs for a failed construction
        throw;
    }
}

Connection::~Connection()
{
    PQfinish(m_connection);
}

void Connection::connect()
{
    if (auto unusable = unusableLocation(*m_location))
        throw *unusable;
    const QByteArray database = m_location->forLibpq();
    // What the URI says wins over the defaults and the service entry ahead of it; libpq reads the
    // environment and the password file for whatever is left out. The overrides after it win over
    // all of these.
    const QList<Location::Setting> defaults = m_location->defaults();
    const QList<Location::Setting> service = m_location->serviceSettings();
    const QList<Location::Setting> overrides = Location::overrides();
    std::vector<const char*> keywords{"fallback_application_name"};
    std::vector<const char*> values{"VimoLink"};
    const auto add = [&](const QList<Location::Setting>& settings) {
        for (const auto& [keyword, value] : settings) {
            keywords.push_back(keyword.constData());
            values.push_back(value.constData());
        }
    };
    // libpq expands only the first dbname: the entry's own comes after the text's, where the text
    // sets none.
    QList<Location::Setting> entry;
    QList<Location::Setting> entryDatabase;
    for (const Location::Setting& setting : service)
        (setting.first == "dbname" ? entryDatabase : entry).append(setting);
    if (m_location->setting("dbname"))
        entryDatabase.clear();
    add(defaults);
    add(entry);
    keywords.push_back("dbname");
    values.push_back(database.constData());
    add(entryDatabase);
    add(overrides);
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    m_connection = PQconnectStartParams(keywords.data(), values.data(), 1);
    if (!m_connection)
        throw unreachable();
    PQsetNoticeReceiver(m_connection, &Connection::receiveNotice, this);
    // The server's refusal then names its state, which tells a refusal from an outage.
    PQsetErrorVerbosity(m_connection, PQERRORS_VERBOSE);
    const Deadline deadline = std::chrono::steady_clock::now() + m_timeouts.connect;
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (PQstatus(m_connection) != CONNECTION_BAD && status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        if (!waitForSocket(status == PGRES_POLLING_WRITING, deadline))
            failConnection(
                QStringLiteral("no answer within %1 ms").arg(m_timeouts.connect.count()).toUtf8().constData());
        status = PQconnectPoll(m_connection);
    }
    if (status != PGRES_POLLING_OK || PQstatus(m_connection) != CONNECTION_OK)
        failConnection(PQerrorMessage(m_connection));
    PQsetErrorVerbosity(m_connection, PQERRORS_DEFAULT);
    PQsetnonblocking(m_connection, 1);
    configureSession();
}

void Connection::configureSession()
{
    // Names resolve in the system catalog alone (the tables are named with their schema): nothing
    // another role creates can stand in for a function or a table.
    execute("SELECT pg_catalog.set_config(l.name, l.value, false) FROM (VALUES "
            "('search_path', 'pg_catalog, pg_temp', true), ('client_min_messages', 'warning', true), "
            "('statement_timeout', $1::text, false), ('lock_timeout', $1::text, false), "
            "('idle_in_transaction_session_timeout', $1::text, false), ('idle_session_timeout', '0', false)) "
            "AS l (name, value, always) "
            "JOIN pg_catalog.pg_settings s ON s.name = l.name WHERE l.always OR s.source <> 'client'",
        {QByteArray::number(qint64(m_timeouts.serverLimit().count()))});
}

void Connection::receiveNotice(void* connection, const pg_result* notice)
{
    auto* self = static_cast<Connection*>(connection);
    const QByteArray severity(PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED));
    if (severity == "FATAL" || severity == "PANIC") {
        const char* primary = PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY);
        self->m_lastWords = serverText(primary ? primary : PQresultErrorMessage(notice));
        return;
    }
    if (self->m_noticesShown++ < kMostNoticesShown)
        console::warning(
            "sync", QStringLiteral("The cloud server says: %1").arg(serverText(PQresultErrorMessage(notice))));
}

QString Connection::lossDetail() const
{
    return m_lastWords.isEmpty() ? serverText(PQerrorMessage(m_connection)) : m_lastWords;
}

void Connection::abandon()
{
    if (m_connection && PQtransactionStatus(m_connection) == PQTRANS_ACTIVE)
        requestCancel(m_connection);
    PQfinish(std::exchange(m_connection, nullptr));
}

void Connection::failConnection(const char* message)
{
    const auto [state, detail] = readConnectionFailure(message);
    auto code = CloudErrorCode::networkFailure;
    const char* said = sentence::unreachable;
    if (PQconnectionNeedsPassword(m_connection) || state.startsWith("28")
        || detail.contains(QStringLiteral("authentication failed"), Qt::CaseInsensitive)
        || (PQconnectionUsedPassword(m_connection) && detail.contains(QStringLiteral("password")))) {
        code = CloudErrorCode::notAuthenticated;
        said = sentence::loginRefused;
    } else if (state == "3D000" || state == "42501") { // no such database; no right to connect to it
        code = CloudErrorCode::notAuthenticated;
        said = sentence::connectionRefused;
    } else if (state == "53300") { // too many connections
        code = CloudErrorCode::serviceUnavailable;
        said = sentence::connectionRefused;
    } else if (detail.contains(QStringLiteral("SSL was required"))
        || detail.contains(QStringLiteral("GSSAPI encryption required"))) {
        throw ServerError(code, QString::fromLatin1(sentence::noEncryption), m_location->withoutSecrets(detail),
            CloudFailure::unspecified);
    }
    throw ServerError(code, QString::fromLatin1(said), m_location->withoutSecrets(detail)).withState(state);
}

Deadline Connection::requestDeadline() const
{
    return std::chrono::steady_clock::now() + m_timeouts.request;
}

bool Connection::waitForSocket(bool forWriting, std::optional<Deadline> deadline)
{
    for (;;) {
        if (m_canceller->isCancelled())
            return false;
        int timeout = -1;
        if (deadline) {
            const auto left
                = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            timeout = int(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
        }
        pollfd entries[2]
            = {{PQsocket(m_connection), short(forWriting ? POLLOUT : POLLIN), 0}, {m_canceller->fd(), POLLIN, 0}};
        const int ready = ::poll(entries, 2, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || entries[1].revents != 0)
            return false;
        if (entries[0].revents != 0)
            return true;
    }
}

bool Connection::isUsable() const
{
    return m_connection && PQstatus(m_connection) == CONNECTION_OK;
}

bool Connection::stillOpen()
{
    if (!isUsable())
        return false;
    // A server that ends the connection sends its reason, then closes: reading both takes more
    // than one look. Nothing else arrives on an idle connection.
    for (int look = 0; look < 4 && isUsable(); ++look) {
        pollfd entry{PQsocket(m_connection), POLLIN, 0};
        if (::poll(&entry, 1, 0) <= 0 || !PQconsumeInput(m_connection))
            break;
    }
    return isUsable();
}

int Connection::serverVersion() const
{
    return PQserverVersion(m_connection);
}

Result Connection::execute(const char* sql, const QList<Parameter>& parameters)
{
    std::vector<const char*> values;
    std::vector<int> lengths;
    values.reserve(size_t(parameters.size()));
    lengths.reserve(size_t(parameters.size()));
    for (const Parameter& parameter : parameters) {
        values.push_back(parameter ? parameter->constData() : nullptr);
        lengths.push_back(parameter ? int(parameter->size()) : 0);
    }
    const Deadline deadline = requestDeadline();
    if (!PQsendQueryParams(
            m_connection, sql, int(parameters.size()), nullptr, values.data(), lengths.data(), nullptr, 0))
        throw lostConnection(lossDetail());
    return resultOf(deadline);
}

void Connection::executeScript(const char* sql)
{
    const Deadline deadline = requestDeadline();
    if (!PQsendQuery(m_connection, sql))
        throw lostConnection(lossDetail());
    resultOf(deadline);
}

// Sends what is queued, then reads until every result of the request is in. The last failed
// result decides the error; otherwise the last result is the answer.
Result Connection::resultOf(std::optional<Deadline> deadline)
{
    const auto lost = [&](const QString& detail) {
        // A connection that waited out its deadline is still inside the request: the server stops
        // it, and the connection is never reused.
        abandon();
        return lostConnection(detail);
    };
    for (int flushed = PQflush(m_connection); flushed != 0; flushed = PQflush(m_connection)) {
        if (flushed < 0 || !waitForSocket(true, deadline))
            throw lost(QStringLiteral("the request could not be sent"));
    }
    std::optional<Result> last;
    std::optional<ServerError> failure;
    for (;;) {
        while (PQisBusy(m_connection)) {
            if (!waitForSocket(false, deadline))
                throw lost(QStringLiteral("no answer within %1 ms").arg(m_timeouts.request.count()));
            if (!PQconsumeInput(m_connection))
                throw lost(lossDetail());
        }
        pg_result* raw = PQgetResult(m_connection);
        if (!raw)
            break;
        Result result(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_FATAL_ERROR) {
            const char* primary = PQresultErrorField(raw, PG_DIAG_MESSAGE_PRIMARY);
            // The server's own words, without libpq's "ERROR:" before them.
            const QString detail = serverText(primary ? primary : PQresultErrorMessage(raw));
            const QByteArray state(PQresultErrorField(raw, PG_DIAG_SQLSTATE));
            const StateMeaning meaning = isUsable()
                ? meaningOfState(state)
                : StateMeaning{CloudErrorCode::networkFailure, CloudFailure::unreachable};
            const bool lostConnection = meaning.code == CloudErrorCode::networkFailure;
            QString message = lostConnection ? QString::fromLatin1(sentence::unreachable) : detail;
            if (state == "22P05") { // a character the database's encoding has no place for
                message
                    = QStringLiteral("The cloud database's encoding (%1) cannot hold this name: VimoLink needs "
                                     "a UTF8 database")
                          .arg(displayLine(QString::fromUtf8(PQparameterStatus(m_connection, "server_encoding")), 40));
            }
            failure.emplace(meaning.code, message, lostConnection && !m_lastWords.isEmpty() ? m_lastWords : detail,
                lostConnection ? CloudFailure::unreachable : meaning.failure);
            failure->withState(state);
        }
        last = std::move(result);
    }
    if (failure)
        throw *failure;
    if (!isUsable())
        throw lost(lossDetail());
    return last ? std::move(*last) : Result(nullptr);
}

QList<QByteArray> Connection::takeNotifications()
{
    QList<QByteArray> payloads;
    while (PGnotify* notification = PQnotifies(m_connection)) {
        payloads.append(QByteArray(notification->extra));
        PQfreemem(notification);
    }
    return payloads;
}

QList<QByteArray> Connection::waitForNotifications(Deadline deadline)
{
    for (;;) {
        QList<QByteArray> payloads = takeNotifications();
        if (!payloads.isEmpty() || std::chrono::steady_clock::now() >= deadline)
            return payloads;
        if (!waitForSocket(false, deadline)) {
            if (m_canceller->isCancelled() || std::chrono::steady_clock::now() < deadline)
                throw lostConnection(QStringLiteral("stopped"));
            return {};
        }
        if (!PQconsumeInput(m_connection) || !isUsable())
            throw lostConnection(lossDetail());
    }
}

} // namespace vimo::pq
