#include "settings/update_rules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <limits>

namespace vimo {
namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

qsizetype digitRunEnd(QStringView text, qsizetype from)
{
    while (from < text.size() && isDigit(text[from]))
        ++from;
    return from;
}

// Two runs of digits by value: without leading zeros, the longer is larger; equal lengths compare
// digit by digit. No number is ever formed, so no length overflows.
int compareDigitRuns(QStringView a, QStringView b)
{
    const auto trimmed = [](QStringView run) {
        qsizetype zeros = 0;
        while (zeros < run.size() && run[zeros] == u'0')
            ++zeros;
        return run.mid(zeros);
    };
    a = trimmed(a);
    b = trimmed(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

} // namespace

std::optional<UpdateManifest> readUpdateManifest(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    if (!version.isString())
        return std::nullopt;
    UpdateManifest manifest{version.toString(), std::nullopt};
    const QJsonValue build = object.value(QLatin1String("build"));
    if (build.isUndefined() || build.isNull())
        return manifest;
    // The parser keeps integral numbers that fit 64 bits as integers (21.0 included).
    if (!build.isDouble() || build.toVariant().typeId() != QMetaType::LongLong)
        return std::nullopt;
    manifest.build = build.toInteger();
    return manifest;
}

int compareVersions(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const qsizetype endA = digitRunEnd(a, i);
            const qsizetype endB = digitRunEnd(b, j);
            if (const int order = compareDigitRuns(a.mid(i, endA - i), b.mid(j, endB - j)))
                return order;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    const bool aLeft = i < a.size();
    const bool bLeft = j < b.size();
    return int(aLeft) - int(bLeft);
}

UpdateState updateOutcome(const QString& currentVersion, qint64 currentBuild, const UpdateManifest& manifest)
{
    const int order = compareVersions(manifest.version, currentVersion);
    if (order > 0 || (order == 0 && manifest.build.value_or(0) > currentBuild))
        return UpdateState::available(manifest.version);
    return UpdateState::of(UpdateState::Kind::upToDate);
}

qint64 parseBuildNumber(QStringView text)
{
    qsizetype start = 0;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-'))
        start = 1;
    if (start == text.size())
        return 0;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return 0;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

QString pageLanguage(const QStringList& preferredLanguages)
{
    if (!preferredLanguages.isEmpty() && preferredLanguages.first().startsWith(QLatin1String("ru")))
        return QStringLiteral("ru");
    return QStringLiteral("en");
}

UpdateSite::UpdateSite(const QString& base) : m_base(base)
{
    const QUrl url(base, QUrl::StrictMode);
    m_valid = url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
        && url.userInfo().isEmpty() && url.path() == QLatin1String("/") && !url.hasQuery() && !url.hasFragment()
        && base.endsWith(u'/');
}

QUrl UpdateSite::address(const QString& path) const
{
    if (!m_valid)
        return {};
    return QUrl(m_base + path, QUrl::StrictMode);
}

QUrl UpdateSite::manifestURL() const
{
    return address(QStringLiteral("downloads/mac-version.json"));
}

QUrl UpdateSite::aboutURL(const QString& language) const
{
    return address(language + QLatin1String("/apps/vimo-link/about.html"));
}

QUrl UpdateSite::downloadURL(const QString& language) const
{
    return address(language + QLatin1String("/apps/vimo-link/download.html"));
}

QUrl UpdateSite::supportURL(const QString& language) const
{
    return address(language + QLatin1String("/support.html"));
}

} // namespace vimo
