#pragma once

#include "model/device_repository.h"
#include "platform/cloud/sqlite_cloud_database.h"
#include "tests/support/run_task.h"

namespace vimo::test {

// Writes the readings to the cloud file at path as another of the user's devices does at each of
// its heartbeats: a record each, and the directory that lists them.
inline void writeCloudDevices(const QString& path, const DeviceList& devices)
{
    SqliteCloudDatabase database(path);
    QList<CloudRecord> records;
    QStringList names;
    for (const DeviceSnapshot& device : devices) {
        records.append(DeviceRepository::record(device));
        names.append(records.last().recordName());
    }
    CloudRecord directory(QString::fromLatin1(DeviceRepository::kDirectoryRecordType),
        QString::fromLatin1(DeviceRepository::kDirectoryRecordName));
    directory.setValue(QString::fromLatin1(DeviceRepository::kDirectoryField), toCloudList(names));
    records.append(directory);
    runTask(database.modifyRecords(records, {}));
}

} // namespace vimo::test
