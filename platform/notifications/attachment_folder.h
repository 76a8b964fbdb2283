#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace vimo {

// Files shown with notifications (badge images), for the user alone: one folder of mode 0700 under
// $XDG_RUNTIME_DIR (the temporary folder only when that is not set), each file 0600, made new under
// a random name. Whatever an earlier run left there is swept when the folder is opened.
class AttachmentFolder {
public:
    // $XDG_RUNTIME_DIR/VimoLink/notifications, or <temporary folder>/VimoLink-<user id>/notifications.
    static QString defaultPath();

    // Makes the folder when missing and sweeps it. A folder that others can reach (or that is no
    // folder of this user) is not used: every write then fails.
    explicit AttachmentFolder(QString path = defaultPath());

    const QString& path() const { return m_path; }

    // A new file holding data, named prefix + random text + suffix; none when it cannot be written.
    std::optional<QUrl> write(const QByteArray& data, const QString& prefix, const QString& suffix) const;
    // Deletes the file behind url when it lies in this folder; anything else is left alone.
    void remove(const QUrl& url) const;

private:
    QString m_path;
    bool m_usable = false;
};

} // namespace vimo
