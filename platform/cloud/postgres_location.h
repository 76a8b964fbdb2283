#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>

namespace vimo::pq {

// A server location as libpq reads it: a "postgresql://" or "postgres://" URI, or a string of
// keyword=value settings ("host=db.example.net dbname=vimo").
class Location {
public:
    explicit Location(QString text);

    bool isValid() const { return m_valid; }
    // Whether the text is a server's URI (valid or not) or libpq's keyword=value settings.
    bool namesServer() const;

    // A setting as the text gives it (decoded), or nothing when the text leaves it out.
    std::optional<QString> setting(const char* keyword) const;

    // Whether a host it names is reached over the network: neither a Unix socket nor loopback.
    bool namesNetworkHost() const;
    // The sslmode the text asks for toward a network host that leaves the password and the
    // readings open to anyone on the way, or nothing.
    std::optional<QString> exposingSslMode() const;

    using Setting = std::pair<QByteArray, QByteArray>;
    // What libpq is given ahead of the text, so that whatever the text says wins: the server's
    // identity checked toward a network host, and keep-alives that find a vanished server.
    QList<Setting> defaults() const;

    // The text with every password masked, for showing.
    QString masked() const;
    // message with every form of the text's passwords masked.
    QString withoutSecrets(QString message) const;

private:
    // Where the text writes a password, as (start, length).
    QList<std::pair<qsizetype, qsizetype>> secretSpans() const;
    // Each password as libpq reads it and as the text writes it, longest first.
    QStringList secretForms() const;

    QString m_text;
    bool m_valid = false;
    QList<std::pair<QByteArray, QString>> m_settings;
};

// The user's password in a location masked for showing ("postgresql://me:***@host/db"); a text
// without a password comes back unchanged.
QString maskedLocation(const QString& location);
// A message with every form of the location's passwords masked: some messages quote the text they
// could not read.
QString withoutSecrets(QString message, const QString& location);

} // namespace vimo::pq
