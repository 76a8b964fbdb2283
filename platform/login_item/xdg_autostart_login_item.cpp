#include "platform/login_item/xdg_autostart_login_item.h"

#include "platform/core/build_settings.h"
#include "platform/core/error.h"
#include "platform/core/private_files.h"
#include "platform/files/atomic_save.h"
#include "platform/files/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vimo {
namespace {

constexpr qint64 kMaxEntryBytes = 64 * 1024;

// The session reads the entry; nobody else may change its Exec line, whatever the umask.
constexpr QFileDevice::Permissions kEntryPermissions
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

bool isFalse(const QString& value)
{
    return value.trimmed().compare(u"false", Qt::CaseInsensitive) == 0;
}

bool isTrue(const QString& value)
{
    return value.trimmed().compare(u"true", Qt::CaseInsensitive) == 0;
}

} // namespace

QString desktopStringValue(const QString& text)
{
    QString result;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': result += u"\\\\"; break;
        case u'\n': result += u"\\n"; break;
        case u'\r': result += u"\\r"; break;
        case u'\t': result += u"\\t"; break;
        default: result += c;
        }
    }
    return result;
}

QString desktopExecArgument(const QString& path)
{
    // Inside a quoted argument '"', '`', '$' and '\' take a backslash; the string-value escape
    // then doubles every backslash, and field codes make '%' special.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return desktopStringValue(quoted).replace(u'%', QStringLiteral("%%"));
}

XdgAutostartLoginItem::XdgAutostartLoginItem(QString autostartFolder, QString bundleId, QString executable)
    : m_folder(std::move(autostartFolder)), m_bundleId(std::move(bundleId)), m_executable(std::move(executable))
{
}

XdgAutostartLoginItem XdgAutostartLoginItem::forThisBuild(QString executable)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return XdgAutostartLoginItem(QDir(config).filePath(QStringLiteral("autostart")),
        QString::fromLatin1(build::bundleId), std::move(executable));
}

QString XdgAutostartLoginItem::entryPath() const
{
    return QDir(m_folder).filePath(m_bundleId + QStringLiteral(".desktop"));
}

LoginItemStatus XdgAutostartLoginItem::status() const
{
    const auto entry = files::readRegularFile(entryPath(), kMaxEntryBytes);
    // One that cannot be read is there all the same (taken for absent, it would be written over),
    // unless no entry can be there at all.
    if (const auto* unread = std::get_if<files::UnreadFile>(&entry))
        return unread->missing || !QFileInfo(m_folder).isDir() ? LoginItemStatus::notRegistered
                                                               : LoginItemStatus::enabled;
    bool inEntry = false;
    const QString text = QString::fromUtf8(std::get<QByteArray>(entry));
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inEntry || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1);
        if ((key == u"Hidden" && isTrue(value)) || (key == u"X-GNOME-Autostart-enabled" && isFalse(value)))
            return LoginItemStatus::notRegistered;
    }
    return LoginItemStatus::enabled;
}

void XdgAutostartLoginItem::registerApp()
{
    // A "%" is valid when doubled, but GIO-based sessions refuse any Exec line that holds one.
    if (!QDir::isAbsolutePath(m_executable) || m_executable.contains(u'\n') || m_executable.contains(u'\r')
        || m_executable.contains(u'%'))
        throw Error(QStringLiteral("The program path cannot be written into a login item."));
    if (const auto present = files::readRegularFile(entryPath(), kMaxEntryBytes);
        std::holds_alternative<files::UnreadFile>(present) && !std::get<files::UnreadFile>(present).missing)
        throw Error(QStringLiteral("The login item cannot be read, so it is left as it is: %1")
                        .arg(std::get<files::UnreadFile>(present).reason));
    if (!private_files::makeDirectory(m_folder))
        throw Error(QStringLiteral("The autostart folder cannot be made."));
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Vimo Link\n"
                                         "Exec=%1\n"
                                         "TryExec=%2\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(desktopExecArgument(m_executable), desktopStringValue(m_executable));
    if (const auto saved = files::saveAtomically(entryPath(), entry.toUtf8(), kEntryPermissions); !saved)
        throw Error(QStringLiteral("The login item cannot be written: %1").arg(saved.error()));
}

void XdgAutostartLoginItem::unregisterApp()
{
    QFile file(entryPath());
    if (file.exists() && !file.remove())
        throw Error(QStringLiteral("The login item cannot be removed: %1").arg(file.errorString()));
}

} // namespace vimo
