#pragma once

#include "platform/http/http_client.h"
#include "settings/update_rules.h"

#include <QObject>

namespace vimo {

class PreferredLanguages;

// Tells whether a newer version is published, on request only. Its state changes only on a real
// change. Every failed check prints one console line (area "update") saying why.
class MacUpdateChecker final : public QObject {
    Q_OBJECT
public:
    using State = UpdateState;

    struct Sources {
        HttpClient& http;
        const PreferredLanguages& languages;
        QString siteBase;    // must read "https://host/"; anything else fails every check
        QString version;     // the build's version setting; empty counts as missing
        QString buildNumber; // the build's build-number setting
        HttpLimits limits{};
    };

    explicit MacUpdateChecker(Sources sources, QObject* parent = nullptr);

    const State& state() const { return m_state; }
    QString currentVersion() const { return m_currentVersion; }
    qint64 currentBuild() const { return m_currentBuild; }

    // Fetches the manifest and sets the state; the outcome is the state. The checker may be
    // destroyed while this waits: nothing touches it afterwards.
    [[nodiscard]] QCoro::Task<> check();

    // The site's pages in the user's language, formed anew at each call; empty for a refused base.
    QUrl aboutURL() const;
    QUrl downloadURL() const;
    QUrl supportURL() const;
    QString pageLanguage() const;

Q_SIGNALS:
    void stateChanged();

private:
    void setState(State state);
    void fail(const QString& reason);

    Sources m_sources;
    UpdateSite m_site;
    QUrl m_manifestURL; // formed once
    QString m_currentVersion;
    qint64 m_currentBuild;
    State m_state;
};

} // namespace vimo
