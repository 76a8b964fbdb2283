#pragma once

#include <QByteArray>
#include <QString>

namespace vimo {

// The user's consent to input synthesis, kept as a file only the user can read or write (0600).
// Only the user's own click in the consent dialog calls grant(). Consent is there exactly while a
// regular file (or a link to one) is at the path: every question looks at the path itself, so
// the answer follows the file and every folder on its way, whatever moves, renames or repoints
// them. A look is one stat; nothing is read.
class InputConsentFile {
public:
    explicit InputConsentFile(QString path);
    InputConsentFile(const InputConsentFile&) = delete;
    InputConsentFile& operator=(const InputConsentFile&) = delete;

    // The file in the application's data folder.
    static QString defaultPath();

    bool isGranted() const;
    // False when the file could not be written; true is seen by isGranted() at once.
    bool grant();

private:
    QString m_path;
    QByteArray m_encodedPath;
};

} // namespace vimo
