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

// What one service file's text says of an entry, read as libpq reads it.
struct ServiceFileText {
    std::optional<ServiceEntry> entry;
    // Why libpq would give up on the file and make no connection ("line 4 is not keyword=value").
    std::optional<QString> refusal;
};
ServiceFileText readServiceFileText(const QByteArray& text, const QByteArray& service);

// What looking a service entry up found.
struct ServiceLookup {
    std::optional<ServiceEntry> entry;
    // Why no entry can be used, naming the file: libpq would find none, or refuse a file, or the
    // file is no regular file of a sane size (a FIFO would block the reader for good).
    std::optional<QString> problem;
};

// The entry of service found where libpq looks for it: the file PGSERVICEFILE names, else
// ~/.pg_service.conf, then pg_service.conf in PGSYSCONFDIR (else libpq's own folder); the first
// file that holds the entry holds all of it. An empty name is a name too, as libpq takes it. Reads
// only regular files, never waiting; blocking nonetheless (a slow disk): keep it off the main thread.
ServiceLookup findServiceEntry(const QString& service);

} // namespace vimo::pq
