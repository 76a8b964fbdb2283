// Everything the remote control reads from the network before it trusts a peer: the frame cutter,
// the three records and the sealed-box opener. The first byte picks the reader.
#include "remote/remote_channel.h"
#include "remote/remote_error.h"
#include "remote/remote_protocol.h"
#include "remote/remote_records.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace vimo;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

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

// Whatever reads must write back to the same record.
template <typename Record>
void readRecord(const QByteArray& json, Record (*decode)(const QByteArray&), QByteArray (*encode)(const Record&))
{
    Record record;
    try {
        record = decode(json);
    } catch (const Error&) {
        return;
    }
    check(decode(encode(record)) == record);
}

void openBox(const QByteArray& box)
{
    // The pairing key of the protocol's fixed vectors: the corpus holds a box that opens under it.
    static const QByteArray key = QByteArray::fromHex("9a572155c6d0675a9d9aa2a1ca265105cd827cac37a76ba65ae31f5eaec251a0");
    const QByteArray nonce = counterNonce(0, NonceDirection::toServer);
    if (const auto plaintext = openRemoteBox(key, nonce, box))
        check(sealRemoteBox(key, nonce, *plaintext) == box);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 5) {
    case 0:
        cutFrames(input);
        break;
    case 1:
        readRecord<RemoteHello>(input, decodeRemoteHello, encodeRemoteHello);
        break;
    case 2:
        readRecord<RemoteHelloReply>(input, decodeRemoteHelloReply, encodeRemoteHelloReply);
        break;
    case 3:
        readRecord<RemoteMessage>(input, decodeRemoteMessage, encodeRemoteMessage);
        break;
    default:
        openBox(input);
        break;
    }
    return 0;
}
