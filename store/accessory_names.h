#pragma once

#include <QString>

namespace vimo {

// Whether a device name reads as earbuds or headphones: it names none of the input devices that
// share those letters ("keyboard", "mouse", …) and holds one of the audio words anywhere.
bool isAudioName(const QString& name);

// "audio-" and the first 12 hexadecimal digits of the lower-cased text, or the whole lower-cased
// text when it has none, so one address in any punctuation names one accessory.
QString audioDeviceID(const QString& addressOrName);

} // namespace vimo
