// Everything the remote control reads from the network: the frame cutter, the three records, the
// sealed-box opener, and a session fed a whole connection. The first byte picks the reader.
#include "fuzz/fuzz_check.h"
#include "fuzz/remote_session_fuzz_host.h"
#include "remote/remote_channel.h"
#include "remote/remote_error.h"
#include "remote/remote_protocol.h"
#include "remote/remote_records.h"
#include "remote/server_session.h"
#include "tests/fakes/fake_byte_connection.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_timers.h"

#include <QJsonDocument>

#include <cstdint>

namespace {

using namespace vimo;
using fuzz::check;

void cutFrames(const QByteArray& bytes)
{
    // Fed in two reads, the way the network may split them.
    const qsizetype split = bytes.isEmpty() ? 0 : quint8(bytes.front()) % (bytes.size() + 1);
    FrameBuffer buffer;
    qsizetype consumed = 0;
    for (const QByteArray& read : {bytes.left(split), bytes.mid(split)}) {
        buffer.storage.append(read);
        try {
            while (const auto payload = buffer.nextFrame()) {
                check(payload->size() <= qsizetype(kMaximumFramePayload));
                consumed += kFramePrefixSize + payload->size();
            }
        } catch (const RemoteError& error) {
            check(error.errorCase() == RemoteError::Case::frameTooLarge);
            return;
        }
    }
    check(consumed + buffer.storage.size() == bytes.size());
}

// Whatever reads must write back to the same record, in the bytes QJsonDocument writes it with.
template <typename Record>
void readRecord(const QByteArray& json, Record (*decode)(const QByteArray&), QByteArray (*encode)(const Record&))
{
    Record record;
    try {
        record = decode(json);
    } catch (const Error&) {
        return;
    }
    const QByteArray written = encode(record);
    check(decode(written) == record);
    check(written == QJsonDocument::fromJson(written).toJson(QJsonDocument::Compact));
}

void openBox(const QByteArray& box)
{
    // The pairing key of the protocol's fixed vectors: the corpus holds a box that opens under it.
    static const QByteArray key
        = QByteArray::fromHex("9a572155c6d0675a9d9aa2a1ca265105cd827cac37a76ba65ae31f5eaec251a0");
    const QByteArray nonce = counterNonce(0, NonceDirection::toServer);
    if (const auto plaintext = openRemoteBox(key, nonce, box))
        check(sealRemoteBox(key, nonce, *plaintext) == box);
}

// One connection's frames, split at newlines: the first is sent as it is (the hello); each later
// one is sealed under the key the hello leads to and the next counter, unless it starts with '!',
// which sends the rest unsealed. So the fuzzer reaches the message handler with any plaintext.
void feedSession(const QByteArray& input)
{
    fuzz::FuzzSessionHost host;
    test::FakeClock clock;
    test::FakeTimers timers(clock);
    auto script = std::make_shared<test::FakeConnectionScript>();
    bool closed = false;
    ServerSession session(
        host, std::make_unique<RemoteChannel>(std::make_unique<test::FakeByteConnection>(script)), timers);
    session.onClosed = [&closed] { closed = true; };
    session.start();
    script->setState(ConnectionState::ready);

    const QList<QByteArray> parts = input.split('\n');
    QByteArray key;
    try {
        const RemoteHello hello = decodeRemoteHello(parts.front());
        // The server nonce is the fake source's first 16 bytes.
        const QByteArray serverNonce = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
        const bool pairing = hello.mode == RemoteHello::Mode::pair;
        key = deriveRemoteKey(pairing ? fuzz::FuzzSessionHost::kPairingCode : fuzz::FuzzSessionHost::kDeviceKey,
            saltData(hello.nonce, serverNonce), pairing ? kPairingInfo : kSessionInfo);
    } catch (const Error&) {
    }
    quint64 counter = 0;
    for (qsizetype index = 0; index < parts.size() && !closed && script->hasPendingReceive(); ++index) {
        QByteArray payload = parts.at(index);
        if (index > 0 && payload.startsWith('!'))
            payload.remove(0, 1);
        else if (index > 0 && !key.isEmpty())
            payload = sealRemoteBox(key, counterNonce(counter++, NonceDirection::toServer), payload);
        script->deliver(lengthPrefixedFrame(payload));
        for (qsizetype sent = 0; sent < script->sends.size(); ++sent)
            script->completeSend(sent);
    }
    check(session.rxCounter() <= counter);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] >= 0xF0) {
        feedSession(input);
        return 0;
    }
    switch (data[0] % 5) {
    case 0: cutFrames(input); break;
    case 1: readRecord<RemoteHello>(input, decodeRemoteHello, encodeRemoteHello); break;
    case 2: readRecord<RemoteHelloReply>(input, decodeRemoteHelloReply, encodeRemoteHelloReply); break;
    case 3: readRecord<RemoteMessage>(input, decodeRemoteMessage, encodeRemoteMessage); break;
    default: openBox(input); break;
    }
    return 0;
}
