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

bool isSecretKeyword(const QString& keyword)
{
    return std::any_of(std::begin(kSecretKeywords), std::end(kSecretKeywords),
        [&](const char* secret) { return keyword == QLatin1String(secret); });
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

qsizetype leadingSpaces(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && isSpace(text.at(at)))
        ++at;
    return at;
}

// Where a URI's scheme and its "://" end, or 0 when the text (after white space) starts with
// none. A scheme holds letters, digits and "+-.:" ("jdbc:postgresql"), so a path's slash before a
// "://" makes it no URI.
qsizetype schemeEnd(const QString& text)
{
    const qsizetype start = leadingSpaces(text);
    const qsizetype separator = text.indexOf(QLatin1String("://"), start);
    if (separator <= start || !isAsciiLetter(text.at(start)))
        return 0;
    for (qsizetype i = start + 1; i < separator; ++i) {
        const QChar c = text.at(i);
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'+' && c != u'-' && c != u'.' && c != u':')
            return 0;
    }
    return separator + 3;
}

// The schemes libpq reads, which it takes in lower case only.
bool hasPostgresScheme(const QString& text)
{
    const qsizetype start = leadingSpaces(text);
    const QStringView scheme = QStringView(text).mid(start, std::max<qsizetype>(schemeEnd(text) - 3 - start, 0));
    return scheme.compare(u"postgresql", Qt::CaseInsensitive) == 0
        || scheme.compare(u"postgres", Qt::CaseInsensitive) == 0;
}

// Whether the text opens as libpq's keyword=value settings do: a keyword, then "=".
bool opensWithKeyword(const QString& text)
{
    qsizetype at = leadingSpaces(text);
    if (at == text.size() || !(isAsciiLetter(text.at(at)) || text.at(at) == u'_'))
        return false;
    while (at < text.size() && (isAsciiLetter(text.at(at)) || isAsciiDigit(text.at(at)) || text.at(at) == u'_'))
        ++at;
    while (at < text.size() && isSpace(text.at(at)))
        ++at;
    return at < text.size() && text.at(at) == u'=';
}

// libpq ends a URI's user part at its first "@" and takes the rest up to the path as the host:
// a second "@" there means the user name or the password holds one.
bool hasUnencodedAt(const QString& text, qsizetype schemeLength)
{
    const qsizetype slash = text.indexOf(u'/', schemeLength);
    const qsizetype first = text.indexOf(u'@', schemeLength);
    if (first < 0 || (slash >= 0 && first > slash))
        return false;
    qsizetype hostEnd = text.size();
    for (const QChar end : {u'/', u'?'}) {
        const qsizetype found = text.indexOf(end, first);
        if (found >= 0)
            hostEnd = std::min(hostEnd, found);
    }
    const qsizetype second = text.indexOf(u'@', first + 1);
    return second >= 0 && second < hostEnd;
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

// The password spans of a URI, found as libpq finds them and, where a text is ambiguous (an '@'
// inside the password), with the wider reading.
QList<Span> uriSecretSpans(const QString& text, qsizetype schemeLength)
{
    QList<Span> spans;
    const qsizetype slash = text.indexOf(u'/', schemeLength);
    const qsizetype authorityEnd = slash < 0 ? text.size() : slash;
    const qsizetype at = authorityEnd > schemeLength ? text.lastIndexOf(u'@', authorityEnd - 1) : -1;
    if (at >= schemeLength) {
        const qsizetype colon = text.indexOf(u':', schemeLength);
        if (colon >= 0 && colon < at)
            spans.append({colon + 1, at - colon - 1});
    }
    const qsizetype query = text.indexOf(u'?', at >= schemeLength ? at + 1 : schemeLength);
    if (query < 0)
        return spans;
    for (qsizetype itemStart = query + 1; itemStart <= text.size();) {
        qsizetype itemEnd = text.indexOf(u'&', itemStart);
        if (itemEnd < 0)
            itemEnd = text.size();
        const qsizetype equals = text.indexOf(u'=', itemStart);
        if (equals >= 0 && equals < itemEnd
            && isSecretKeyword(QUrl::fromPercentEncoding(text.mid(itemStart, equals - itemStart).toUtf8())))
            spans.append({equals + 1, itemEnd - equals - 1});
        itemStart = itemEnd + 1;
    }
    return spans;
}

// The password spans of keyword=value settings, read as libpq reads them: a value is quoted with
// single quotes or ends at white space, and a backslash takes the next character as it is.
QList<Span> keyValueSecretSpans(const QString& text)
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
        const QString keyword = text.mid(keyStart, at - keyStart);
        skipSpaces();
        if (at >= size || text.at(at) != u'=') {
            // libpq gives up on a word without "=": after a password, that is the password's
            // rest, written with a space and no quotes.
            if (previousIsSecret)
                spans.last().second = size - spans.last().first;
            break;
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

const char* environmentVariable(const char* keyword)
{
    for (const PQconninfoOption* option = libpqOptions(); option && option->keyword; ++option) {
        if (qstrcmp(option->keyword, keyword) == 0)
            return option->envvar;
    }
    return nullptr;
}

} // namespace

Location::Location(QString text) : m_text(std::move(text))
{
    char* error = nullptr;
    const std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
        PQconninfoParse(forLibpq().constData(), &error), PQconninfoFree);
    const QString parseError = error ? QString::fromUtf8(error) : QString();
    PQfreemem(error);
    for (const PQconninfoOption* option = options.get(); option && option->keyword; ++option) {
        if (option->val)
            m_settings.append({QByteArray(option->keyword), QString::fromUtf8(option->val)});
    }
    const qsizetype scheme = schemeEnd(m_text);
    if (scheme > 0 && !hasPostgresScheme(m_text))
        m_problem = QStringLiteral("only postgresql:// and postgres:// URIs name a server");
    else if (scheme > 0 && hasUnencodedAt(m_text, scheme))
        m_problem = QStringLiteral("an @ in the user name or the password must be written as %40");
    else if (!options)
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
    return schemeEnd(m_text) > 0 || opensWithKeyword(m_text);
}

QByteArray Location::forLibpq() const
{
    if (!hasPostgresScheme(m_text))
        return m_text.toUtf8();
    const qsizetype scheme = schemeEnd(m_text);
    return (m_text.left(scheme).trimmed().toLower() + m_text.mid(scheme).trimmed()).toUtf8();
}

std::optional<QString> Location::setting(const char* keyword) const
{
    for (const auto& [key, value] : m_settings) {
        if (key == keyword)
            return value;
    }
    return std::nullopt;
}

// Where libpq takes a setting from: the text, else the service entry that the text (or
// PGSERVICE) names, else the setting's environment variable.
class Location::Sources {
public:
    explicit Sources(const Location& location) : m_location(location)
    {
        const QString service = location.setting("service").value_or(qEnvironmentVariable("PGSERVICE"));
        if (!service.isEmpty()) {
            m_entry = findServiceEntry(service);
            m_unknown = !m_entry;
        }
    }

    // Whether a host libpq is to reach is reached over the network. A named service entry that
    // cannot be found may name any host.
    bool reachNetworkHost() const
    {
        if (m_unknown)
            return true;
        const auto listed = [&](const char* keyword) { return value(keyword).value_or(QString()).split(u','); };
        const QStringList hosts = listed("host");
        const QStringList addresses = listed("hostaddr");
        for (qsizetype i = 0; i < std::max(hosts.size(), addresses.size()); ++i) {
            const QString address = addresses.value(i).trimmed();
            if (isNetworkHost(address.isEmpty() ? hosts.value(i).trimmed() : address))
                return true;
        }
        return false;
    }

    std::optional<QString> value(const char* keyword) const
    {
        if (auto written = m_location.setting(keyword))
            return written;
        if (m_entry) {
            const auto found = m_entry->constFind(QByteArray(keyword));
            if (found != m_entry->cend())
                return *found;
        }
        const char* variable = environmentVariable(keyword);
        if (variable && !qEnvironmentVariableIsEmpty(variable))
            return qEnvironmentVariable(variable);
        return std::nullopt;
    }

private:
    const Location& m_location;
    std::optional<ServiceEntry> m_entry;
    bool m_unknown = false;
};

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

QList<Location::Setting> Location::overrides()
{
    return {{"client_encoding", "UTF8"}};
}

QList<Span> Location::secretSpans() const
{
    const qsizetype scheme = schemeEnd(m_text);
    return scheme > 0 ? uriSecretSpans(m_text, scheme) : keyValueSecretSpans(m_text);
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
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first > b.first; });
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
