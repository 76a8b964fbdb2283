#pragma once

#include <QString>

#include <optional>

namespace vimo {

// Whether a device name reads as earbuds or headphones: it names none of the input devices that
// share those letters ("keyboard", "mouse", …) and holds one of the audio words anywhere.
bool isAudioName(const QString& name);

// "audio-" and the first 12 hexadecimal digits of the lower-cased address, so one address in any
// punctuation names one accessory; of the name when the address is absent or empty. A text
// without such digits is taken whole, lower-cased, less the characters that no stored id list
// can hold.
QString audioDeviceID(const std::optional<QString>& address, const QString& name);

} // namespace vimo
