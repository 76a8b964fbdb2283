#include "platform/cloud/postgres_connection.h"

#include <QUrl>

#include <libpq-fe.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vimo::pq {
namespace {

CloudError unreachable()
{
    return CloudError(CloudErrorCode::networkFailure, QString::fromLatin1(sentence::unreachable), CloudFailure::unreachable);
}

bool startsWithUriScheme(const QString& text)
{
    return text.startsWith(u"postgresql://") || text.startsWith(u"postgres://");
}

// The password part of a URI as written (percent-encoded), or nothing.
std::optional<QString> rawPassword(const QString& uri)
{
    if (!startsWithUriScheme(uri))
        return std::nullopt;
    const qsizetype authorityStart = uri.indexOf(u"//") + 2;
    qsizetype authorityEnd = uri.size();
    for (const char16_t end : {u'/', u'?'}) {
        const qsizetype found = uri.indexOf(QChar(end), authorityStart);
        if (found >= 0)
            authorityEnd = std::min(authorityEnd, found);
    }
    const qsizetype at = uri.lastIndexOf(u'@', authorityEnd - 1);
    if (at < authorityStart)
        return std::nullopt;
    const qsizetype colon = uri.indexOf(u':', authorityStart);
    if (colon < 0 || colon > at)
        return std::nullopt;
    return uri.mid(colon + 1, at - colon - 1);
}

// The password of a "password=" query parameter, as written.
std::optional<QString> queryPassword(const QString& uri)
{
    const qsizetype query = uri.indexOf(u'?');
    if (query < 0)
        return std::nullopt;
    for (const QString& item : uri.mid(query + 1).split(u'&')) {
        if (item.startsWith(u"password="))
            return item.mid(9);
    }
    return std::nullopt;
}

CloudErrorCode codeOfState(const QByteArray& state)
{
    if (state.startsWith("08") || state == "57P01" || state == "57P02" || state == "57P03")
        return CloudErrorCode::networkFailure;
    if (state.startsWith("28"))
        return CloudErrorCode::notAuthenticated;
    if (state.startsWith("22") || state.startsWith("23"))
        return CloudErrorCode::invalidArguments;
    return CloudErrorCode::internalError;
}

} // namespace

Canceller::Canceller() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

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

Result::Result(pg_result* result) : m_result(result, PQclear) {}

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

QString maskedLocation(const QString& uri)
{
    const std::optional<QString> password = rawPassword(uri);
    QString masked = uri;
    if (password && !password->isEmpty()) {
        const qsizetype colon = uri.indexOf(u':', uri.indexOf(u"//") + 2);
        masked.replace(colon + 1, password->size(), QStringLiteral("***"));
    }
    if (const auto inQuery = queryPassword(masked); inQuery && !inQuery->isEmpty())
        masked.replace(QStringLiteral("password=") + *inQuery, QStringLiteral("password=***"));
    return masked;
}

QString withoutSecrets(QString message, const QString& uri)
{
    for (const auto& password : {rawPassword(uri), queryPassword(uri)}) {
        if (!password || password->isEmpty())
            continue;
        const QString decoded = QUrl::fromPercentEncoding(password->toUtf8());
        for (const QString& form : {*password, decoded}) {
            if (!form.isEmpty())
                message.replace(form, QStringLiteral("***"));
        }
    }
    return message;
}

Connection::Connection(const QString& uri, Timeouts timeouts, std::shared_ptr<const Canceller> canceller)
    : m_timeouts(timeouts), m_canceller(std::move(canceller)), m_uri(uri)
{
    try {
        connect(uri);
    } catch (...) {
        PQfinish(std::exchange(m_connection, nullptr)); // no destructor runs for a failed construction
        throw;
    }
}

Connection::~Connection()
{
    PQfinish(m_connection);
}

void Connection::connect(const QString& uri)
{
    const QByteArray database = uri.toUtf8();
    // The URI comes last so that what it says wins; libpq reads the environment, a service file
    // and the password file for whatever it leaves out.
    const char* const keywords[] = {"fallback_application_name", "dbname", nullptr};
    const char* const values[] = {"VimoLink", database.constData(), nullptr};
    m_connection = PQconnectStartParams(keywords, values, 1);
    if (!m_connection)
        throw unreachable();
    const Deadline deadline = std::chrono::steady_clock::now() + m_timeouts.connect;
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (PQstatus(m_connection) != CONNECTION_BAD && status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        if (!waitForSocket(status == PGRES_POLLING_WRITING, deadline))
            failConnection(QStringLiteral("no answer within %1 ms").arg(m_timeouts.connect.count()));
        status = PQconnectPoll(m_connection);
    }
    if (status != PGRES_POLLING_OK || PQstatus(m_connection) != CONNECTION_OK)
        failConnection(QString::fromUtf8(PQerrorMessage(m_connection)).trimmed());
    PQsetnonblocking(m_connection, 1);
}

void Connection::failConnection(const QString& detail)
{
    const bool refused = PQconnectionNeedsPassword(m_connection)
                         || detail.contains(QStringLiteral("authentication failed"), Qt::CaseInsensitive)
                         || (PQconnectionUsedPassword(m_connection) && detail.contains(QStringLiteral("password")));
    throw ServerError(refused ? CloudErrorCode::notAuthenticated : CloudErrorCode::networkFailure,
                      QString::fromLatin1(refused ? sentence::loginRefused : sentence::unreachable),
                      withoutSecrets(detail, m_uri));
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
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            timeout = int(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
        }
        pollfd entries[2] = {{PQsocket(m_connection), short(forWriting ? POLLOUT : POLLIN), 0}, {m_canceller->fd(), POLLIN, 0}};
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
    if (!PQsendQueryParams(m_connection, sql, int(parameters.size()), nullptr, values.data(), lengths.data(), nullptr, 0))
        throw ServerError(CloudErrorCode::networkFailure, QString::fromLatin1(sentence::unreachable),
                          QString::fromUtf8(PQerrorMessage(m_connection)).trimmed());
    return resultOf(deadline);
}

void Connection::executeScript(const char* sql)
{
    const Deadline deadline = requestDeadline();
    if (!PQsendQuery(m_connection, sql))
        throw ServerError(CloudErrorCode::networkFailure, QString::fromLatin1(sentence::unreachable),
                          QString::fromUtf8(PQerrorMessage(m_connection)).trimmed());
    resultOf(deadline);
}

// Sends what is queued, then reads until every result of the request is in. The last failed
// result decides the error; otherwise the last result is the answer.
Result Connection::resultOf(std::optional<Deadline> deadline)
{
    const auto lost = [&](const QString& detail) {
        // A connection that waited out its deadline may still be inside a request: never reuse it.
        PQfinish(std::exchange(m_connection, nullptr));
        return ServerError(CloudErrorCode::networkFailure, QString::fromLatin1(sentence::unreachable), detail);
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
                throw lost(QString::fromUtf8(PQerrorMessage(m_connection)).trimmed());
        }
        pg_result* raw = PQgetResult(m_connection);
        if (!raw)
            break;
        Result result(raw);
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_FATAL_ERROR) {
            const QByteArray state = PQresultErrorField(raw, PG_DIAG_SQLSTATE);
            const QString message = QString::fromUtf8(PQresultErrorMessage(raw)).trimmed();
            const CloudErrorCode code = isUsable() ? codeOfState(state) : CloudErrorCode::networkFailure;
            failure.emplace(code, code == CloudErrorCode::networkFailure ? QString::fromLatin1(sentence::unreachable) : message, message);
        }
        last = std::move(result);
    }
    if (failure)
        throw *failure;
    if (!isUsable())
        throw lost(QString::fromUtf8(PQerrorMessage(m_connection)).trimmed());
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
                throw ServerError(CloudErrorCode::networkFailure, QString::fromLatin1(sentence::unreachable),
                                  QStringLiteral("stopped"));
            return {};
        }
        if (!PQconsumeInput(m_connection) || !isUsable())
            throw ServerError(CloudErrorCode::networkFailure, QString::fromLatin1(sentence::unreachable),
                              QString::fromUtf8(PQerrorMessage(m_connection)).trimmed());
    }
}

} // namespace vimo::pq
