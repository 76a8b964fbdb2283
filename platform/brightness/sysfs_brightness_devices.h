#pragma once

#include "platform/brightness/brightness_devices.h"

#include <QDBusConnection>
#include <QString>

namespace vimo {

// The kernel's backlight and LED classes: levels are read from brightness / max_brightness under
// <root>/backlight and <root>/leds, and written through logind's SetBrightness on the caller's
// session (an unprivileged process cannot write sysfs). The display is the preferred backlight
// device (firmware, then platform, then raw): sysfs does not say which monitor a backlight lights,
// so every display id reaches it. The keyboard is the first LED whose name holds "kbd_backlight".
class SysfsBrightnessDevices final : public BrightnessDevices {
public:
    explicit SysfsBrightnessDevices(
        QDBusConnection systemBus, QString classRoot = QStringLiteral("/sys/class"), int writeTimeoutMs = 500);

    std::unique_ptr<DisplayBrightness> openDisplayBrightness() override;
    std::unique_ptr<KeyboardBacklight> openKeyboardBacklight() override;

private:
    QDBusConnection m_bus;
    QString m_classRoot;
    int m_writeTimeoutMs;
};

} // namespace vimo
