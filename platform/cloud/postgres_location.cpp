#include "platform/cloud/postgres_location.h"

#include <QHostAddress>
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

qsizetype uriSchemeLength(const QString& text)
{
    for (const QLatin1String scheme : {QLatin1String("postgresql://"), QLatin1String("postgres://")}) {
        if (text.startsWith(scheme))
            return scheme.size();
    }
    return 0;
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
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
        if (at >= size || text.at(at) != u'=')
            break;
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
        if (isSecretKeyword(keyword))
            spans.append({valueStart, at - valueStart});
    }
    return spans;
}

} // namespace

Location::Location(QString text) : m_text(std::move(text))
{
    char* error = nullptr;
    const std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
        PQconninfoParse(m_text.toUtf8().constData(), &error), PQconninfoFree);
    PQfreemem(error);
    m_valid = options != nullptr;
    for (const PQconninfoOption* option = options.get(); option && option->keyword; ++option) {
        if (option->val)
            m_settings.append({QByteArray(option->keyword), QString::fromUtf8(option->val)});
    }
}

bool Location::namesServer() const
{
    return uriSchemeLength(m_text) > 0 || (m_valid && m_text.contains(u'='));
}

std::optional<QString> Location::setting(const char* keyword) const
{
    for (const auto& [key, value] : m_settings) {
        if (key == keyword)
            return value;
    }
    return std::nullopt;
}

bool Location::namesNetworkHost() const
{
    // What the text leaves out, libpq takes from the environment.
    const auto listed = [&](const char* keyword, const char* variable) {
        return setting(keyword).value_or(qEnvironmentVariable(variable)).split(u',');
    };
    const QStringList hosts = listed("host", "PGHOST");
    const QStringList addresses = listed("hostaddr", "PGHOSTADDR");
    for (qsizetype i = 0; i < std::max(hosts.size(), addresses.size()); ++i) {
        const QString address = addresses.value(i).trimmed();
        if (isNetworkHost(address.isEmpty() ? hosts.value(i).trimmed() : address))
            return true;
    }
    return false;
}

std::optional<QString> Location::exposingSslMode() const
{
    if (!namesNetworkHost())
        return std::nullopt;
    const QString mode = setting("sslmode").value_or(qEnvironmentVariable("PGSSLMODE"));
    const QString binding = setting("channel_binding").value_or(qEnvironmentVariable("PGCHANNELBINDING"));
    // Channel binding proves the server without sending the password.
    if (mode.isEmpty() || mode == u"verify-full" || binding == u"require")
        return std::nullopt;
    return mode;
}

QList<Location::Setting> Location::defaults() const
{
    QList<Setting> settings{
        {"keepalives", "1"}, {"keepalives_idle", "10"}, {"keepalives_interval", "5"}, {"keepalives_count", "3"}};
    if (namesNetworkHost() && !setting("sslmode") && qEnvironmentVariableIsEmpty("PGSSLMODE"))
        settings.append(Setting{"sslmode", "verify-full"});
    return settings;
}

QList<Span> Location::secretSpans() const
{
    const qsizetype scheme = uriSchemeLength(m_text);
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
    return withoutSecrets(shown);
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
