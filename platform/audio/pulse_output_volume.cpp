#include "platform/audio/pulse_output_volume.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/subscribe.h>
#include <pulse/volume.h>

#include <QSocketNotifier>

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace vimo {
namespace {

// The sink that the server routes playback to when a stream names none.
constexpr char kDefaultSink[] = "@DEFAULT_SINK@";
// Rounds of the loop one look at the arrived events may take; a round with nothing to do ends it.
constexpr int kMostRoundsPerLook = 16;

struct MainloopFree {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextDrop {
    void operator()(pa_context* context) const
    {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};
struct OperationUnref {
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};
using Operation = std::unique_ptr<pa_operation, OperationUnref>;

void storeSuccess(pa_context*, int success, void* result)
{
    *static_cast<bool*>(result) = success != 0;
}

} // namespace

struct PulseOutputVolume::SinkState {
    uint32_t index = 0; // 0 is a real sink
    pa_cvolume volume{};
    bool muted = false;
};

class PulseOutputVolume::Connection {
public:
    // onLost is called once, when the connection is seen to have failed.
    Connection(std::unique_ptr<pa_mainloop, MainloopFree> loop, std::function<void()> onLost)
        : m_loop(std::move(loop)),
          m_context(pa_context_new(pa_mainloop_get_api(m_loop.get()), "VimoLink")),
          m_onLost(std::move(onLost))
    {
        pa_mainloop_set_poll_func(m_loop.get(), &Connection::pollAndNote, this);
    }

    // Connects, subscribes to the changes of sinks and of the server, and waits until both are
    // done; false on failure or at the deadline.
    bool open(const QByteArray& serverAddress, SteadyClock::time_point deadline)
    {
        if (!m_context)
            return false;
        const char* server = serverAddress.isEmpty() ? nullptr : serverAddress.constData();
        if (pa_context_connect(m_context.get(), server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        if (!runUntil(deadline, [this] { return pa_context_get_state(m_context.get()) == PA_CONTEXT_READY; }))
            return false;
        pa_context_set_subscribe_callback(m_context.get(), &Connection::changed, this);
        bool subscribed = false;
        const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER);
        return finish(pa_context_subscribe(m_context.get(), mask, storeSuccess, &subscribed), deadline) && subscribed;
    }

    pa_context* context() const { return m_context.get(); }
    bool isGood() const { return PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context.get())); }
    bool lossReported() const { return m_lossReported; }

    // Runs the loop until the operation is done. At the deadline, or when the connection fails,
    // the operation is cancelled first: its callback points into the caller's stack frame.
    bool finish(pa_operation* started, SteadyClock::time_point deadline)
    {
        const Operation operation(started);
        if (!operation)
            return false;
        const bool done
            = runUntil(deadline, [&] { return pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING; });
        if (!done)
            pa_operation_cancel(operation.get());
        return done && pa_operation_get_state(operation.get()) == PA_OPERATION_DONE;
    }

    // Handles whatever the server has sent so far, without waiting for more.
    void takeArrivals()
    {
        for (int round = 0; round < kMostRoundsPerLook; ++round) {
            if (pa_mainloop_iterate(m_loop.get(), 0, nullptr) <= 0)
                break;
        }
        watchForArrivals();
    }

    // The default sink (none: the server has none) unless a change came after it was fetched.
    const std::optional<SinkState>* knownSink() const { return m_known ? &m_sink : nullptr; }
    std::uint64_t changeCount() const { return m_changes; }
    // A fetch started when changeCount() was `asOf`: known unless a change has come since.
    void remember(const std::optional<SinkState>& sink, std::uint64_t asOf)
    {
        m_sink = sink;
        m_known = m_changes == asOf;
    }
    // A write of the program's own that the server accepted.
    void rememberVolume(std::uint32_t sink, const pa_cvolume& volume)
    {
        if (m_sink && m_sink->index == sink)
            m_sink->volume = volume;
    }
    void rememberMuted(bool muted)
    {
        if (m_sink)
            m_sink->muted = muted;
    }

private:
    // One socket of the loop, watched from the Qt event loop for as long as the loop polls it.
    struct Watch {
        int descriptor;
        std::unique_ptr<QSocketNotifier> readable;
        std::unique_ptr<QSocketNotifier> writable;
    };

    bool runUntil(SteadyClock::time_point deadline, const std::function<bool()>& done)
    {
        while (!done()) {
            if (!isGood())
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - SteadyClock::now());
            if (left.count() <= 0)
                return false;
            if (pa_mainloop_prepare(m_loop.get(), int(left.count())) < 0 || pa_mainloop_poll(m_loop.get()) < 0
                || pa_mainloop_dispatch(m_loop.get()) < 0)
                return false;
        }
        // Requests the last round made (a fetch on a change) go out now.
        takeArrivals();
        return true;
    }

    static int pollAndNote(pollfd* descriptors, unsigned long count, int timeout, void* self)
    {
        static_cast<Connection*>(self)->m_polled.assign(descriptors, descriptors + count);
        return ::poll(descriptors, count, timeout);
    }

    // Watches what the loop polled last. A lost connection is watched no more: its socket is
    // closed, and the next call drops it. Only a notifier whose state changes is touched: each
    // change wakes the event loop once more, and a state reply looks here every time.
    void watchForArrivals()
    {
        const bool good = isGood();
        if (good) {
            for (const pollfd& polled : m_polled) {
                if (std::none_of(m_watches.begin(), m_watches.end(),
                        [&](const Watch& watch) { return watch.descriptor == polled.fd; }))
                    m_watches.push_back({polled.fd, notifier(polled.fd, QSocketNotifier::Read),
                        notifier(polled.fd, QSocketNotifier::Write)});
            }
        }
        for (Watch& watch : m_watches) {
            short events = 0;
            if (good) {
                for (const pollfd& polled : m_polled) {
                    if (polled.fd == watch.descriptor)
                        events |= polled.events;
                }
            }
            watch.readable->setEnabled((events & POLLIN) != 0);
            watch.writable->setEnabled((events & POLLOUT) != 0);
        }
        if (!good && !std::exchange(m_lossReported, true) && m_onLost)
            m_onLost();
    }

    std::unique_ptr<QSocketNotifier> notifier(int descriptor, QSocketNotifier::Type type)
    {
        auto made = std::make_unique<QSocketNotifier>(descriptor, type);
        made->setEnabled(false);
        QObject::connect(made.get(), &QSocketNotifier::activated, made.get(), [this] { takeArrivals(); });
        return made;
    }

    static void changed(pa_context*, pa_subscription_event_type_t type, uint32_t index, void* self)
    {
        auto* connection = static_cast<Connection*>(self);
        const bool otherSink = (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK
            && connection->m_known && connection->m_sink && connection->m_sink->index != index;
        if (otherSink)
            return;
        ++connection->m_changes;
        connection->m_known = false;
        connection->fetch();
    }

    // Fetches the default sink in the background; one fetch at a time, another after it when a
    // change came meanwhile.
    void fetch()
    {
        if (m_fetching)
            return;
        m_fetched.reset();
        m_fetchedAsOf = m_changes;
        m_fetching
            = Operation(pa_context_get_sink_info_by_name(m_context.get(), kDefaultSink, &Connection::fetchedSink, this))
            != nullptr;
    }

    static void fetchedSink(pa_context*, const pa_sink_info* info, int endOfList, void* self)
    {
        auto* connection = static_cast<Connection*>(self);
        if (endOfList == 0) {
            if (info)
                connection->m_fetched = SinkState{info->index, info->volume, info->mute != 0};
            return;
        }
        // The end, or an error: then the server has no default sink.
        connection->m_fetching = false;
        connection->remember(endOfList > 0 ? connection->m_fetched : std::nullopt, connection->m_fetchedAsOf);
        if (!connection->m_known)
            connection->fetch();
    }

    // The context is dropped before the loop it runs on, the watches before the sockets.
    std::unique_ptr<pa_mainloop, MainloopFree> m_loop;
    std::unique_ptr<pa_context, ContextDrop> m_context;
    std::vector<pollfd> m_polled;
    std::vector<Watch> m_watches;
    std::function<void()> m_onLost;
    bool m_lossReported = false;

    std::optional<SinkState> m_sink;
    bool m_known = false;
    std::uint64_t m_changes = 0; // change events so far
    bool m_fetching = false;
    std::optional<SinkState> m_fetched;
    std::uint64_t m_fetchedAsOf = 0;
};

PulseOutputVolume::PulseOutputVolume(QByteArray serverAddress, std::chrono::milliseconds deadline,
    std::chrono::milliseconds backOff, std::function<SteadyClock::time_point()> now)
    : m_serverAddress(std::move(serverAddress)), m_deadline(deadline), m_backOff(backOff), m_now(std::move(now))
{
}

PulseOutputVolume::~PulseOutputVolume() = default;

PulseOutputVolume::Connection* PulseOutputVolume::connection(SteadyClock::time_point deadline)
{
    if (m_connection) {
        if (m_connection->isGood())
            return m_connection.get();
        // Lost between calls: the back-off started when the loss was seen, if it was; once it is
        // over, a server that is back is asked at once.
        if (!m_connection->lossReported())
            startBackOff();
        m_connection.reset();
    }
    if (m_retryAfter && m_now() < *m_retryAfter)
        return nullptr;
    std::unique_ptr<pa_mainloop, MainloopFree> loop(pa_mainloop_new());
    if (!loop)
        return nullptr;
    // Seen from the event loop while nothing is asked: the server is left alone from then on.
    auto made = std::make_unique<Connection>(std::move(loop), [this] { startBackOff(); });
    if (!made->open(m_serverAddress, deadline))
        return nullptr;
    m_connection = std::move(made);
    return m_connection.get();
}

bool PulseOutputVolume::run(const std::function<pa_operation*(pa_context*)>& start, SteadyClock::time_point deadline)
{
    Connection* link = connection(deadline);
    if (link && link->finish(start(link->context()), deadline))
        return true;
    dropAfterFailure();
    return false;
}

void PulseOutputVolume::dropAfterFailure()
{
    // Cut short or the connection failed: the server is left alone for a while, then the next
    // call starts afresh.
    startBackOff();
    m_connection.reset();
}

void PulseOutputVolume::startBackOff()
{
    if (!m_retryAfter || !(m_now() < *m_retryAfter))
        m_retryAfter = m_now() + m_backOff;
}

std::optional<PulseOutputVolume::SinkState> PulseOutputVolume::defaultSink(SteadyClock::time_point deadline)
{
    Connection* link = connection(deadline);
    if (!link)
        return std::nullopt;
    link->takeArrivals();
    if (!link->isGood()) {
        dropAfterFailure();
        return std::nullopt;
    }
    if (const std::optional<SinkState>* known = link->knownSink())
        return *known;
    const std::uint64_t asOf = link->changeCount();
    std::optional<SinkState> sink;
    auto store = [](pa_context*, const pa_sink_info* info, int endOfList, void* result) {
        if (endOfList == 0 && info)
            *static_cast<std::optional<SinkState>*>(result) = SinkState{info->index, info->volume, info->mute != 0};
    };
    if (!run([&](pa_context* context) { return pa_context_get_sink_info_by_name(context, kDefaultSink, store, &sink); },
            deadline))
        return std::nullopt;
    m_connection->remember(sink, asOf);
    return sink; // none when the server has no sink at all
}

OutputReading PulseOutputVolume::read()
{
    const auto sink = defaultSink(SteadyClock::now() + m_deadline);
    if (!sink)
        return {};
    return {float(pa_cvolume_max(&sink->volume)) / float(PA_VOLUME_NORM), sink->muted};
}

std::optional<float> PulseOutputVolume::volume()
{
    return read().volume;
}

std::optional<bool> PulseOutputVolume::isMuted()
{
    return read().muted;
}

bool PulseOutputVolume::setVolume(float level)
{
    const auto deadline = SteadyClock::now() + m_deadline;
    auto sink = defaultSink(deadline);
    if (!sink)
        return false;
    // Scaling the sink's own channel volumes keeps its balance; silence has none left to keep.
    if (pa_cvolume_max(&sink->volume) > PA_VOLUME_MUTED) {
        m_balance = Balance{
            sink->index, std::vector<std::uint32_t>(sink->volume.values, sink->volume.values + sink->volume.channels)};
    } else if (m_balance && m_balance->sink == sink->index && m_balance->channels.size() == sink->volume.channels) {
        std::copy(m_balance->channels.begin(), m_balance->channels.end(), sink->volume.values);
    }
    const double wanted = level > 0 ? std::min(double(level) * PA_VOLUME_NORM, double(PA_VOLUME_MAX)) : 0.0;
    pa_cvolume_scale(&sink->volume, pa_volume_t(std::lround(wanted)));
    bool accepted = false;
    const bool done = run(
        [&](pa_context* context) {
            return pa_context_set_sink_volume_by_index(context, sink->index, &sink->volume, storeSuccess, &accepted);
        },
        deadline);
    if (done && accepted)
        m_connection->rememberVolume(sink->index, sink->volume);
    return done && accepted;
}

bool PulseOutputVolume::setMuted(bool muted)
{
    bool accepted = false;
    const bool done = run(
        [&](pa_context* context) {
            return pa_context_set_sink_mute_by_name(context, kDefaultSink, muted ? 1 : 0, storeSuccess, &accepted);
        },
        SteadyClock::now() + m_deadline);
    if (done && accepted)
        m_connection->rememberMuted(muted);
    return done && accepted;
}

} // namespace vimo
