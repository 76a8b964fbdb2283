#include "remote/mac_remote_server.h"

#include "model/shown_name.h"
#include "platform/console/console.h"
#include "platform/core/detached_task.h"
#include "platform/core/error.h"
#include "platform/crypto/random_source.h"
#include "platform/defaults/user_defaults.h"
#include "platform/host/host_info.h"
#include "platform/keychain/keychain_worker.h"
#include "platform/net/connection_listener.h"
#include "platform/net/service_advertiser.h"
#include "platform/text/localized.h"
#include "platform/timer/timers.h"
#include "remote/paired_device_list.h"
#include "remote/peer_keys.h"
#include "remote/remote_protocol.h"

#include <QCoroFuture>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace vimo {
namespace {

const QString kServiceType = QStringLiteral("_vimolink._tcp");
const QString kDemoPhoneID = QStringLiteral("demo-phone");

QString pairedDefaultsKey()
{
    return QString::fromLatin1(MacRemoteServer::kPairedDefaultsKey);
}

} // namespace

QString eventTimeText(TimePoint time, const QLocale& locale)
{
    // "t" is the zone token; quoted literals are left alone.
    static const QRegularExpression zone(QStringLiteral("('[^']*')|\\s*t+"));
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.replace(zone, QStringLiteral("\\1"));
    return locale.toString(toDateTime(time).toLocalTime().time(), format.trimmed());
}

MacRemoteServer::MacRemoteServer(Parts parts, QObject* parent)
    : RemoteControlState(parent),
      m_parts(std::move(parts)),
      m_statusText(localized(u"Remote control is starting…")),
      m_lastEvent(localized(u"No connections yet"))
{
    m_hostName = m_parts.screenshotMode ? QStringLiteral("MacBook Air")
                                        : m_parts.hostInfo.localizedName().value_or(localized(u"Mac"));
}

MacRemoteServer::~MacRemoteServer()
{
    m_pairingTask.reset();
    // Closed without calling back into a server that is going away.
    const std::vector<ServerSession*> sessions = std::exchange(m_sessions, {});
    for (ServerSession* session : sessions) {
        session->onClosed = nullptr;
        session->close();
        m_parts.input.dropPendingInput(session);
    }
    if (m_dragSession)
        m_parts.input.releaseHeldButton();
    m_advertisement.reset();
    if (m_listener)
        m_listener->cancel();
}

quint16 MacRemoteServer::port() const
{
    return m_listener ? m_listener->port() : 0;
}

void MacRemoteServer::start()
{
    if (m_parts.screenshotMode) {
        setPairedDevices({{kDemoPhoneID, QStringLiteral("iPhone"), m_parts.clock.now()}});
        setConnectedDeviceIDs({kDemoPhoneID});
        setListening(true);
        refreshStatus();
        return;
    }
    if (m_listener)
        return;
    if (!m_keychainOpened) {
        m_keychainOpened = true;
        m_parts.keychain.open();
    }
    loadPairedDevices();
    if (!std::exchange(m_keysChecked, true))
        startDetached(reportPhonesWithoutKeys(), "sync");
    try {
        m_listener = m_parts.listeners.makeListener();
    } catch (const Error& error) {
        setStatusText(localized(u"Remote control unavailable: %@", {error.description()}));
        console::error("sync", QStringLiteral("Remote listener failed: ") + error.description());
        return;
    }
    m_advertisement = m_parts.advertiser.advertise(
        {m_hostName, kServiceType, m_listener->port(), {"id=" + m_parts.hostID.toUtf8(), QByteArrayLiteral("v=1")}});
    const QPointer<MacRemoteServer> self(this);
    m_listener->start(
        [self](ListenerState state, const std::optional<QString>& failure) {
            if (self)
                self->handleListenerState(state, failure);
        },
        [self](std::unique_ptr<ByteConnection> connection) {
            if (self)
                self->accept(std::move(connection));
        });
}

void MacRemoteServer::handleListenerState(ListenerState state, const std::optional<QString>& failure)
{
    switch (state) {
    case ListenerState::ready:
        setListening(true);
        refreshStatus();
        break;
    case ListenerState::failed:
        setListening(false);
        setStatusText(localized(u"Remote control stopped: %@", {failure.value_or(QString())}));
        dropListener();
        break;
    case ListenerState::cancelled: setListening(false); break;
    }
}

// The listener may be inside the call that reported its failure: it is released from the loop.
void MacRemoteServer::dropListener()
{
    if (!m_listener)
        return;
    m_listener->cancel();
    m_advertisement.reset();
    std::shared_ptr<ConnectionListener> dying(std::move(m_listener));
    QMetaObject::invokeMethod(
        this, [dying] {}, Qt::QueuedConnection);
}

void MacRemoteServer::accept(std::unique_ptr<ByteConnection> connection)
{
    // A host that has this many connections waiting to prove themselves gets no more: a flood from
    // one address never closes another's connection that has not had its chance.
    if (unprovenFrom(connection->peerAddress()) >= kUnprovenPerAddress || !makeRoomForNewcomer()) {
        connection->cancel();
        return;
    }
    logEvent(QStringLiteral("incoming connection"));
    auto channel = std::make_unique<RemoteChannel>(std::move(connection));
    auto* session = new ServerSession(*this, std::move(channel), m_parts.timers, m_parts.timeouts, this);
    m_sessions.push_back(session);
    const QPointer<MacRemoteServer> self(this);
    session->onClosed = [self, session] {
        if (self)
            self->sessionClosed(session);
    };
    m_graces[session] = m_parts.timers.after(kUnprovenGrace, [self, session] {
        if (self)
            self->m_graces.erase(session);
    });
    session->start();
}

qsizetype MacRemoteServer::unprovenFrom(const QString& address) const
{
    return std::count_if(m_sessions.begin(), m_sessions.end(), [&address](const ServerSession* session) {
        return !session->hasOpenedFrame() && session->peerAddress() == address;
    });
}

qsizetype MacRemoteServer::pairingsAwaitedFrom(const QString& address) const
{
    return std::count_if(m_sessions.begin(), m_sessions.end(), [&address](const ServerSession* session) {
        return session->awaitsPairConfirmation() && session->peerAddress() == address;
    });
}

// At the cap one connection goes, from the address that holds the most (the one that has waited
// longest first among equals, a pairing that awaits its code last: it may be the user typing).
// Only one that has had its grace can go, so that churning strangers never close a phone before
// its first sealed frame; sessions are listed in the order they were accepted.
bool MacRemoteServer::makeRoomForNewcomer()
{
    std::vector<ServerSession*> unproven;
    QHash<QString, qsizetype> held;
    for (ServerSession* session : m_sessions) {
        if (!session->hasOpenedFrame()) {
            unproven.push_back(session);
            ++held[session->peerAddress()];
        }
    }
    if (qsizetype(unproven.size()) < kUnprovenConnectionLimit)
        return true;
    ServerSession* leaving = nullptr;
    std::pair<qsizetype, bool> leavingRank;
    for (ServerSession* session : unproven) {
        if (m_graces.contains(session))
            continue;
        const std::pair rank(held.value(session->peerAddress()), !session->awaitsPairConfirmation());
        if (!leaving || rank > leavingRank) {
            leaving = session;
            leavingRank = rank;
        }
    }
    if (!leaving)
        return false;
    leaving->close();
    return true;
}

void MacRemoteServer::sessionClosed(ServerSession* session)
{
    const auto found = std::find(m_sessions.begin(), m_sessions.end(), session);
    if (found == m_sessions.end())
        return;
    m_sessions.erase(found);
    m_graces.erase(session);
    // Input the phone asked for goes with its session: once it is closed (by the phone, or because
    // the user removed the phone) nothing more of it is typed.
    m_parts.input.dropPendingInput(session);
    // Whether or not its drag's end was still waiting (and dropped just now).
    if (m_dragSession == session)
        m_parts.input.releaseHeldButton();
    // Its channel is still inside close().
    session->deleteLater();
    refreshConnectedDeviceIDs();
}

void MacRemoteServer::sessionConnected(ServerSession&)
{
    refreshConnectedDeviceIDs();
}

void MacRemoteServer::refreshConnectedDeviceIDs()
{
    QSet<QString> ids;
    for (const ServerSession* session : m_sessions) {
        if (const auto id = session->connectedDeviceID())
            ids.insert(*id);
    }
    setConnectedDeviceIDs(ids);
}

void MacRemoteServer::refreshStatus()
{
    if (!m_isListening)
        return;
    setStatusText(m_pairedDevices.isEmpty() ? localized(u"Ready to pair")
                                            : localized(u"Listening · %lld paired", {m_pairedDevices.size()}));
}

void MacRemoteServer::logEvent(const QString& text)
{
    const QString value = eventTimeText(m_parts.clock.now(), QLocale()) + QStringLiteral(" · ") + text;
    if (value == m_lastEvent)
        return;
    m_lastEvent = value;
    Q_EMIT lastEventChanged();
}

void MacRemoteServer::startPairing()
{
    QString code;
    try {
        code = makePairingCode(m_parts.random);
    } catch (const Error& error) {
        console::error("sync", QStringLiteral("Pairing could not start: ") + error.description());
        return;
    }
    m_pairingAttempts = 0;
    m_pairingFailuresByAddress.clear();
    setPairingAttemptsSpent(false);
    m_pairingEndsAt = m_parts.clock.monotonicNow() + kPairingDuration;
    setPairing(code, m_parts.clock.now() + kPairingDuration);
    // Replacing the handle cancels the older window's expiry, so it never closes this one.
    const QPointer<MacRemoteServer> self(this);
    m_pairingTask = m_parts.pairingTimers.after(kPairingDuration, [self] {
        if (self)
            self->endPairing();
    });
}

void MacRemoteServer::endPairing()
{
    m_pairingTask.reset();
    setPairing(std::nullopt, std::nullopt);
}

std::optional<QByteArray> MacRemoteServer::pairingSecret() const
{
    // The end is measured on the monotonic clock: a wall clock set forward by time synchronisation
    // must not shut the window the user just opened (the expiry shown stays a wall-clock date).
    if (!m_pairingCode || !m_pairingExpiresAt || !(m_parts.clock.monotonicNow() < m_pairingEndsAt)
        || m_pairingAttempts >= kPairingAttemptsPerWindow)
        return std::nullopt;
    return m_pairingCode->toUtf8();
}

std::optional<QByteArray> MacRemoteServer::pairingSecretFor(const ServerSession& requester)
{
    auto secret = pairingSecret();
    // Counted per address, so that one host spending its attempts does not close the window on
    // the phone the user holds.
    const QString address = requester.peerAddress();
    if (secret && pairingsAwaitedFrom(address) + m_pairingFailuresByAddress.value(address) >= kPairingAttemptLimit)
        return std::nullopt;
    return secret;
}

bool MacRemoteServer::mayTryPairingCode() const
{
    return m_pairingAttempts < kPairingAttemptsPerWindow;
}

void MacRemoteServer::pairingCodeFailed(const ServerSession& requester)
{
    ++m_pairingFailuresByAddress[requester.peerAddress()];
    // With no attempt left the card turns back and says why, so the user sees that a new window is
    // needed.
    if (++m_pairingAttempts >= kPairingAttemptsPerWindow) {
        setPairingAttemptsSpent(true);
        endPairing();
    }
}

QCoro::Task<std::optional<QByteArray>> MacRemoteServer::registerPairedDevice(
    const ServerSession& requester, QString id, QString name)
{
    const QPointer<MacRemoteServer> self(this);
    const QPointer<const ServerSession> asking(&requester);
    const quint64 unpairsBefore = m_unpairCounts.value(id);
    QByteArray key;
    try {
        key = randomBytes(m_parts.random, kDeviceKeySize);
    } catch (const Error& error) {
        console::error("sync", QStringLiteral("Pairing failed: ") + error.description());
        co_return std::nullopt;
    }
    // Made before the co_await: GCC 12 mishandles a lambda temporary inside one.
    QFuture<bool> storing = m_parts.keychain.run(
        [key, account = peerKeyAccount(id)](Keychain& keychain) { return storePeerKey(keychain, key, account); });
    const bool stored = co_await storing;
    if (!self)
        co_return std::nullopt;
    if (!stored) {
        console::error("sync", QStringLiteral("Pairing failed: the keychain refused the device key of ") + name);
        co_return std::nullopt;
    }
    if (m_unpairCounts.value(id) != unpairsBefore)
        co_return std::nullopt; // removed meanwhile: its delete came after the store
    if (!asking || asking->isClosed()) {
        // The phone will never get this key, which replaced any older one: nothing of it works.
        unpair(id);
        co_return std::nullopt;
    }
    QList<PairedDevice> devices = m_pairedDevices;
    devices.removeIf([&id](const PairedDevice& device) { return device.id == id; });
    devices.append({id, name, m_parts.clock.now()});
    setPairedDevices(devices);
    savePairedDevices();
    endPairing();
    refreshStatus();
    co_return key;
}

QCoro::Task<std::optional<QByteArray>> MacRemoteServer::loadDeviceKey(QString deviceID)
{
    QFuture<std::optional<QByteArray>> loading = m_parts.keychain.run(
        [account = peerKeyAccount(deviceID)](Keychain& keychain) { return loadPeerKey(keychain, account); });
    const std::optional<QByteArray> key = co_await loading;
    co_return key;
}

void MacRemoteServer::unpair(const QString& id)
{
    ++m_unpairCounts[id];
    (void)m_parts.keychain.run([account = peerKeyAccount(id)](Keychain& keychain) {
        deletePeerKey(keychain, account);
        return true;
    });
    QList<PairedDevice> devices = m_pairedDevices;
    devices.removeIf([&id](const PairedDevice& device) { return device.id == id; });
    setPairedDevices(devices);
    savePairedDevices();
    // Each close removes its session from the list being walked.
    const std::vector<ServerSession*> sessions = m_sessions;
    for (const QPointer<ServerSession> session : sessions) {
        if (session && !session->isClosed() && session->sessionDeviceID() == id)
            session->close();
    }
    refreshStatus();
}

std::vector<StatusLamp> MacRemoteServer::statusLamps(VimoPalette palette) const
{
    const InputController& input = m_parts.input;
    return remoteStatusLamps({.isListening = m_isListening,
        .anyConnected = !m_connectedDeviceIDs.isEmpty(),
        .anyPaired = !m_pairedDevices.isEmpty(),
        .isSandboxed = input.isSandboxed(),
        .isTrusted = [&input] { return input.inputReady(); },
        .palette = palette});
}

void MacRemoteServer::loadPairedDevices()
{
    const auto stored = m_parts.defaults.data(pairedDefaultsKey());
    if (!stored)
        return;
    if (auto devices = decodePairedDevices(*stored))
        setPairedDevices(*devices);
}

QCoro::Task<void> MacRemoteServer::reportPhonesWithoutKeys()
{
    const QPointer<MacRemoteServer> self(this);
    const QList<PairedDevice> listed = m_pairedDevices;
    for (const PairedDevice& device : listed) {
        QCoro::Task<std::optional<QByteArray>> loading = loadDeviceKey(device.id);
        const std::optional<QByteArray> key = co_await std::move(loading);
        if (!self)
            co_return;
        if (!key)
            console::warning("sync",
                QStringLiteral("The paired phone %1 has no key in the keychain: remove it and pair it again")
                    .arg(shownName(device.name)));
    }
}

void MacRemoteServer::savePairedDevices()
{
    m_parts.defaults.setValue(pairedDefaultsKey(), encodePairedDevices(m_pairedDevices));
}

QCoro::Task<void> MacRemoteServer::setBrightness(double level)
{
    const QPointer<MacRemoteServer> self(this);
    InputController& input = m_parts.input;
    QCoro::Task<bool> setting = input.setDisplayBrightness(level);
    const bool set = co_await std::move(setting);
    if (!self || !set)
        co_return;
    const auto readBack = input.displayBrightness();
    m_parts.hud.show(HUDKind::brightness, readBack ? double(*readBack) : level, false);
}

QCoro::Task<void> MacRemoteServer::setKeyboard(double level)
{
    const QPointer<MacRemoteServer> self(this);
    QCoro::Task<void> setting = m_parts.input.setKeyboardBrightness(level);
    co_await std::move(setting);
    if (!self)
        co_return;
    m_parts.hud.show(HUDKind::keyboard, currentKeyboardBrightness(), false);
}

QCoro::Task<void> MacRemoteServer::media(ServerSession& from, const QString& name, const std::optional<QString>& text)
{
    return m_parts.input.key(&from, name, text);
}

QCoro::Task<void> MacRemoteServer::pointer(ServerSession& from, const QString& action, double dx, double dy)
{
    InputController& input = m_parts.input;
    const bool wasDragging = input.isDragging();
    QCoro::Task<void> posting = input.pointer(&from, action, dx, dy);
    if (!wasDragging && input.isDragging())
        m_dragSession = &from;
    return posting;
}

double MacRemoteServer::currentKeyboardBrightness()
{
    return m_parts.input.keyboardBrightness().value_or(m_parts.input.keyboardEstimate());
}

void MacRemoteServer::setStatusText(const QString& value)
{
    if (value == m_statusText)
        return;
    m_statusText = value;
    Q_EMIT statusTextChanged();
}

void MacRemoteServer::setListening(bool value)
{
    if (value == m_isListening)
        return;
    m_isListening = value;
    Q_EMIT isListeningChanged();
}

void MacRemoteServer::setPairing(std::optional<QString> code, std::optional<TimePoint> expiresAt)
{
    const bool codeChanged = code != m_pairingCode;
    const bool expiryChanged = expiresAt != m_pairingExpiresAt;
    m_pairingCode = std::move(code);
    m_pairingExpiresAt = expiresAt;
    if (codeChanged)
        Q_EMIT pairingCodeChanged();
    if (expiryChanged)
        Q_EMIT pairingExpiresAtChanged();
}

void MacRemoteServer::setPairingAttemptsSpent(bool value)
{
    if (value == m_pairingAttemptsSpent)
        return;
    m_pairingAttemptsSpent = value;
    Q_EMIT pairingAttemptsSpentChanged();
}

void MacRemoteServer::setPairedDevices(const QList<PairedDevice>& value)
{
    if (value == m_pairedDevices)
        return;
    m_pairedDevices = value;
    Q_EMIT pairedDevicesChanged();
}

void MacRemoteServer::setConnectedDeviceIDs(const QSet<QString>& value)
{
    if (value == m_connectedDeviceIDs)
        return;
    m_connectedDeviceIDs = value;
    Q_EMIT connectedDeviceIDsChanged();
}

} // namespace vimo
