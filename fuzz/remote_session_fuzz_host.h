#pragma once

// A server for the session fuzzer: answers from memory, keys ready at once, controllers faked.
#include "remote/session_host.h"
#include "tests/fakes/fake_random_source.h"
#include "tests/fakes/fake_remote_controls.h"

namespace vimo::fuzz {

class FuzzSessionHost final : public SessionHost {
public:
    static inline const QByteArray kDeviceKey = QByteArray(32, '\x33');
    static inline const QByteArray kPairingCode = QByteArrayLiteral("ABCDEFGH");

    QString hostID() const override { return QStringLiteral("HOST"); }
    QString hostName() const override { return QStringLiteral("Studio"); }
    void logEvent(const QString&) override { }
    RandomSource& random() override { return m_random; }
    VolumeController& volumeController() override { return m_volume; }
    VolumeHUD& hud() override { return m_hud; }
    InputController& input() override { return m_input; }
    std::optional<QByteArray> pairingSecretFor(const ServerSession&) override { return kPairingCode; }
    bool mayTryPairingCode() const override { return true; }
    void pairingCodeFailed(const ServerSession&) override { }
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> registerPairedDevice(
        const ServerSession&, QString, QString) override
    {
        co_return kDeviceKey;
    }
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> loadDeviceKey(QString) override { co_return kDeviceKey; }
    void sessionConnected(ServerSession&) override { }
    [[nodiscard]] QCoro::Task<void> setBrightness(double level) override
    {
        co_await m_input.setDisplayBrightness(level);
    }
    [[nodiscard]] QCoro::Task<void> setKeyboard(double level) override
    {
        co_await m_input.setKeyboardBrightness(level);
    }
    [[nodiscard]] QCoro::Task<void> media(
        ServerSession& from, const QString& name, const std::optional<QString>& text) override
    {
        return m_input.key(&from, name, text);
    }
    [[nodiscard]] QCoro::Task<void> pointer(ServerSession& from, const QString& action, double dx, double dy) override
    {
        return m_input.pointer(&from, action, dx, dy);
    }
    double currentKeyboardBrightness() override { return m_input.keyboardEstimate(); }

private:
    test::FakeRandomSource m_random;
    test::FakeVolumeController m_volume;
    test::FakeVolumeHUD m_hud;
    test::FakeInputController m_input;
};

} // namespace vimo::fuzz
