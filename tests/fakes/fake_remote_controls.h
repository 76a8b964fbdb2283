#pragma once

#include "remote/remote_controls.h"

#include <QFuture>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

#include <QCoroFuture>

namespace vimo::test {

// An output device held in memory; readable and writable flags stand for a missing or refusing device.
class FakeVolumeController final : public VolumeController {
public:
    float level = 0.5f;
    bool muted = false;
    bool readable = true;
    bool writable = true;
    QList<float> setVolumeCalls;
    QList<bool> setMutedCalls;

    int looks = 0; // each read of the device

    std::optional<float> volume() override
    {
        ++looks;
        return readable ? std::optional(level) : std::nullopt;
    }
    std::optional<bool> isMuted() override
    {
        ++looks;
        return readable ? std::optional(muted) : std::nullopt;
    }
    OutputReading read() override
    {
        ++looks;
        return readable ? OutputReading{level, muted} : OutputReading{};
    }
    bool setVolume(float requested) override
    {
        setVolumeCalls.append(requested);
        if (!writable)
            return false;
        level = std::isnan(requested) ? 0.0f : std::clamp(requested, 0.0f, 1.0f);
        return true;
    }
    bool setMuted(bool requested) override
    {
        setMutedCalls.append(requested);
        if (!writable)
            return false;
        muted = requested;
        return true;
    }
};

// Records every call; the levels and answers are fields a test sets.
class FakeInputController final : public InputController {
public:
    struct PointerCall {
        QString action;
        double dx;
        double dy;
        bool operator==(const PointerCall&) const = default;
    };
    struct KeyCall {
        QString name;
        std::optional<QString> text;
        bool operator==(const KeyCall&) const = default;
    };

    bool sandboxed = false;
    bool ready = true;
    std::optional<QString> hint;
    std::optional<float> display = 0.5f;
    bool displaySetSucceeds = true;
    // While set, a display write waits for it, as one through a slow system service does.
    std::optional<QFuture<void>> displaySetsWaitFor;
    std::optional<double> keyboard;
    double estimate = 0.5;
    bool dragging = false;

    int promptRequests = 0;
    int releaseCalls = 0;
    QList<double> displaySets;
    QList<double> keyboardSets;
    QList<KeyCall> keys;
    QList<PointerCall> pointers;
    // Who asked for each key and pointer action, in order.
    QList<InputSource> sources;
    QList<InputSource> droppedSources;
    // While set, keys and pointer actions are done only once it finishes, as a long text is.
    std::optional<QFuture<void>> inputWaitsFor;

    bool isSandboxed() const override { return sandboxed; }
    bool inputReady() const override { return ready && !sandboxed; }
    std::optional<QString> permissionHint() const override { return hint; }
    void requestAccessibilityPrompt() override
    {
        if (!sandboxed)
            ++promptRequests;
    }
    std::optional<float> displayBrightness() override { return display; }
    [[nodiscard]] QCoro::Task<bool> setDisplayBrightness(double level) override
    {
        displaySets.append(level);
        if (displaySetsWaitFor)
            co_await *displaySetsWaitFor;
        if (displaySetSucceeds && display)
            display = float(level);
        co_return displaySetSucceeds;
    }
    std::optional<double> keyboardBrightness() override { return keyboard; }
    [[nodiscard]] QCoro::Task<void> setKeyboardBrightness(double level) override
    {
        keyboardSets.append(level);
        estimate = level;
        co_return;
    }
    double keyboardEstimate() const override { return estimate; }
    QCoro::Task<void> key(InputSource source, const QString& name, const std::optional<QString>& text) override
    {
        keys.append({name, text});
        sources.append(source);
        if (inputWaitsFor)
            co_await *inputWaitsFor;
    }
    QCoro::Task<void> pointer(InputSource source, const QString& action, double dx, double dy) override
    {
        pointers.append({action, dx, dy});
        sources.append(source);
        if (inputReady() && action == QLatin1String("dragBegin"))
            dragging = true;
        else if (inputReady() && action == QLatin1String("dragEnd"))
            dragging = false;
        if (inputWaitsFor)
            co_await *inputWaitsFor;
    }
    void dropPendingInput(InputSource source) override { droppedSources.append(source); }
    bool isDragging() const override { return dragging; }
    void releaseHeldButton() override
    {
        ++releaseCalls;
        dragging = false;
    }
};

class FakeVolumeHUD final : public VolumeHUD {
public:
    struct Shown {
        HUDKind kind;
        double value;
        bool muted;
        bool operator==(const Shown&) const = default;
    };
    QList<Shown> shown;

    void show(HUDKind kind, double value, bool muted) override { shown.append({kind, value, muted}); }
};

} // namespace vimo::test
