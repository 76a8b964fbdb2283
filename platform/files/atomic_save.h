#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace vimo::files {

// What became of a save: done, or why not.
class SaveResult {
public:
    static SaveResult saved() { return SaveResult(QString()); }
    static SaveResult failed(QString reason);

    bool ok() const { return m_error.isEmpty(); }
    explicit operator bool() const { return ok(); }
    // Why the save failed; empty when it did not.
    const QString& error() const { return m_error; }

private:
    explicit SaveResult(QString error) : m_error(std::move(error)) { }

    QString m_error;
};

// Replaces the file at path with contents, whole or not at all. The bytes go into a temporary file
// beside it (given permissions, when set, before any byte), which takes the file's place only once
// every byte was taken and is on the disk. A save that cannot complete (a full disk, an I/O error)
// leaves the file at path exactly as it was. A link at path is followed: the file it points to is
// replaced. Whatever is there (or where the link points) and is not a regular file (a FIFO, a
// device, a folder) is refused untouched. Prints nothing: the caller reports a failure in its
// own words, once.
[[nodiscard]] SaveResult saveAtomically(const QString& path, const QByteArray& contents,
    std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace vimo::files
