#pragma once

#include <QString>

namespace vimo {

// The user's consent to input synthesis, kept as a file only the user can read or write (0600).
// Only the user's own click in the consent dialog calls grant().
class InputConsentFile {
public:
    explicit InputConsentFile(QString path) : m_path(std::move(path)) {}

    // The file in the application's data folder.
    static QString defaultPath();

    bool isGranted() const;
    // False when the file could not be written.
    bool grant() const;

private:
    QString m_path;
};

} // namespace vimo
