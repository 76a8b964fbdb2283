#include "tests/support/private_desktop.h"

#include <QDir>
#include <QFile>

namespace vimo::test {

QProcessEnvironment privateSessionEnvironment(const PrivateBus& bus, const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // What would tie the run to the machine's own session, its look or its data.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "DESKTOP_SESSION",
             "SESSION_MANAGER", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "XAUTHORITY", "VIMO_CLOUD_DATABASE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());

    const QDir folder(home);
    for (const char* name :
        {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = folder.filePath(QString::fromLatin1(name).toLower());
        folder.mkpath(path);
        environment.insert(QString::fromLatin1(name), path);
    }
    QFile::setPermissions(
        folder.filePath(QStringLiteral("xdg_runtime_dir")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return environment;
}

PrivateDesktop::PrivateDesktop(QSize screen) : m_x(screen)
{
}

QProcessEnvironment PrivateDesktop::environment(const QString& home) const
{
    QProcessEnvironment environment = privateSessionEnvironment(m_bus, home);
    environment.insert(QStringLiteral("DISPLAY"), m_x.displayName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

} // namespace vimo::test
