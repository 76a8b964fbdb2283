#pragma once

#include "remote/input_access.h"
#include "remote/remote_control_state.h"

namespace vimo::test {

// Settable server state whose setters signal only on a real change, as the server does. The
// actions are recorded, not carried out: a test sets the state it wants next. The lamps come from
// the same function the server uses, with the sandbox and trust of the given input access.
// (No Q_OBJECT: the base declares every signal, and the fakes library then needs no remote code.)
class FakeRemoteControlState final : public RemoteControlState {
public:
    explicit FakeRemoteControlState(const InputAccess& input) : m_input(input) { }

    bool isListening() const override { return m_listening; }
    std::optional<QString> pairingCode() const override { return m_code; }
    std::optional<TimePoint> pairingExpiresAt() const override { return m_expiresAt; }
    bool pairingAttemptsSpent() const override { return m_attemptsSpent; }
    QList<PairedDevice> pairedDevices() const override { return m_paired; }
    QSet<QString> connectedDeviceIDs() const override { return m_connected; }
    QString lastEvent() const override { return m_lastEvent; }

    void startPairing() override { ++startPairingCalls; }
    void endPairing() override { ++endPairingCalls; }
    void unpair(const QString& id) override { unpairedIDs.append(id); }

    std::vector<StatusLamp> statusLamps(VimoPalette palette) const override
    {
        ++statusLampReads;
        return remoteStatusLamps({.isListening = m_listening,
            .anyConnected = !m_connected.isEmpty(),
            .anyPaired = !m_paired.isEmpty(),
            .isSandboxed = m_input.isSandboxed(),
            .isTrusted = [this] { return m_input.inputReady(); },
            .palette = palette});
    }

    void setListening(bool value) { assign(m_listening, value, &RemoteControlState::isListeningChanged); }
    void setPairing(std::optional<QString> code, std::optional<TimePoint> expiresAt)
    {
        assign(m_code, std::move(code), &RemoteControlState::pairingCodeChanged);
        assign(m_expiresAt, expiresAt, &RemoteControlState::pairingExpiresAtChanged);
    }
    void setPairingAttemptsSpent(bool value)
    {
        assign(m_attemptsSpent, value, &RemoteControlState::pairingAttemptsSpentChanged);
    }
    void setPairedDevices(QList<PairedDevice> devices)
    {
        assign(m_paired, std::move(devices), &RemoteControlState::pairedDevicesChanged);
    }
    void setConnectedDeviceIDs(QSet<QString> ids)
    {
        assign(m_connected, std::move(ids), &RemoteControlState::connectedDeviceIDsChanged);
    }
    void setLastEvent(QString text) { assign(m_lastEvent, std::move(text), &RemoteControlState::lastEventChanged); }

    int startPairingCalls = 0;
    int endPairingCalls = 0;
    QStringList unpairedIDs;
    mutable int statusLampReads = 0;

private:
    template <typename T> void assign(T& field, T value, void (RemoteControlState::*changed)())
    {
        if (field == value)
            return;
        field = std::move(value);
        Q_EMIT(this->*changed)();
    }

    const InputAccess& m_input;
    bool m_listening = false;
    std::optional<QString> m_code;
    std::optional<TimePoint> m_expiresAt;
    bool m_attemptsSpent = false;
    QList<PairedDevice> m_paired;
    QSet<QString> m_connected;
    QString m_lastEvent = QStringLiteral("No connections yet");
};

} // namespace vimo::test
