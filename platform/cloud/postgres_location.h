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

    // Whether the text plainly names a server rather than a file: a URI of any scheme (in any case,
    // "jdbc:postgresql://" too), or keyword=value settings, whether libpq can read them or not.
    bool namesServer() const;
    // Why libpq cannot be given the text, with its passwords masked; nothing when it can.
    const std::optional<QString>& problem() const { return m_problem; }
    bool isValid() const { return !m_problem; }
    // The text as libpq is given it: libpq takes the scheme in lower case only.
    QByteArray forLibpq() const;

    // A setting as the text gives it (decoded), or nothing when the text leaves it out.
    std::optional<QString> setting(const char* keyword) const;

    // What follows looks, as libpq does, past the text to the service entry it names (or
    // PGSERVICE names) and to the environment, for whatever the text leaves out.

    // The sslmode asked for toward a network host that leaves the password and the readings open
    // to anyone on the way, or nothing.
    std::optional<QString> exposingSslMode() const;

    using Setting = std::pair<QByteArray, QByteArray>;
    // What libpq is given ahead of the text, for whatever nothing else sets: the server's identity
    // checked toward a network host, and keep-alives that find a vanished server.
    QList<Setting> defaults() const;
    // What libpq is given after the text, whatever it says: the application reads and writes
    // UTF-8 alone.
    static QList<Setting> overrides();

    // The text with every password masked, for showing.
    QString masked() const;
    // message with every form of the text's passwords masked, except where a password is written
    // as another setting too (a role named as its password): masking that would tell it.
    QString withoutSecrets(QString message) const;

private:
    class Sources;

    // Where the text writes a password, as (start, length).
    QList<std::pair<qsizetype, qsizetype>> secretSpans() const;
    // Each password as libpq reads it and as the text writes it, longest first.
    QStringList secretForms() const;
    // message without the words it quotes from a password: libpq quotes the word it stopped at,
    // which may be the rest of a password written with a space.
    QString withoutQuotedPieces(QString message) const;

    QString m_text;
    QList<std::pair<QByteArray, QString>> m_settings;
    std::optional<QString> m_problem;
};

// The user's password in a location masked for showing ("postgresql://me:***@host/db"); a text
// without a password comes back unchanged.
QString maskedLocation(const QString& location);
// A message with every form of the location's passwords masked: some messages quote the text they
// could not read.
QString withoutSecrets(QString message, const QString& location);

} // namespace vimo::pq
