#include "platform/cloud/postgres_service_file.h"

#include "platform/files/regular_file.h"
#include "platform/text/plain_text.h"

#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <memory>

namespace vimo::pq {
namespace {

// libpq reads a service file line by line into a buffer of 1,024 bytes, and refuses a line that
// fills it.
constexpr qsizetype kTooLongLine = 1023;
// Far beyond any service file written by hand; a larger one is no service file.
constexpr qint64 kLargestServiceFile = 1 << 20;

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

QString shownPath(const QString& path)
{
    return displayLine(path, 160);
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

// White space around a line ignored, "#" comments, "[name]" opening an entry, keyword=value lines
// taken as written.
ServiceFileText readServiceFileText(const QByteArray& text, const QByteArray& service)
{
    const QByteArray header = '[' + service + ']';
    const auto refused = [](int line, const char* why) {
        return ServiceFileText{std::nullopt, QStringLiteral("line %1 %2").arg(line).arg(QLatin1String(why))};
    };
    std::optional<ServiceEntry> entry;
    int number = 0;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        end = end < 0 ? text.size() : end + 1;
        ++number;
        const QByteArrayView raw = QByteArrayView(text).sliced(start, end - start);
        start = end;
        if (raw.size() >= kTooLongLine)
            return refused(number, "is too long");
        const QByteArray line = raw.trimmed().toByteArray();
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
            return refused(number, "asks a directory server");
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            return refused(number, "is not keyword=value");
        const QByteArray keyword = line.left(equals);
        if (keyword == "service")
            return refused(number, "names another service");
        if (!isKnownKeyword(keyword))
            return refused(number, "holds a setting libpq does not know");
        // The first setting of a keyword counts.
        if (!entry->contains(keyword))
            entry->insert(keyword, QString::fromUtf8(line.mid(equals + 1)));
    }
    return {std::move(entry), std::nullopt};
}

ServiceLookup findServiceEntry(const QString& service)
{
    QString userFile;
    if (qEnvironmentVariableIsSet("PGSERVICEFILE"))
        userFile = qEnvironmentVariable("PGSERVICEFILE");
    else if (const QString home = homeFolder(); !home.isEmpty())
        userFile = home + QStringLiteral("/.pg_service.conf");
    const QString systemFile = systemFolder() + QStringLiteral("/pg_service.conf");
    QStringList looked;
    for (const QString& path : {userFile, systemFile}) {
        if (path.isEmpty())
            continue;
        auto read = files::readRegularFile(path, kLargestServiceFile);
        if (const auto* unread = std::get_if<files::UnreadFile>(&read)) {
            if (unread->missing)
                continue;
            return {std::nullopt,
                QStringLiteral("the service file %1 cannot be read (%2)").arg(shownPath(path), unread->reason)};
        }
        looked << shownPath(path);
        ServiceFileText found = readServiceFileText(std::get<QByteArray>(read), service.toUtf8());
        if (found.refusal)
            return {std::nullopt,
                QStringLiteral("the service file %1 cannot be read: %2").arg(shownPath(path), *found.refusal)};
        if (found.entry)
            return {std::move(found.entry), std::nullopt};
    }
    const QString name = displayLine(service, 80);
    return {std::nullopt,
        looked.isEmpty() ? QStringLiteral("no service file holds the service \"%1\"").arg(name)
                         : QStringLiteral("no service \"%1\" in %2").arg(name, looked.join(QStringLiteral(" or ")))};
}

} // namespace vimo::pq
