#include "remote/server_session.h"

#include "model/shown_name.h"
#include "platform/core/detached_task.h"
#include "platform/core/error.h"
#include "platform/text/localized.h"
#include "platform/text/plain_text.h"
#include "platform/timer/timers.h"
#include "remote/remote_protocol.h"
#include "remote/session_host.h"

#include <algorithm>
#include <limits>

namespace vimo {
namespace {

constexpr auto kUnsupportedRequest = u"Unsupported request";
constexpr auto kPairingClosed = u"Pairing is closed on the Mac";
constexpr auto kNotPaired = u"Not paired";
constexpr auto kWrongPairingCode = u"Wrong pairing code";
constexpr auto kBadMessage = u"Bad message";
constexpr auto kEncodingFailed = u"Encoding failed";

bool isAcceptableDeviceID(const QString& deviceID)
{
    if (deviceID.isEmpty() || deviceID.size() > ServerSession::kMaximumDeviceIDLength)
        return false;
    const auto codePoints = deviceID.toUcs4();
    return std::none_of(codePoints.begin(), codePoints.end(), [](char32_t c) { return isHiddenControl(c); });
}

} // namespace

ServerSession::ServerSession(SessionHost& host, std::unique_ptr<RemoteChannel> channel, Timers& timers,
    SessionTimeouts timeouts, QObject* parent)
    : QObject(parent), m_host(host), m_channel(std::move(channel)), m_timers(timers), m_timeouts(timeouts)
{
    const QPointer<ServerSession> self(this);
    m_channel->onFrame = [self](const QByteArray& payload) {
        if (self)
            self->handleFrame(payload);
    };
    m_channel->onClose = [self](const std::optional<QString>&) {
        if (!self)
            return;
        self->m_deadline.reset();
        self->m_queue.clear();
        if (const auto closed = self->onClosed)
            closed();
    };
}

ServerSession::~ServerSession()
{
    if (m_channel) {
        m_channel->onClose = nullptr;
        m_channel->close();
    }
}

void ServerSession::start()
{
    limitTime(m_timeouts.hello);
    m_channel->start();
}

void ServerSession::close()
{
    m_channel->close();
}

std::optional<QString> ServerSession::connectedDeviceID() const
{
    return m_stage == Stage::established && hasOpenedFrame() ? m_establishedDeviceID : std::nullopt;
}

void ServerSession::limitTime(double seconds)
{
    const QPointer<ServerSession> self(this);
    m_deadline = m_timers.after(seconds, [self] {
        if (self)
            self->closeWith(QStringLiteral("Timed out"));
    });
}

void ServerSession::closeWith(const QString& reason)
{
    m_channel->close(reason);
}

void ServerSession::handleFrame(const QByteArray& payload)
{
    // An established session's command is carried out and answered at once, in this turn of the
    // loop; frames queue only behind a wait. The connection is still read while a command is
    // awaited, until one more frame waits; a phone that hangs up is noticed either way.
    if (!m_draining && m_stage == Stage::established) {
        if (std::optional<QCoro::Task<void>> waiting = handleMessage(payload))
            startDetached(drain(std::move(waiting)), "sync");
        return;
    }
    m_queue.push_back(payload);
    if (!m_draining)
        startDetached(drain(), "sync");
    // While a frame waits its turn a stranger's connection is not read: the kernel's window holds
    // the peer back, so memory stays flat whatever a peer sends before it has proven anything. A
    // proven phone's is read a few frames ahead, so that its hang-up behind them is heard.
    if (!m_queue.empty())
        m_channel->pauseReceiving(
            hasOpenedFrame() ? RemoteChannel::WhilePaused::readAhead : RemoteChannel::WhilePaused::readNothing);
}

// Frames wait here while a keychain call is awaited, so they are handled in arrival order by the
// stage that the frames before them left.
QCoro::Task<void> ServerSession::drain(std::optional<QCoro::Task<void>> first)
{
    const QPointer<ServerSession> self(this);
    m_draining = true;
    if (first) {
        co_await std::move(*first);
        if (!self)
            co_return;
    }
    while (!m_queue.empty() && !m_channel->isClosed()) {
        QByteArray payload = std::move(m_queue.front());
        m_queue.pop_front();
        switch (m_stage) {
        case Stage::awaitingHello: co_await handleHello(std::move(payload)); break;
        case Stage::awaitingPairConfirm: co_await handlePairConfirm(std::move(payload)); break;
        case Stage::established:
            if (std::optional<QCoro::Task<void>> waiting = handleMessage(payload))
                co_await std::move(*waiting);
            break;
        }
        if (!self)
            co_return;
    }
    m_draining = false;
    m_channel->resumeReceiving();
}

QCoro::Task<void> ServerSession::handleHello(QByteArray payload)
{
    const QPointer<ServerSession> self(this);
    m_deadline.reset();
    RemoteHello hello;
    try {
        hello = decodeRemoteHello(payload);
    } catch (const Error&) {
        reject(localized(kUnsupportedRequest), {});
        co_return;
    }
    if (hello.version != 1 || !isAcceptableDeviceID(hello.deviceID)) {
        reject(localized(kUnsupportedRequest), {});
        co_return;
    }
    QByteArray serverNonce;
    try {
        serverNonce = randomBytes(m_host.random(), kServerNonceSize);
    } catch (const Error& error) {
        closeWith(error.description());
        co_return;
    }
    const QByteArray salt = saltData(hello.nonce, serverNonce);
    const QString name = shownName(hello.deviceName);
    m_host.logEvent(QStringLiteral("hello (%1) from %2").arg(toString(hello.mode), name));

    if (hello.mode == RemoteHello::Mode::pair) {
        const auto secret = m_host.pairingSecretFor(*this);
        if (!secret) {
            reject(localized(kPairingClosed), serverNonce);
            co_return;
        }
        m_key = deriveRemoteKey(*secret, salt, kPairingInfo);
        m_pairingDeviceID = hello.deviceID;
        m_pairingDeviceName = name;
        sendReply({true, serverNonce, m_host.hostID(), m_host.hostName(), std::nullopt}, false);
        m_stage = Stage::awaitingPairConfirm;
        limitTime(m_timeouts.confirmation);
        co_return;
    }

    // Named before the wait, so that removing the phone meanwhile ends this hello too.
    m_sessionDeviceID = hello.deviceID;
    QCoro::Task<std::optional<QByteArray>> loading = m_host.loadDeviceKey(hello.deviceID);
    const std::optional<QByteArray> deviceKey = co_await std::move(loading);
    if (!self || m_channel->isClosed())
        co_return;
    if (!deviceKey) {
        reject(localized(kNotPaired), serverNonce);
        co_return;
    }
    m_key = deriveRemoteKey(*deviceKey, salt, kSessionInfo);
    m_establishedDeviceID = hello.deviceID;
    sendReply({true, serverNonce, m_host.hostID(), m_host.hostName(), std::nullopt}, false);
    m_stage = Stage::established;
    // The device id travels in clear: the hello proves nothing until a sealed frame opens.
    limitTime(m_timeouts.firstMessage);
}

QCoro::Task<void> ServerSession::handlePairConfirm(QByteArray payload)
{
    const QPointer<ServerSession> self(this);
    // Once the window's failures are spent no code is tried, however many hellos were answered
    // before: a window allows no more guesses than that.
    if (!m_host.mayTryPairingCode()) {
        closeWith(localized(kWrongPairingCode));
        co_return;
    }
    const auto message = openNext(payload);
    if (!message || message->kind != RemoteMessage::Kind::pairConfirm || !m_pairingDeviceID) {
        m_host.pairingCodeFailed(*this);
        closeWith(localized(kWrongPairingCode));
        co_return;
    }
    m_deadline.reset();
    // The host keeps the phone only if this session is still open once the key is stored: a phone
    // that hung up meanwhile never got its key, and listing it would show a pairing that cannot work.
    QCoro::Task<std::optional<QByteArray>> registering
        = m_host.registerPairedDevice(*this, *m_pairingDeviceID, m_pairingDeviceName);
    const std::optional<QByteArray> deviceKey = co_await std::move(registering);
    if (!self || m_channel->isClosed())
        co_return;
    if (!deviceKey) {
        closeWith(QStringLiteral("The device key could not be stored"));
        co_return;
    }
    RemoteMessage reply;
    reply.kind = RemoteMessage::Kind::pairKey;
    reply.key = *deviceKey;
    send(reply, true);
}

std::optional<QCoro::Task<void>> ServerSession::handleMessage(const QByteArray& payload)
{
    const auto message = openNext(payload);
    if (!message) {
        closeWith(QString::fromUtf16(kBadMessage));
        return std::nullopt;
    }
    if (m_rxCounter == 1) {
        m_deadline.reset();
        m_host.sessionConnected(*this);
    }
    using Kind = RemoteMessage::Kind;
    if (message->kind == Kind::setBrightness && message->brightness)
        return answerAfter(m_host.setBrightness(*message->brightness));
    if (message->kind == Kind::setKeyboard && message->keyboard)
        return answerAfter(m_host.setKeyboard(*message->keyboard));
    // Keys, text and the pointer are awaited too: while a text is typed the phone's next frames wait
    // in the connection, not in memory.
    if (message->kind == Kind::media && message->name) {
        QCoro::Task<void> posting = m_host.media(*this, *message->name, message->text);
        if (!posting.isReady())
            return answerAfter(std::move(posting));
    } else if (message->kind == Kind::pointer) {
        QCoro::Task<void> posting = m_host.pointer(
            *this, message->name.value_or(QStringLiteral("move")), message->dx.value_or(0), message->dy.value_or(0));
        if (!posting.isReady())
            return std::optional(std::move(posting));
        return std::nullopt;
    } else {
        act(*message);
    }
    send(stateMessage(), false);
    return std::nullopt;
}

// A command still in progress (a level set through the system's services, keys or text being
// posted) is awaited, so that the answer shows its outcome and the session's next command comes after.
QCoro::Task<void> ServerSession::answerAfter(QCoro::Task<void> setting)
{
    const QPointer<ServerSession> self(this);
    co_await std::move(setting);
    if (!self || m_channel->isClosed())
        co_return;
    send(stateMessage(), false);
}

// A phone that polls hears the same state again and again: the JSON of the last one is kept.
QByteArray ServerSession::encoded(const RemoteMessage& message)
{
    if (message.kind != RemoteMessage::Kind::state)
        return encodeRemoteMessage(message);
    if (!m_lastState || m_lastState->message != message)
        m_lastState = EncodedState{message, encodeRemoteMessage(message)};
    return m_lastState->json;
}

std::optional<RemoteMessage> ServerSession::openNext(const QByteArray& payload)
{
    if (!m_key)
        return std::nullopt;
    const auto plaintext = openRemoteBox(*m_key, counterNonce(m_rxCounter, NonceDirection::toServer), payload);
    if (!plaintext)
        return std::nullopt;
    std::optional<RemoteMessage> message;
    try {
        message = decodeRemoteMessage(*plaintext);
    } catch (const Error&) {
        return std::nullopt;
    }
    // The next counter would repeat a nonce under this key.
    if (m_rxCounter == std::numeric_limits<quint64>::max())
        return std::nullopt;
    ++m_rxCounter;
    return message;
}

void ServerSession::act(const RemoteMessage& message)
{
    using Kind = RemoteMessage::Kind;
    switch (message.kind) {
    case Kind::setVolume:
        if (message.volume) {
            // Clamped as a double first: a huge JSON number has no float.
            m_host.volumeController().setVolume(float(std::clamp(*message.volume, 0.0, 1.0)));
            m_host.hud().show(HUDKind::volume, *message.volume, m_host.volumeController().isMuted().value_or(false));
        }
        break;
    case Kind::setMuted:
        if (message.muted) {
            m_host.volumeController().setMuted(*message.muted);
            m_host.hud().show(HUDKind::volume, m_host.volumeController().volume().value_or(0.0f), *message.muted);
        }
        break;
    case Kind::setBrightness: // awaited by handleMessage
    case Kind::setKeyboard:
    case Kind::media:
    case Kind::pointer: break;
    case Kind::requestInputAccess:
        if (!m_host.input().isSandboxed())
            m_host.input().requestAccessibilityPrompt();
        break;
    case Kind::queryState:
    case Kind::state:
    case Kind::pairConfirm:
    case Kind::pairKey:
    case Kind::error: break;
    }
}

RemoteMessage ServerSession::stateMessage()
{
    RemoteMessage state;
    state.kind = RemoteMessage::Kind::state;
    const OutputReading sound = m_host.volumeController().read();
    if (sound.volume)
        state.volume = *sound.volume;
    state.muted = sound.muted;
    state.text = m_host.hostName();
    if (const auto brightness = m_host.input().displayBrightness())
        state.brightness = *brightness;
    state.keyboard = m_host.currentKeyboardBrightness();
    const bool inputReady = m_host.input().inputReady();
    state.inputReady = inputReady;
    // There is no hint while input is ready: the consent is looked at once for the usual reply.
    if (!inputReady)
        state.note = m_host.input().permissionHint();
    return state;
}

void ServerSession::reject(const QString& reason, const QByteArray& nonce)
{
    sendReply({false, nonce, m_host.hostID(), m_host.hostName(), reason}, true);
}

void ServerSession::sendReply(const RemoteHelloReply& reply, bool closeAfterSend)
{
    QByteArray json;
    try {
        json = encodeRemoteHelloReply(reply);
    } catch (const Error&) {
        closeWith(QString::fromUtf16(kEncodingFailed));
        return;
    }
    m_channel->send(json, closeAfterSend);
}

void ServerSession::send(const RemoteMessage& message, bool closeAfterSend)
{
    QByteArray box;
    try {
        if (!m_key || m_txCounter == std::numeric_limits<quint64>::max())
            throw Error(QString::fromUtf16(kEncodingFailed));
        box = sealRemoteBox(*m_key, counterNonce(m_txCounter, NonceDirection::toPeer), encoded(message));
    } catch (const Error&) {
        closeWith(QString::fromUtf16(kEncodingFailed));
        return;
    }
    ++m_txCounter;
    m_channel->send(box, closeAfterSend);
}

} // namespace vimo
