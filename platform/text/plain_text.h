#pragma once

#include <QString>

namespace vimo {

// Text from outside (the cloud, Bluetooth hardware, a phone) is shown as plain text. These helpers
// shape it for display only; the stored value stays as it was.

// Control characters (Cc) and the bidirectional embedding, override and isolate marks: characters
// that can hide or reorder what a reader sees.
bool isHiddenControl(char32_t codePoint);

// One line for display: line breaks and tabs become spaces, other hidden controls are dropped, and
// at most maxCharacters code points are kept (never splitting a surrogate pair).
QString displayLine(const QString& text, qsizetype maxCharacters = 512);

// The characters of a text as databases and readers count them: a surrogate pair is one code
// point, and so is a lone surrogate (it is written as the replacement character).
qsizetype codePointCount(QStringView text);

// A name received from outside, cleaned for logs, lists and storage: hidden controls dropped and at
// most maxCharacters code points kept.
QString cleanedName(const QString& text, qsizetype maxCharacters);

} // namespace vimo
