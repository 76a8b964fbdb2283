#pragma once

#include <QString>
#include <QStringView>

namespace vimo {

// Device names are compared lower-cased by the Unicode default mapping (independent of the
// locale) and in one canonical composition, so equivalent spellings match alike.
QString foldedName(const QString& name);

// Whether a folded name holds the word anywhere, not only as a whole word.
bool containsWord(const QString& foldedName, QStringView word);

} // namespace vimo
