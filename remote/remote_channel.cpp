#include "remote/remote_channel.h"

#include "remote/remote_error.h"
#include "remote/remote_protocol.h"

#include <QPointer>
#include <QtEndian>

namespace vimo {

std::optional<QByteArray> FrameBuffer::nextFrame()
{
    if (storage.size() < kFramePrefixSize)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(storage.constData());
    if (length > kMaximumFramePayload)
        throw RemoteError::frameTooLarge();
    if (storage.size() - kFramePrefixSize < qsizetype(length))
        return std::nullopt;
    QByteArray payload = storage.sliced(kFramePrefixSize, length);
    storage.remove(0, kFramePrefixSize + length);
    return payload;
}

RemoteChannel::RemoteChannel(std::unique_ptr<ByteConnection> connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection))
{
}

RemoteChannel::~RemoteChannel() = default;

void RemoteChannel::start()
{
    const QPointer<RemoteChannel> self(this);
    m_connection->setStateHandler([self](ConnectionState state, const ByteConnection::Failure& failure) {
        if (self)
            self->handleState(state, failure);
    });
    m_connection->start();
}

void RemoteChannel::send(const QByteArray& payload, bool closeAfterSend)
{
    if (m_isClosed)
        return;
    const QPointer<RemoteChannel> self(this);
    m_connection->send(lengthPrefixedFrame(payload), [self, closeAfterSend](const ByteConnection::Failure& failure) {
        if (self)
            self->handleSendCompletion(failure, closeAfterSend);
    });
}

void RemoteChannel::close(std::optional<QString> reason)
{
    if (m_isClosed)
        return;
    m_isClosed = true;
    m_connection->setStateHandler({});
    m_connection->cancel();
    // Cleared before the call, so nothing onClose does can deliver another frame or close again.
    const auto callback = std::move(onClose);
    onReady = nullptr;
    onFrame = nullptr;
    onClose = nullptr;
    if (callback)
        callback(reason);
}

void RemoteChannel::handleState(ConnectionState state, const ByteConnection::Failure& failure)
{
    m_stateDescription = toString(state);
    if (failure)
        m_stateDescription += QStringLiteral(" (%1)").arg(*failure);
    switch (state) {
    case ConnectionState::waiting:
    case ConnectionState::failed:
        // A waiting connection is not given time to recover: the phone simply connects again.
        close(failure);
        break;
    case ConnectionState::ready: {
        const QPointer<RemoteChannel> self(this);
        if (const auto callback = onReady)
            callback();
        if (self && !m_isClosed) {
            m_isReadable = true;
            continueReceiving();
        }
        break;
    }
    case ConnectionState::cancelled: close(); break;
    case ConnectionState::setup:
    case ConnectionState::preparing: break;
    }
}

void RemoteChannel::receiveNext()
{
    const QPointer<RemoteChannel> self(this);
    m_isReceiving = true;
    m_connection->receive(
        kReadSize, [self](const QByteArray& data, bool isComplete, const ByteConnection::Failure& failure) {
            if (self)
                self->handleReceive(data, isComplete, failure);
        });
}

void RemoteChannel::handleReceive(const QByteArray& data, bool isComplete, const ByteConnection::Failure& failure)
{
    m_isReceiving = false;
    if (m_isClosed)
        return;
    m_buffer.storage.append(data);
    m_peerEnded = isComplete;
    if (!deliverBuffered())
        return;
    if (failure)
        close(failure);
    else
        continueReceiving();
}

bool RemoteChannel::deliverBuffered()
{
    const QPointer<RemoteChannel> self(this);
    while (!m_isPaused) {
        std::optional<QByteArray> payload;
        try {
            payload = m_buffer.nextFrame();
        } catch (const RemoteError& error) {
            close(error.description());
            return false;
        }
        if (!payload)
            break;
        if (const auto callback = onFrame)
            callback(*payload);
        if (!self || m_isClosed)
            return false;
    }
    return true;
}

void RemoteChannel::continueReceiving()
{
    if (m_peerEnded)
        close();
    else if (!m_isReceiving && (!m_isPaused || m_buffer.storage.size() < m_pausedReadLimit))
        receiveNext();
}

void RemoteChannel::pauseReceiving(WhilePaused reading)
{
    if (m_isPaused || m_isClosed)
        return;
    m_isPaused = true;
    m_pausedReadLimit = reading == WhilePaused::readAhead ? kReadAhead : 0;
    // A phone that hangs up while its command runs wants nothing more of it.
    const QPointer<RemoteChannel> self(this);
    m_connection->watchForHangUp([self](const ByteConnection::Failure& failure) {
        if (self)
            self->close(failure);
    });
}

void RemoteChannel::resumeReceiving()
{
    if (!m_isPaused || m_isClosed)
        return;
    m_isPaused = false;
    m_connection->watchForHangUp({});
    if (m_isReadable && deliverBuffered())
        continueReceiving();
}

void RemoteChannel::handleSendCompletion(const ByteConnection::Failure& failure, bool closeAfterSend)
{
    if (failure)
        close(failure);
    else if (closeAfterSend)
        close();
}

} // namespace vimo
