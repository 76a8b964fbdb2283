#pragma once

#include "platform/defaults/user_defaults.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>

#include <variant>

namespace vimo {

// What a preferences file holds: the values this version reads, and the entries it cannot read
// (a later version's kinds), kept as they were so that a rewrite passes them on.
struct PreferencesFile {
    QMap<QString, DefaultsValue> values;
    QJsonObject unreadEntries;
};

// The file's bytes as the domains read them, or why they are no preferences file at all.
std::variant<PreferencesFile, QString> decodePreferencesFile(const QByteArray& bytes);
// The file's bytes; a value under a key that is also among the unread entries wins.
QByteArray encodePreferencesFile(const QMap<QString, DefaultsValue>& values, QJsonObject unreadEntries);

// The values of the preferences file at path, read as the application's own domains read it (a
// regular file of bounded size; entries of a kind this version cannot take are left out), or why
// it cannot be read or is no preferences file. Reads only: nothing is moved aside or written.
std::variant<QMap<QString, DefaultsValue>, QString> readPreferencesFile(const QString& path);

} // namespace vimo
