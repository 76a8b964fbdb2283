#include "remote/status_lamp.h"

#include "platform/text/localized.h"
#include "remote/input_access.h"
#include "ui_kit/tints.h"

namespace vimo {
namespace {

StatusLamp lamp(const char* id, const char* title, const char* state, const char* detail, const DynamicColor& color)
{
    return {QString::fromUtf8(id), localized(QString::fromUtf8(title)), localized(QString::fromUtf8(state)),
        localized(QString::fromUtf8(detail)), color};
}

StatusLamp networkLamp(bool isListening)
{
    if (isListening)
        return lamp("network", "Local network", "Listening", "Vimo Link is waiting for your iPhone on your Wi-Fi.",
            VimoTheme::chargingGreen());
    return lamp("network", "Local network", "Stopped", "Remote control is not running. Quit and open Vimo Link again.",
        VimoTheme::lowRed());
}

StatusLamp accessLamp(bool isSandboxed, const std::function<bool()>& isTrusted)
{
    if (!isSandboxed && isTrusted && isTrusted())
        return lamp("access", "Mac control", "Allowed", "Mouse, keyboard and player control are allowed.",
            VimoTheme::chargingGreen());
    return {QStringLiteral("access"), localized(u"Mac control"), localized(u"Needs permission"), allowControlHint(),
        VimoTheme::orange()};
}

StatusLamp phoneLamp(bool anyConnected, bool anyPaired, VimoPalette palette)
{
    if (anyConnected)
        return lamp("iphone", "iPhone", "Connected", "Your iPhone is connected and can control this Mac.",
            VimoTheme::chargingGreen());
    if (anyPaired)
        return lamp("iphone", "iPhone", "Paired, not connected",
            "Open Vimo Link on your iPhone, on the same Wi-Fi as this Mac.", purpleTint(palette));
    return lamp("iphone", "iPhone", "Not paired yet", "Tap + and enter the code in Vimo Link on your iPhone.",
        VimoTheme::foregroundTertiary());
}

} // namespace

std::vector<StatusLamp> remoteStatusLamps(const RemoteLampInputs& inputs)
{
    return {networkLamp(inputs.isListening), accessLamp(inputs.isSandboxed, inputs.isTrusted),
        phoneLamp(inputs.anyConnected, inputs.anyPaired, inputs.palette)};
}

} // namespace vimo
