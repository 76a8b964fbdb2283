#pragma once

#include <QByteArray>
#include <QString>

namespace vimo::test {

// Faults of the file system that no full disk or file mode can make, put into this test program's
// own fsync, fstat and read, which stand in front of the C library's for the whole process. Each binds
// the process while it lives: hold it only around the step under test.

// Every fsync fails with error, as on a file system that allocates late (ext4, XFS, NFS) and finds
// the disk full only there.
class FailingSync {
public:
    explicit FailingSync(int error);
    ~FailingSync();
    FailingSync(const FailingSync&) = delete;
    FailingSync& operator=(const FailingSync&) = delete;
};

// Right after the next fstat of the file at path, before its caller sees the answer, appends more
// to the file: a file that grows between a look at its size and its read.
class GrowthAfterLook {
public:
    GrowthAfterLook(const QString& path, QByteArray more);
    ~GrowthAfterLook();
    GrowthAfterLook(const GrowthAfterLook&) = delete;
    GrowthAfterLook& operator=(const GrowthAfterLook&) = delete;

    // Whether the file has grown.
    bool happened() const;
    // What was read from the file meanwhile, by anyone in the process.
    qint64 bytesRead() const;
};

} // namespace vimo::test
