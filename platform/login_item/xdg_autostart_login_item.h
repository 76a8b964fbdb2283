#pragma once

#include "platform/login_item/login_item_service.h"

#include <QString>

namespace vimo {

// The login item as an XDG autostart entry, <autostart folder>/<bundle id>.desktop. Enabled means
// the file is there and neither hides itself (Hidden=true) nor is switched off by the desktop
// (X-GNOME-Autostart-enabled=false); an entry that is there but cannot be read counts as enabled
// and is never written over. The file is written atomically, mode 0644, in a folder made 0700.
class XdgAutostartLoginItem final : public LoginItemService {
public:
    // autostartFolder: normally $XDG_CONFIG_HOME/autostart; executable: the absolute program path.
    XdgAutostartLoginItem(QString autostartFolder, QString bundleId, QString executable);

    // For this user and this build.
    static XdgAutostartLoginItem forThisBuild(QString executable);

    LoginItemStatus status() const override;
    void registerApp() override;
    void unregisterApp() override;

    QString entryPath() const;

private:
    QString m_folder;
    QString m_bundleId;
    QString m_executable;
};

// The program path as one argument of a desktop entry's Exec key: quoted, with the characters that
// are special inside quotes escaped, then escaped as a string value, and "%" doubled.
QString desktopExecArgument(const QString& path);

// A text as a desktop entry string value (backslash, line breaks and tabs escaped).
QString desktopStringValue(const QString& text);

} // namespace vimo
