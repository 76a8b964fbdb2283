#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

namespace vimo::files {

// Why a file was not read.
struct UnreadFile {
    // Nothing at the path: for most readers simply no file yet, not a fault.
    bool missing = false;
    QString reason;
};

// The bytes of the file at path when it is a regular file (a link to one counts) of at most
// maxBytes, else why not. Whatever else sits at the path is never read: a FIFO would block the
// reader for good, and a device (a link to /dev/zero) could be endless. Never waits, and never
// reads more than maxBytes + 1 bytes, also from a file that grows meanwhile.
[[nodiscard]] std::variant<QByteArray, UnreadFile> readRegularFile(const QString& path, qint64 maxBytes);

} // namespace vimo::files
