#include "settings/mac_update_checker.h"

#include "platform/console/console.h"
#include "platform/locale/preferred_languages.h"

#include <QPointer>

namespace vimo {

MacUpdateChecker::MacUpdateChecker(Sources sources, QObject* parent)
    : QObject(parent),
      m_sources(std::move(sources)),
      m_site(m_sources.siteBase),
      m_manifestURL(m_site.manifestURL()),
      m_currentVersion(m_sources.version.isEmpty() ? QStringLiteral("1.0") : m_sources.version),
      m_currentBuild(parseBuildNumber(m_sources.buildNumber))
{
}

void MacUpdateChecker::setState(State state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void MacUpdateChecker::fail(const QString& reason)
{
    console::warning("update", QStringLiteral("Update check failed: ") + reason);
    setState(State::of(State::Kind::failed));
}

QCoro::Task<> MacUpdateChecker::check()
{
    setState(State::of(State::Kind::checking));
    if (!m_site.isValid()) {
        fail(QStringLiteral("the update site is not an https address ending in a slash"));
        co_return;
    }
    QPointer<MacUpdateChecker> self(this);
    const HttpResult result = co_await m_sources.http.get(m_manifestURL, m_sources.limits);
    if (!self)
        co_return;
    if (const auto* failure = std::get_if<HttpFailure>(&result)) {
        fail(failure->reason);
        co_return;
    }
    const HttpResponse& response = std::get<HttpResponse>(result);
    if (response.status != 200) {
        fail(QStringLiteral("the site answered with status %1").arg(response.status));
        co_return;
    }
    const std::optional<UpdateManifest> manifest = readUpdateManifest(response.body);
    if (!manifest) {
        fail(QStringLiteral("the manifest is not readable"));
        co_return;
    }
    setState(updateOutcome(m_currentVersion, m_currentBuild, *manifest));
}

QString MacUpdateChecker::pageLanguage() const
{
    return vimo::pageLanguage(m_sources.languages.languages());
}

QUrl MacUpdateChecker::aboutURL() const
{
    return m_site.aboutURL(pageLanguage());
}

QUrl MacUpdateChecker::downloadURL() const
{
    return m_site.downloadURL(pageLanguage());
}

QUrl MacUpdateChecker::supportURL() const
{
    return m_site.supportURL(pageLanguage());
}

} // namespace vimo
