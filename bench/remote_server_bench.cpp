// A sealed "queryState" answered with "state", from a blocking client to the real server and
// listener over loopback (controllers faked), against echoes of the same sizes: a QTcpServer on an
// event-loop thread of its own with the same socket options, and a plain poll() loop. Goal: the
// server's round trip at most 1.3 times the Qt echo's. loop_cpu_us is what the server's (or the Qt
// echo's) thread spends per round trip.
// serverRoundTripWithSoundServer answers from the application's own volume adapter against a
// private sound server with a null sink, and its own consent file and trust (display and input
// devices faked). Goal: at most 2 times the Qt echo's round trip.
#include "bench/bench_main.h"
#include "platform/audio/pulse_output_volume.h"
#include "platform/clock/clock.h"
#include "platform/crypto/random_source.h"
#include "platform/defaults/user_defaults.h"
#include "platform/input_trust/consent_input_trust.h"
#include "platform/input_trust/input_consent_file.h"
#include "platform/keychain/keychain_worker.h"
#include "platform/net/tcp_byte_connection.h"
#include "platform/net/tcp_connection_listener.h"
#include "platform/timer/qt_timers.h"
#include "remote/mac_input_controller.h"
#include "remote/mac_remote_server.h"
#include "remote/mac_volume_controller.h"
#include "remote/peer_keys.h"
#include "remote/remote_channel.h"
#include "remote/remote_protocol.h"
#include "remote/remote_records.h"
#include "tests/fakes/fake_brightness_devices.h"
#include "tests/fakes/fake_host_info.h"
#include "tests/fakes/fake_remote_controls.h"
#include "tests/fakes/fake_service_advertiser.h"
#include "tests/fakes/fake_synthetic_input.h"
#include "tests/fakes/in_memory_keychain.h"
#include "tests/support/pulse_server.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <future>
#include <thread>

namespace {

using namespace vimo;

const QByteArray kDeviceKey(32, '\x21');
const QString kPhone = QStringLiteral("BENCH-PHONE");

class MemoryDefaults final : public UserDefaults {
protected:
    std::optional<DefaultsValue> read(const QString& key) const override
    {
        return m_values.contains(key) ? std::optional(m_values.value(key)) : std::nullopt;
    }
    bool write(const QString& key, const std::optional<DefaultsValue>& value) override
    {
        if (value)
            m_values.insert(key, *value);
        else
            m_values.remove(key);
        return true;
    }

private:
    QMap<QString, DefaultsValue> m_values;
};

struct FakeControllers {
    test::FakeVolumeController volume;
    test::FakeInputController input;
};

// As the application has them for its state reply: the volume adapter against a sound server and
// the consent file, granted; display and input devices faked.
struct SoundServerControllers {
    explicit SoundServerControllers(const QByteArray& soundServer) : output(soundServer) { consent.grant(); }

    QTemporaryDir consentFolder;
    InputConsentFile consent{consentFolder.filePath(QStringLiteral("input-consent"))};
    PulseOutputVolume output;
    MacVolumeController volume{output};
    test::FakeSyntheticInput synthetic;
    ConsentInputTrust trust{consent, synthetic, [] {}, QProcessEnvironment()};
    test::FakeBrightnessDevices brightness;
    QtTimers timers;
    MacInputController input{{synthetic, trust, brightness, timers}};
};

struct World {
    virtual ~World() = default;
    virtual quint16 port() const = 0;
};

// Everything the server needs, made and destroyed on the server's own thread.
template <typename Controllers> struct ServerWorld final : World {
    template <typename... Arguments> explicit ServerWorld(const Arguments&... arguments) : controllers(arguments...)
    {
        server.start();
    }
    quint16 port() const override { return server.port(); }

    SystemClock clock;
    QtTimers timers;
    SystemRandomSource random;
    MemoryDefaults defaults;
    test::FakeHostInfo hostInfo;
    TcpConnectionListenerFactory listeners{kRemoteSocketOptions, timers, QHostAddress::LocalHost};
    test::FakeServiceAdvertiser advertiser;
    KeychainWorker keychain{[] {
        auto store = std::make_unique<test::InMemoryKeychain>();
        storePeerKey(*store, kDeviceKey, peerKeyAccount(kPhone));
        return store;
    }};
    Controllers controllers;
    test::FakeVolumeHUD hud;
    MacRemoteServer server{{clock, timers, timers, random, defaults, hostInfo, listeners, advertiser, keychain,
        controllers.volume, controllers.input, hud, QStringLiteral("HOST-ID"), false, {}}};
};

// The fakes without a sound server's address, the application's own adapters with one.
std::unique_ptr<World> makeWorld(const QByteArray& soundServer)
{
    if (soundServer.isEmpty())
        return std::make_unique<ServerWorld<FakeControllers>>();
    return std::make_unique<ServerWorld<SoundServerControllers>>(soundServer);
}

// Runs make() on a thread with an event loop; the port it returns is handed back.
class LoopThread {
public:
    template <typename Make> explicit LoopThread(Make make)
    {
        std::promise<quint16> port;
        m_thread = std::thread([this, &port, make] {
            QEventLoop loop;
            m_loop = &loop;
            auto world = make(port);
            loop.exec();
        });
        m_port = port.get_future().get();
    }
    ~LoopThread()
    {
        QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
        m_thread.join();
    }
    quint16 port() const { return m_port; }
    // CPU time the loop's thread has used so far.
    double cpuMicroseconds()
    {
        clockid_t clock{};
        timespec used{};
        if (pthread_getcpuclockid(m_thread.native_handle(), &clock) != 0 || clock_gettime(clock, &used) != 0)
            return 0;
        return double(used.tv_sec) * 1e6 + double(used.tv_nsec) / 1e3;
    }
    // Reports the loop thread's CPU time per iteration of what runs inside, as loop_cpu_us.
    template <typename Run> void measure(benchmark::State& state, Run run)
    {
        const double before = cpuMicroseconds();
        run();
        state.counters["loop_cpu_us"]
            = benchmark::Counter(cpuMicroseconds() - before, benchmark::Counter::kAvgIterations);
    }

private:
    std::thread m_thread;
    std::atomic<QEventLoop*> m_loop = nullptr;
    quint16 m_port = 0;
};

// A blocking TCP client with the phone's socket options.
class BlockingClient {
public:
    explicit BlockingClient(quint16 port) : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        int on = 1;
        ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("connect failed");
    }
    ~BlockingClient() { ::close(m_socket); }

    void send(const QByteArray& bytes) { ::send(m_socket, bytes.constData(), size_t(bytes.size()), 0); }
    QByteArray receive(qsizetype count)
    {
        QByteArray bytes(count, '\0');
        qsizetype read = 0;
        while (read < count) {
            const auto got = ::recv(m_socket, bytes.data() + read, size_t(count - read), 0);
            if (got <= 0)
                throw std::runtime_error("connection ended");
            read += got;
        }
        return bytes;
    }
    // One frame, read as the echoes' client reads its reply: whatever the kernel holds at once.
    QByteArray receiveFrame()
    {
        while (true) {
            if (m_buffer.size() >= kFramePrefixSize) {
                const qsizetype length = qFromBigEndian<quint32>(m_buffer.constData());
                if (m_buffer.size() >= kFramePrefixSize + length) {
                    QByteArray payload = m_buffer.sliced(kFramePrefixSize, length);
                    m_buffer.remove(0, kFramePrefixSize + length);
                    return payload;
                }
            }
            char bytes[4096];
            const auto got = ::recv(m_socket, bytes, sizeof bytes, 0);
            if (got <= 0)
                throw std::runtime_error("connection ended");
            m_buffer.append(bytes, got);
        }
    }
    // The prefix, then the payload: two reads per frame.
    QByteArray receivePrefixThenPayload()
    {
        const QByteArray prefix = receive(kFramePrefixSize);
        return receive(qFromBigEndian<quint32>(prefix.constData()));
    }

private:
    int m_socket;
    QByteArray m_buffer;
};

// A session opened on the real server, with the phone's side of its keys and counters.
struct BenchSession {
    LoopThread thread;
    BlockingClient client{thread.port()};
    QByteArray key;
    quint64 sent = 0;
    quint64 received = 0;

    explicit BenchSession(const QByteArray& soundServer = {})
        : thread([soundServer](std::promise<quint16>& port) {
              auto world = makeWorld(soundServer);
              port.set_value(world->port());
              return world;
          })
    {
        const QByteArray phoneNonce(16, 'n');
        client.send(lengthPrefixedFrame(
            encodeRemoteHello({1, RemoteHello::Mode::session, kPhone, QStringLiteral("Bench"), phoneNonce})));
        const RemoteHelloReply reply = decodeRemoteHelloReply(client.receiveFrame());
        key = deriveRemoteKey(kDeviceKey, saltData(phoneNonce, reply.nonce), kSessionInfo);
    }
    QByteArray nextQuery()
    {
        return lengthPrefixedFrame(
            sealRemoteBox(key, counterNonce(sent++, NonceDirection::toServer), encodeRemoteMessage(RemoteMessage{})));
    }
    std::optional<QByteArray> open(const QByteArray& answer)
    {
        return openRemoteBox(key, counterNonce(received++, NonceDirection::toPeer), answer);
    }
    bool opens(const QByteArray& answer) { return open(answer).has_value(); }
};

struct Sizes {
    qsizetype request = 0;
    qsizetype reply = 0;
};

// A query and its answer on the wire, as one round trip with the server makes them: the echoes
// read and write these sizes, whichever benchmarks run and in whatever order.
const Sizes& sizes()
{
    static const Sizes measured = [] {
        BenchSession session;
        const QByteArray query = session.nextQuery();
        session.client.send(query);
        return Sizes{query.size(), kFramePrefixSize + session.client.receiveFrame().size()};
    }();
    return measured;
}

// The server's round trip: the phone's queries are sealed ahead and its answers opened afterwards,
// outside the measured time, so that the client does per round trip what the echoes' client does
// (one send, one read) and the figure holds the server's work alone.
void serverRoundTripFrom(benchmark::State& state, const QByteArray& soundServer = {})
{
    constexpr qsizetype kBatch = 1'000;
    BenchSession session(soundServer);
    QList<QByteArray> queries;
    QList<QByteArray> answers;
    const auto openAnswers = [&] {
        for (const QByteArray& answer : std::as_const(answers)) {
            const std::optional<QByteArray> json = session.open(answer);
            if (!json)
                state.SkipWithError("an answer did not open");
            else if (!decodeRemoteMessage(*json).volume)
                state.SkipWithError("a state without the volume");
        }
        answers.clear();
    };
    session.thread.measure(state, [&] {
        qsizetype next = 0;
        for (auto _ : state) {
            if (next == queries.size()) {
                state.PauseTiming();
                openAnswers();
                queries.clear();
                for (qsizetype i = 0; i < kBatch; ++i)
                    queries.append(session.nextQuery());
                next = 0;
                state.ResumeTiming();
            }
            session.client.send(queries[next++]);
            answers.append(session.client.receiveFrame());
        }
    });
    openAnswers();
}

void serverRoundTrip(benchmark::State& state)
{
    serverRoundTripFrom(state);
}

void serverRoundTripWithSoundServer(benchmark::State& state)
{
    const test::PulseServer pulse;
    if (!pulse.isRunning()) {
        state.SkipWithError("pulseaudio could not be started");
        return;
    }
    serverRoundTripFrom(state, pulse.address());
}

// As the server's figure was first measured: the phone seals each query and opens each answer
// inside the measured time and reads an answer in two reads, none of which the echoes' client does.
void serverRoundTripWithPhoneWork(benchmark::State& state)
{
    BenchSession session;
    session.thread.measure(state, [&] {
        for (auto _ : state) {
            session.client.send(session.nextQuery());
            if (!session.opens(session.client.receivePrefixThenPayload()))
                state.SkipWithError("an answer did not open");
        }
    });
}

// Reads requests of the measured size and writes replies of the measured size.
struct QtEcho : QObject {
    QTcpServer server;
    explicit QtEcho(Sizes sizes)
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this, sizes] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                TcpByteConnection::applyOptions(*socket, kRemoteSocketOptions);
                connect(socket, &QIODevice::readyRead, socket, [socket, sizes] {
                    while (socket->bytesAvailable() >= sizes.request) {
                        socket->read(sizes.request);
                        socket->write(QByteArray(sizes.reply, 'r'));
                    }
                });
            }
        });
    }
};

void echoRoundTrip(benchmark::State& state, quint16 port)
{
    BlockingClient client(port);
    const QByteArray request(sizes().request, 'q');
    for (auto _ : state) {
        client.send(request);
        benchmark::DoNotOptimize(client.receive(sizes().reply));
    }
}

void qtEchoRoundTrip(benchmark::State& state)
{
    LoopThread thread([sizes = sizes()](std::promise<quint16>& port) {
        auto echo = std::make_unique<QtEcho>(sizes);
        port.set_value(echo->server.serverPort());
        return echo;
    });
    thread.measure(state, [&] { echoRoundTrip(state, thread.port()); });
}

void pollEchoRoundTrip(benchmark::State& state)
{
    const Sizes sizes = ::sizes();
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::atomic<bool> stop = false;
    std::thread echo([&] {
        const int connection = ::accept(listener, nullptr, nullptr);
        int on = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        QByteArray buffer(sizes.request, '\0');
        const QByteArray reply(sizes.reply, 'r');
        qsizetype filled = 0;
        pollfd descriptor{connection, POLLIN, 0};
        while (!stop) {
            if (::poll(&descriptor, 1, 50) <= 0)
                continue;
            const auto got = ::recv(connection, buffer.data() + filled, size_t(sizes.request - filled), 0);
            if (got <= 0)
                break;
            filled += got;
            if (filled == sizes.request) {
                filled = 0;
                ::send(connection, reply.constData(), size_t(reply.size()), 0);
            }
        }
        ::close(connection);
    });
    {
        BlockingClient client(ntohs(address.sin_port));
        const QByteArray request(sizes.request, 'q');
        for (auto _ : state) {
            client.send(request);
            benchmark::DoNotOptimize(client.receive(sizes.reply));
        }
    }
    stop = true;
    echo.join();
    ::close(listener);
}

} // namespace

// Under a changing load, compare medians of interleaved runs: --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
BENCHMARK(serverRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(serverRoundTripWithSoundServer)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(serverRoundTripWithPhoneWork)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(qtEchoRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(pollEchoRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char* argv[])
{
    return vimo::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
