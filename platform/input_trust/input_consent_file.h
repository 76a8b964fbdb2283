#pragma once

#include <QString>

#include <memory>

class QFileSystemWatcher;

namespace vimo {

// The user's consent to input synthesis, kept as a file only the user can read or write (0600).
// Only the user's own click in the consent dialog calls grant(). The answer is kept from a watch on
// the file's folder (or, while that is missing, the nearest folder above it), which sees the file
// made, removed or replaced by another writer once the thread's event loop has its event; where no
// watch can be set, the file is looked at on every question.
class InputConsentFile {
public:
    explicit InputConsentFile(QString path);
    ~InputConsentFile();
    InputConsentFile(const InputConsentFile&) = delete;
    InputConsentFile& operator=(const InputConsentFile&) = delete;

    // The file in the application's data folder.
    static QString defaultPath();

    bool isGranted() const;
    // False when the file could not be written; true is seen by isGranted() at once.
    bool grant();

private:
    // Watches the nearest folder that exists and looks at the file again.
    void follow();

    QString m_path;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    bool m_watched = false;
    bool m_granted = false;
};

} // namespace vimo
