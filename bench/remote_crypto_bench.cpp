#include "remote/remote_channel.h"
#include "remote/remote_protocol.h"
#include "remote/remote_records.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vimo;

const QByteArray kKey(kRemoteKeySize, '\x42');

// One message's whole trip: seal under the next counter, frame, cut the frame out of the
// receiver's buffer, open.
void sealFrameOpen(benchmark::State& state)
{
    const QByteArray message(state.range(0), 'm');
    FrameBuffer buffer;
    quint64 counter = 0;
    for (auto _ : state) {
        const QByteArray nonce = counterNonce(counter++, NonceDirection::toPeer);
        buffer.storage.append(lengthPrefixedFrame(sealRemoteBox(kKey, nonce, message)));
        const auto opened = openRemoteBox(kKey, nonce, *buffer.nextFrame());
        benchmark::DoNotOptimize(opened);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The same trip for a real answer, JSON included: what the session pays for each state reply.
void stateMessageRoundTrip(benchmark::State& state)
{
    RemoteMessage reply;
    reply.kind = RemoteMessage::Kind::state;
    reply.volume = 0.4375;
    reply.muted = false;
    reply.text = QStringLiteral("Studio Desk");
    reply.brightness = 0.8;
    reply.keyboard = 0.5;
    reply.inputReady = true;
    FrameBuffer buffer;
    quint64 counter = 0;
    for (auto _ : state) {
        const QByteArray nonce = counterNonce(counter++, NonceDirection::toPeer);
        buffer.storage.append(lengthPrefixedFrame(sealRemoteBox(kKey, nonce, encodeRemoteMessage(reply))));
        benchmark::DoNotOptimize(decodeRemoteMessage(*openRemoteBox(kKey, nonce, *buffer.nextFrame())));
    }
}

void deriveSessionKey(benchmark::State& state)
{
    const QByteArray salt(32, 's');
    for (auto _ : state)
        benchmark::DoNotOptimize(deriveRemoteKey(kKey, salt, kSessionInfo));
}

} // namespace

BENCHMARK(sealFrameOpen)->Arg(64)->Arg(1'024)->Unit(benchmark::kMicrosecond);
BENCHMARK(stateMessageRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(deriveSessionKey)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
