#pragma once

#include <QString>

namespace vimo {

// The most characters of a name from outside that a text shown outside our own drawing carries.
inline constexpr qsizetype kMaxShownNameLength = 64;

// A name from outside (a device of the cloud or of Bluetooth, a phone) as it may appear in a
// notification, a report or a console line: control characters and bidirectional controls
// dropped, at most kMaxShownNameLength characters. Stored values keep the name as received.
QString shownName(const QString& name);

} // namespace vimo
