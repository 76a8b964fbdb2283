#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace vimo {

// The published version, read from the update manifest.
struct UpdateManifest {
    QString version;
    std::optional<qint64> build; // missing when absent or null

    bool operator==(const UpdateManifest&) const = default;
};

// The outcome of the last update check, or checking while one runs. Cases in this order.
struct UpdateState {
    enum class Kind { available, idle, checking, upToDate, failed };

    Kind kind = Kind::idle;
    QString version; // the published version, for available only

    static UpdateState available(QString version) { return {Kind::available, std::move(version)}; }
    static UpdateState of(Kind kind) { return {kind, {}}; }

    bool operator==(const UpdateState&) const = default;
};

// A JSON object with a string "version" and an optional integral "build" within 64 bits (21.0
// reads as 21; 21.5 and "21" do not); other keys are ignored. Anything else gives nothing.
std::optional<UpdateManifest> readUpdateManifest(const QByteArray& body);

// Whole strings compared as people read versions: runs of ASCII digits by their value (any
// length, leading zeros ignored), other characters by UTF-16 code unit, and a string that is the
// start of the other is the older one (1.4 before 1.4.0). Negative: a is older; 0: the same;
// positive: a is newer.
int compareVersions(QStringView a, QStringView b);

// What a manifest says to a running version and build: newer version, or the same version with a
// larger build (a missing build counting as 0), is available; anything else is up to date.
UpdateState updateOutcome(const QString& currentVersion, qint64 currentBuild, const UpdateManifest& manifest);

// A build number setting: an optional sign, then decimal digits within 64 bits; anything else 0.
qint64 parseBuildNumber(QStringView text);

// "ru" when the first preferred language is Russian, else "en".
QString pageLanguage(const QStringList& preferredLanguages);

// The maker's web site: "https://host/" (a port is allowed), nothing else. The manifest and page
// addresses are formed from it; for any other base there are none.
class UpdateSite {
public:
    explicit UpdateSite(const QString& base);

    bool isValid() const { return m_valid; }
    QUrl manifestURL() const;
    QUrl aboutURL(const QString& language) const;
    QUrl downloadURL(const QString& language) const;
    QUrl supportURL(const QString& language) const;

private:
    QUrl address(const QString& path) const;

    QString m_base;
    bool m_valid;
};

} // namespace vimo
