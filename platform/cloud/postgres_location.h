#pragma once

#include "platform/cloud/postgres_service_file.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

namespace vimo::pq {

// A server location as libpq reads it: a "postgresql://" or "postgres://" URI, or a string of
// keyword=value settings ("host=db.example.net dbname=vimo").
class Location {
public:
    explicit Location(QString text);
    Location(const Location&) = delete;
    Location& operator=(const Location&) = delete;

    // Whether the text plainly names a server rather than a file: a URI of any scheme (in any case,
    // "jdbc:postgresql://" too, or with one slash), keyword=value settings whether libpq can read
    // them or not, any of these inside quotes or unusual spaces, or a relative path holding ":/",
    // "@" or "=" (a garbled address, never meant as a file).
    bool namesServer() const;
    // Why libpq cannot be given the text, with its passwords masked; nothing when it can.
    const std::optional<QString>& problem() const { return m_problem; }
    bool isValid() const { return !m_problem; }
    // The text as libpq is given it: libpq takes the scheme in lower case only.
    QByteArray forLibpq() const;

    // A setting as the text gives it (decoded), or nothing when the text leaves it out.
    std::optional<QString> setting(const char* keyword) const;

    // What follows looks, as libpq does, past the text to the service entry it names (or
    // PGSERVICE names) and to the environment, for whatever the text leaves out. The service files
    // are read once, by the first of these calls, on whichever thread makes it: never make it on
    // the main thread.

    // Why no connection can be made although libpq reads the text: the service entry cannot be
    // used, or a server reached by its address alone cannot be verified.
    std::optional<QString> unusable() const;

    // The sslmode asked for toward a network host that does not check the server's name, or
    // nothing.
    std::optional<QString> exposingSslMode() const;

    using Setting = std::pair<QByteArray, QByteArray>;
    // What libpq is given ahead of the text, for whatever nothing else sets: the server's identity
    // checked toward a network host, and keep-alives that find a vanished server.
    QList<Setting> defaults() const;
    // The service entry's settings as read once, given to libpq between the defaults and the text,
    // so that a file changed (or swapped) later changes nothing.
    QList<Setting> serviceSettings() const;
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

    // The service the text or PGSERVICE names; an empty name is a name (libpq looks it up).
    std::optional<QString> serviceName() const;
    // The service entry's lookup, made once; nothing when no service is named.
    const std::optional<ServiceLookup>& service() const;
    // Where the text writes a password, as (start, length).
    QList<std::pair<qsizetype, qsizetype>> secretSpans() const;
    // Each password as libpq reads it and as the text writes it, longest first.
    QStringList secretForms() const;
    // message without the words it quotes from a password: libpq quotes the word it stopped at,
    // which may be the rest of a password written with a space.
    QString withoutQuotedPieces(QString message) const;

    QString m_text;
    // The text without the quotes and spaces around it, as [start, end).
    qsizetype m_coreStart = 0;
    qsizetype m_coreEnd = 0;
    QList<std::pair<QByteArray, QString>> m_settings;
    std::optional<QString> m_problem;
    mutable std::once_flag m_serviceRead;
    mutable std::optional<ServiceLookup> m_service;
};

// The user's password in a location masked for showing ("postgresql://me:***@host/db"); a text
// without a password comes back unchanged.
QString maskedLocation(const QString& location);
// A message with every form of the location's passwords masked: some messages quote the text they
// could not read.
QString withoutSecrets(QString message, const QString& location);

} // namespace vimo::pq
