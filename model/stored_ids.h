#pragma once

#include <QStringView>

namespace vimo {

// The order in which stored id lists are written: ascending Unicode code points of the ids'
// canonical (NFC) forms, then of the ids as given, so the order is total. QString's own
// operator< compares UTF-16 units and puts characters beyond U+FFFF before U+E000..U+FFFF.
struct CanonicalIdOrder {
    bool operator()(QStringView a, QStringView b) const;
};

// Unicode code point order of two texts.
bool codePointLess(QStringView a, QStringView b);

// Every separator of the stored id lists: the card order's "," and the accessory kinds' ";" and "=".
inline constexpr QStringView kStoredIdSeparators = u",;=";

// An id that is empty or holds one of the list's separators would read back as another id or as
// none, so it cannot be kept in a stored list.
bool canStoreInList(QStringView id, QStringView separators);

} // namespace vimo
