#include "platform/cloud/postgres_location.h"

#include "platform/cloud/postgres_service_file.h"
#include "platform/text/plain_text.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include <libpq-fe.h>

#include <algorithm>
#include <memory>

namespace vimo::pq {
namespace {

constexpr const char* kSecretKeywords[] = {"password", "sslpassword"};

// libpq takes keywords in lower case only, but a password written under another case is a
// password all the same to whoever reads the line.
bool isSecretKeyword(const QString& keyword)
{
    return std::any_of(std::begin(kSecretKeywords), std::end(kSecretKeywords),
        [&](const char* secret) { return keyword.compare(QLatin1String(secret), Qt::CaseInsensitive) == 0; });
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

bool isQuote(QChar c)
{
    return QStringView(u"'\"`\u2018\u2019\u201a\u201b\u201c\u201d\u201e\u00ab\u00bb").contains(c);
}

// What a desktop entry, an env file or a web page leaves around a value: quotes, and spaces other
// than ASCII ones (a no-break space, a byte order mark).
bool isWrapping(QChar c)
{
    return c.isSpace() || isQuote(c) || c == u'\ufeff' || c == u'\u200b' || c == u'\u2060';
}

qsizetype leadingSpaces(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && isSpace(text.at(at)))
        ++at;
    return at;
}

// A text read from its start: a URI's scheme and where its authority starts, as far as the text
// has them.
struct UriShape {
    qsizetype schemeStart = 0;
    qsizetype schemeLength = 0; // 0: no URI
    qsizetype authority = 0;
    bool twoSlashes = false;
};

// A scheme holds letters, digits and "+-.:" ("jdbc:postgresql") and ends with ":/": a path's
// slash before the first ":/" makes the text no URI.
UriShape uriShape(QStringView text)
{
    const qsizetype start = leadingSpaces(text.toString());
    const qsizetype slash = text.indexOf(u'/', start);
    if (slash <= start + 1 || text.at(slash - 1) != u':' || !isAsciiLetter(text.at(start)))
        return {};
    for (qsizetype i = start + 1; i < slash - 1; ++i) {
        const QChar c = text.at(i);
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.' && c != u':')
            return {};
    }
    const bool two = slash + 1 < text.size() && text.at(slash + 1) == u'/';
    return {start, slash - 1 - start, slash + (two ? 2 : 1), two};
}

// The schemes libpq reads, which it takes in lower case only.
bool hasPostgresScheme(QStringView text)
{
    const UriShape shape = uriShape(text);
    const QStringView scheme = text.mid(shape.schemeStart, shape.schemeLength);
    return shape.schemeLength > 0
        && (scheme.compare(u"postgresql", Qt::CaseInsensitive) == 0
            || scheme.compare(u"postgres", Qt::CaseInsensitive) == 0);
}

// Whether the text opens as libpq's keyword=value settings do: a keyword, then "=".
bool opensWithKeyword(QStringView text)
{
    qsizetype at = leadingSpaces(text.toString());
    if (at == text.size() || !(isAsciiLetter(text.at(at)) || text.at(at) == u'_'))
        return false;
    while (at < text.size() && (isAsciiLetter(text.at(at)) || isAsciiDigit(text.at(at)) || text.at(at) == u'_'))
        ++at;
    while (at < text.size() && isSpace(text.at(at)))
        ++at;
    return at < text.size() && text.at(at) == u'=';
}

qsizetype firstOf(QStringView text, QStringView characters, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (characters.contains(text.at(i)))
            return i;
    }
    return -1;
}

constexpr char kEncodeAt[] = "an @ in the user name or the password must be written as %40";
constexpr char kEncodeDelimiters[] = "a /, ? or # in the user name or the password must be written as %2F, %3F or %23";

// libpq ends a URI's user part at its first "@", unless a "/" comes first, and takes the rest up
// to the path as the host. Whatever it would read otherwise than the writer meant is refused:
// a user part holding "/", "?" or "#", an "@" in a setting of a URI without a path, a second "@".
std::optional<QString> userPartProblem(QStringView text, qsizetype authority)
{
    const qsizetype firstAt = text.indexOf(u'@', authority);
    if (firstAt < 0)
        return std::nullopt;
    const QStringView before = text.mid(authority, firstAt - authority);
    const qsizetype slash = text.indexOf(u'/', authority);
    if (slash < 0 || slash > firstAt) {
        if (firstOf(before, u"?#", 0) >= 0)
            return QString::fromLatin1(before.contains(u'=') ? kEncodeAt : kEncodeDelimiters);
        const qsizetype hostEnd = firstOf(text, u"/?", firstAt);
        const qsizetype second = text.indexOf(u'@', firstAt + 1);
        if (second >= 0 && (hostEnd < 0 || second < hostEnd))
            return QString::fromLatin1(kEncodeAt);
        return std::nullopt;
    }
    // No user part for libpq: the "@" is in the path or in the settings, where only a value may
    // hold it.
    const qsizetype query = text.indexOf(u'?', authority);
    if (query >= 0 && query < firstAt) {
        const qsizetype item = std::max(text.lastIndexOf(u'&', firstAt), query);
        if (text.indexOf(u'=', item) >= 0 && text.indexOf(u'=', item) < firstAt)
            return std::nullopt;
    }
    return QString::fromLatin1(kEncodeDelimiters);
}

// Why a text that names a server is no address libpq reads as its writer meant, or nothing.
std::optional<QString> shapeProblem(QStringView core, bool wrapped)
{
    const UriShape uri = uriShape(core);
    if (wrapped)
        return QStringLiteral("the address is written inside quotes or unusual spaces; write it without them");
    if (uri.schemeLength == 0) {
        if (opensWithKeyword(core))
            return std::nullopt;
        return QStringLiteral(
            "neither a postgresql:// URI nor keyword=value settings; a file is named by its full path");
    }
    if (!hasPostgresScheme(core))
        return QStringLiteral("only postgresql:// and postgres:// URIs name a server");
    if (!uri.twoSlashes)
        return QStringLiteral("a postgresql:// address starts with two slashes");
    return userPartProblem(core, uri.authority);
}

bool isLoopback(const QString& host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0 || host.compare(u"localhost.", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// An entry of a host list that reaches the server over the network.
bool isNetworkHost(const QString& host)
{
    return !host.isEmpty() && !host.startsWith(u'/') && !host.startsWith(u'@') && !isLoopback(host);
}

using Span = std::pair<qsizetype, qsizetype>;

// The password values of the settings after the "?" at or after from. A setting may also start
// after any later "?": libpq reads one inside a bracketed host ("[::1?]") as part of the host, and
// the next one opens the settings.
void addQuerySecrets(QList<Span>& spans, QStringView text, qsizetype from)
{
    const qsizetype query = from < 0 ? -1 : text.indexOf(u'?', from);
    if (query < 0)
        return;
    // A password keyword, even percent-encoded, is short: looking no further for its "=" keeps a
    // text of many "?" linear.
    constexpr qsizetype kLongestKeyword = 64;
    qsizetype itemEnd = -1;
    for (qsizetype start = query + 1; start <= text.size();) {
        if (itemEnd < start) {
            itemEnd = text.indexOf(u'&', start);
            if (itemEnd < 0)
                itemEnd = text.size();
        }
        const QStringView head = text.mid(start, std::min(itemEnd - start, kLongestKeyword + 1));
        const qsizetype equals = head.indexOf(u'=');
        if (equals >= 0 && isSecretKeyword(QUrl::fromPercentEncoding(head.first(equals).toUtf8())))
            spans.append({start + equals + 1, itemEnd - start - equals - 1});
        const qsizetype next = firstOf(text, u"?&", start);
        if (next < 0)
            break;
        start = next + 1;
    }
}

// The password spans of a URI (or of a text garbled from one), found as libpq finds them and as
// every other reading of an ambiguous text finds them: an "@" or a "/" inside the password, an
// authority ended by "/" or "?".
QList<Span> uriSecretSpans(QStringView text, qsizetype authority)
{
    QList<Span> spans;
    const auto addPassword = [&](qsizetype at) {
        const qsizetype colon = text.indexOf(u':', authority);
        if (colon >= 0 && colon < at)
            spans.append({colon + 1, at - colon - 1});
    };
    const qsizetype authorityEnd = firstOf(text, u"/?", authority);
    const qsizetype end = authorityEnd < 0 ? text.size() : authorityEnd;
    const qsizetype lastAt = end > authority ? text.lastIndexOf(u'@', end - 1) : -1;
    const qsizetype credentialsEnd = lastAt >= authority ? lastAt : -1;
    if (credentialsEnd >= 0)
        addPassword(credentialsEnd);
    // A user part that holds "/", "?" or "#" (refused, but shown).
    const qsizetype firstAt = text.indexOf(u'@', authority);
    if (firstAt >= 0 && firstOf(text.mid(authority, firstAt - authority), u"=&", 0) < 0)
        addPassword(firstAt);
    addQuerySecrets(spans, text, authority);
    addQuerySecrets(spans, text, credentialsEnd);
    addQuerySecrets(spans, text, firstAt);
    return spans;
}

// The password spans of keyword=value settings, read as libpq reads them: a value is quoted with
// single quotes or ends at white space, and a backslash takes the next character as it is.
QList<Span> keyValueSecretSpans(QStringView text)
{
    QList<Span> spans;
    const qsizetype size = text.size();
    qsizetype at = 0;
    bool previousIsSecret = false;
    const auto skipSpaces = [&] {
        while (at < size && isSpace(text.at(at)))
            ++at;
    };
    for (;;) {
        skipSpaces();
        if (at >= size)
            break;
        const qsizetype keyStart = at;
        while (at < size && text.at(at) != u'=' && !isSpace(text.at(at)))
            ++at;
        const QString keyword = text.mid(keyStart, at - keyStart).toString();
        skipSpaces();
        if (at >= size || text.at(at) != u'=') {
            // libpq gives up on a word without "=": after a password, that is the password's
            // rest, written with a space and no quotes. Elsewhere the settings after it are still
            // shown, and their passwords masked.
            if (previousIsSecret) {
                spans.last().second = size - spans.last().first;
                break;
            }
            continue;
        }
        ++at;
        skipSpaces();
        const qsizetype valueStart = at;
        const bool quoted = at < size && text.at(at) == u'\'';
        if (quoted)
            ++at;
        while (at < size) {
            const QChar c = text.at(at);
            if (c == u'\\') {
                at += 2;
            } else if (quoted ? c == u'\'' : isSpace(c)) {
                at += quoted ? 1 : 0;
                break;
            } else {
                ++at;
            }
        }
        at = std::min(at, size);
        previousIsSecret = isSecretKeyword(keyword);
        if (previousIsSecret)
            spans.append({valueStart, at - valueStart});
    }
    return spans;
}

// Overlapping spans as one, in order.
QList<Span> merged(QList<Span> spans)
{
    std::sort(spans.begin(), spans.end());
    QList<Span> joined;
    for (const Span& span : spans) {
        if (!joined.isEmpty() && span.first <= joined.last().first + joined.last().second) {
            Span& last = joined.last();
            last.second = std::max(last.first + last.second, span.first + span.second) - last.first;
        } else {
            joined.append(span);
        }
    }
    return joined;
}

const char* environmentVariable(const char* keyword)
{
    for (const PQconninfoOption* option = libpqOptions(); option && option->keyword; ++option) {
        if (qstrcmp(option->keyword, keyword) == 0)
            return option->envvar;
    }
    return nullptr;
}

} // namespace

Location::Location(QString text) : m_text(std::move(text)), m_coreEnd(m_text.size())
{
    bool quoted = false;
    for (; m_coreStart < m_coreEnd && isWrapping(m_text.at(m_coreStart)); ++m_coreStart)
        quoted = quoted || isQuote(m_text.at(m_coreStart));
    // Settings may end with a quoted value ("password='a b'"): a quote at the end wraps only
    // what opens with one.
    while (m_coreEnd > m_coreStart && isWrapping(m_text.at(m_coreEnd - 1))
        && (quoted || !isQuote(m_text.at(m_coreEnd - 1))))
        --m_coreEnd;
    const QStringView core = QStringView(m_text).mid(m_coreStart, m_coreEnd - m_coreStart);
    const bool wrapped
        = std::any_of(m_text.cbegin(), m_text.cbegin() + m_coreStart, [](QChar c) { return !isSpace(c); })
        || std::any_of(m_text.cbegin() + m_coreEnd, m_text.cend(), [](QChar c) { return !isSpace(c); });

    char* error = nullptr;
    const std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
        PQconninfoParse(forLibpq().constData(), &error), PQconninfoFree);
    const QString parseError = error ? QString::fromUtf8(error) : QString();
    PQfreemem(error);
    for (const PQconninfoOption* option = options.get(); option && option->keyword; ++option) {
        if (option->val)
            m_settings.append({QByteArray(option->keyword), QString::fromUtf8(option->val)});
    }
    if (namesServer())
        m_problem = shapeProblem(core, wrapped);
    if (!m_problem && !options)
        m_problem = withoutQuotedPieces(withoutSecrets(displayLine(parseError.simplified(), 200)));
}

QString Location::withoutQuotedPieces(QString message) const
{
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    QStringList written;
    for (const auto& [start, length] : secretSpans())
        written << m_text.mid(start, length);
    for (const QRegularExpressionMatch& match : quoted.globalMatch(QString(message))) {
        const QString piece = match.captured(1);
        if (piece.size() > 1 && std::any_of(written.cbegin(), written.cend(), [&](const QString& secret) {
                return secret.contains(piece);
            }))
            message.replace(u'"' + piece + u'"', QStringLiteral("\"***\""));
    }
    return message;
}

bool Location::namesServer() const
{
    const QStringView core = QStringView(m_text).mid(m_coreStart, m_coreEnd - m_coreStart);
    if (uriShape(core).schemeLength > 0 || opensWithKeyword(core))
        return true;
    // A relative path is made in whatever folder the program was started from: one that holds
    // these is a garbled address, and a file named after it would carry its password.
    return !core.trimmed().startsWith(u'/')
        && (core.contains(QLatin1String(":/")) || core.contains(u'@') || core.contains(u'='));
}

QByteArray Location::forLibpq() const
{
    if (!hasPostgresScheme(m_text))
        return m_text.toUtf8();
    const UriShape uri = uriShape(m_text);
    const qsizetype schemeEnd = uri.schemeStart + uri.schemeLength;
    return (m_text.left(schemeEnd).trimmed().toLower() + m_text.mid(schemeEnd).trimmed()).toUtf8();
}

std::optional<QString> Location::setting(const char* keyword) const
{
    for (const auto& [key, value] : m_settings) {
        if (key == keyword)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> Location::serviceName() const
{
    if (auto written = setting("service"))
        return written;
    if (qEnvironmentVariableIsSet("PGSERVICE"))
        return qEnvironmentVariable("PGSERVICE");
    return std::nullopt;
}

const std::optional<ServiceLookup>& Location::service() const
{
    std::call_once(m_serviceRead, [this] {
        if (const auto name = serviceName())
            m_service = findServiceEntry(*name);
    });
    return m_service;
}

// Where libpq takes a setting from: the text, else the service entry that the text (or
// PGSERVICE) names, else the setting's environment variable.
class Location::Sources {
public:
    explicit Sources(const Location& location) : m_location(location), m_service(location.service()) { }

    // The host list paired with the address list, as libpq pairs them.
    struct Host {
        QString name;
        QString address;
    };
    QList<Host> hosts() const
    {
        const auto listed = [&](const char* keyword) { return value(keyword).value_or(QString()).split(u','); };
        const QStringList names = listed("host");
        const QStringList addresses = listed("hostaddr");
        QList<Host> hosts;
        for (qsizetype i = 0; i < std::max(names.size(), addresses.size()); ++i)
            hosts.append({names.value(i).trimmed(), addresses.value(i).trimmed()});
        return hosts;
    }

    // Whether a host libpq is to reach is reached over the network. A named service entry that
    // cannot be found may name any host.
    bool reachNetworkHost() const
    {
        if (m_service && !m_service->entry)
            return true;
        const QList<Host> all = hosts();
        return std::any_of(all.cbegin(), all.cend(),
            [](const Host& host) { return isNetworkHost(host.address.isEmpty() ? host.name : host.address); });
    }

    std::optional<QString> value(const char* keyword) const
    {
        if (auto written = m_location.setting(keyword))
            return written;
        if (m_service && m_service->entry) {
            const auto found = m_service->entry->constFind(QByteArray(keyword));
            if (found != m_service->entry->cend())
                return *found;
        }
        const char* variable = environmentVariable(keyword);
        if (variable && !qEnvironmentVariableIsEmpty(variable))
            return qEnvironmentVariable(variable);
        return std::nullopt;
    }

    // The sslmode libpq is to use: the one set somewhere, else the application's default.
    QString sslMode() const
    {
        if (auto set = value("sslmode"))
            return *set;
        return reachNetworkHost() ? QStringLiteral("verify-full") : QString();
    }

private:
    const Location& m_location;
    const std::optional<ServiceLookup>& m_service;
};

std::optional<QString> Location::unusable() const
{
    if (service() && service()->problem)
        return service()->problem;
    const Sources sources(*this);
    if (sources.sslMode() != u"verify-full")
        return std::nullopt;
    const QList<Sources::Host> hosts = sources.hosts();
    const bool addressAlone = std::any_of(hosts.cbegin(), hosts.cend(),
        [](const Sources::Host& host) { return host.name.isEmpty() && isNetworkHost(host.address); });
    if (addressAlone) {
        return QStringLiteral("a server reached by hostaddr alone cannot be verified (sslmode=verify-full): add "
                              "host=<the name in its certificate>");
    }
    return std::nullopt;
}

std::optional<QString> Location::exposingSslMode() const
{
    const Sources sources(*this);
    if (!sources.reachNetworkHost())
        return std::nullopt;
    const QString mode = sources.value("sslmode").value_or(QString());
    // Channel binding proves the server without sending the password.
    if (mode.isEmpty() || mode == u"verify-full" || sources.value("channel_binding") == u"require")
        return std::nullopt;
    return mode;
}

QList<Location::Setting> Location::defaults() const
{
    const Sources sources(*this);
    QList<Setting> settings;
    for (const Setting& setting : {Setting{"keepalives", "1"}, Setting{"keepalives_idle", "10"},
             Setting{"keepalives_interval", "5"}, Setting{"keepalives_count", "3"}}) {
        if (!sources.value(setting.first.constData()))
            settings.append(setting);
    }
    if (sources.reachNetworkHost() && !sources.value("sslmode"))
        settings.append(Setting{"sslmode", "verify-full"});
    return settings;
}

QList<Location::Setting> Location::serviceSettings() const
{
    QList<Setting> settings;
    if (service() && service()->entry) {
        for (auto found = service()->entry->cbegin(); found != service()->entry->cend(); ++found)
            settings.append({found.key(), found.value().toUtf8()});
    }
    return settings;
}

QList<Location::Setting> Location::overrides()
{
    return {{"client_encoding", "UTF8"}};
}

QList<Span> Location::secretSpans() const
{
    const QStringView core = QStringView(m_text).mid(m_coreStart, m_coreEnd - m_coreStart);
    const UriShape uri = uriShape(core);
    QList<Span> spans;
    if (uri.schemeLength > 0)
        spans = uriSecretSpans(core, uri.authority);
    else if (opensWithKeyword(core) || !core.contains(u'@'))
        spans = keyValueSecretSpans(core);
    else // a user and password written without a scheme
        spans = uriSecretSpans(core, 0);
    for (Span& span : spans)
        span.first += m_coreStart;
    return merged(spans);
}

QStringList Location::secretForms() const
{
    QStringList forms;
    for (const char* keyword : kSecretKeywords) {
        if (const auto secret = setting(keyword))
            forms << *secret << QString::fromLatin1(QUrl::toPercentEncoding(*secret));
    }
    for (const auto& [start, length] : secretSpans()) {
        const QString written = m_text.mid(start, length);
        forms << written << QUrl::fromPercentEncoding(written.toUtf8());
    }
    // A password that is also the role's or the database's name is shown as that anyway.
    for (const auto& [keyword, value] : m_settings) {
        if (!isSecretKeyword(QString::fromLatin1(keyword)))
            forms.removeAll(value);
    }
    forms.removeAll(QString());
    forms.removeDuplicates();
    std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return forms;
}

QString Location::masked() const
{
    QString shown = m_text;
    QList<Span> spans = secretSpans();
    std::reverse(spans.begin(), spans.end());
    for (const auto& [start, length] : spans) {
        if (length > 0)
            shown.replace(start, length, QStringLiteral("***"));
    }
    return shown;
}

QString Location::withoutSecrets(QString message) const
{
    for (const QString& form : secretForms())
        message.replace(form, QStringLiteral("***"));
    return message;
}

QString maskedLocation(const QString& location)
{
    return Location(location).masked();
}

QString withoutSecrets(QString message, const QString& location)
{
    return Location(location).withoutSecrets(std::move(message));
}

} // namespace vimo::pq
