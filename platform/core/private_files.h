#pragma once

#include <QFileDevice>
#include <QString>

namespace vimo::private_files {

// The user's preferences, keys and readings are for the user alone.
inline constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kOwnerOnlyDirectory = kOwnerOnlyFile | QFileDevice::ExeOwner;

// Makes the folder and every missing parent with mode 0700; folders that exist keep their mode.
// True when the path is a folder afterwards.
bool makeDirectory(const QString& path);

// True when the path is a folder or could be made one: its nearest existing ancestor is a folder.
// Makes nothing.
bool canMakeDirectory(const QString& path);

// True when the folder exists and grants anything to its group or to others.
bool isOpenToOthers(const QString& directory);

} // namespace vimo::private_files
