#include "platform/cloud/postgres_service_file.h"

#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <memory>

namespace vimo::pq {
namespace {

// libpq reads a service file line by line into a buffer of 1,024 bytes, and refuses a line that
// fills it.
constexpr qsizetype kTooLongLine = 1023;

bool isKnownKeyword(const QByteArray& keyword)
{
    for (const PQconninfoOption* option = libpqOptions(); option && option->keyword; ++option) {
        if (keyword == option->keyword)
            return true;
    }
    return false;
}

QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    const passwd* user = ::getpwuid(::geteuid());
    return user && user->pw_dir ? QFile::decodeName(user->pw_dir) : QString();
}

QString systemFolder()
{
    if (qEnvironmentVariableIsSet("PGSYSCONFDIR"))
        return qEnvironmentVariable("PGSYSCONFDIR");
    return QStringLiteral(VIMO_PQ_SYSCONFDIR);
}

struct FileLookup {
    bool refused = false; // libpq gives up on the file, and makes no connection
    std::optional<ServiceEntry> entry;
};

// One file, read as libpq reads it: white space around a line ignored, "#" comments, "[name]"
// opening an entry, keyword=value lines taken as written.
FileLookup lookUp(const QString& path, const QByteArray& service)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {true, std::nullopt};
    const QByteArray header = '[' + service + ']';
    std::optional<ServiceEntry> entry;
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine(kTooLongLine + 1);
        if (raw.size() >= kTooLongLine)
            return {true, std::nullopt};
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            if (entry)
                break;
            if (line.startsWith(header))
                entry.emplace();
            continue;
        }
        if (!entry)
            continue;
        // libpq would ask a directory server for the rest: unknown here.
        if (line.startsWith("ldap"))
            return {true, std::nullopt};
        const qsizetype equals = line.indexOf('=');
        const QByteArray keyword = line.left(equals);
        if (equals < 0 || keyword == "service" || !isKnownKeyword(keyword))
            return {true, std::nullopt};
        // The first setting of a keyword counts.
        if (!entry->contains(keyword))
            entry->insert(keyword, QString::fromUtf8(line.mid(equals + 1)));
    }
    return {false, std::move(entry)};
}

} // namespace

const PQconninfoOption* libpqOptions()
{
    using Options = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;
    static const Options options = [] {
        char* error = nullptr;
        Options parsed(PQconninfoParse("", &error), PQconninfoFree);
        PQfreemem(error);
        return parsed;
    }();
    return options.get();
}

std::optional<ServiceEntry> findServiceEntry(const QString& service)
{
    QString userFile;
    if (qEnvironmentVariableIsSet("PGSERVICEFILE"))
        userFile = qEnvironmentVariable("PGSERVICEFILE");
    else if (const QString home = homeFolder(); !home.isEmpty())
        userFile = home + QStringLiteral("/.pg_service.conf");
    const QString systemFile = systemFolder() + QStringLiteral("/pg_service.conf");
    for (const QString& path : {userFile, systemFile}) {
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        FileLookup found = lookUp(path, service.toUtf8());
        if (found.refused || found.entry)
            return std::move(found.entry);
    }
    return std::nullopt;
}

} // namespace vimo::pq
