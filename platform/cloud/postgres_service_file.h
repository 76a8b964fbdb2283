#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <libpq-fe.h>

#include <optional>

namespace vimo::pq {

// The settings of one service entry of libpq's connection service file, by keyword.
using ServiceEntry = QHash<QByteArray, QString>;

// libpq's options with nothing set: every keyword it knows, with its environment variable.
const PQconninfoOption* libpqOptions();

// The entry of service found where libpq looks for it: the file PGSERVICEFILE names, else
// ~/.pg_service.conf, then pg_service.conf in PGSYSCONFDIR (else libpq's own folder); the first
// file that holds the entry holds all of it. Nothing when libpq would find none or refuse the
// file: libpq then makes no connection.
std::optional<ServiceEntry> findServiceEntry(const QString& service);

} // namespace vimo::pq
