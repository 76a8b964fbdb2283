#include "platform/audio/pulse_output_volume.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/volume.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vimo {
namespace {

// The sink that the server routes playback to when a stream names none.
constexpr char kDefaultSink[] = "@DEFAULT_SINK@";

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
    explicit Connection(std::unique_ptr<pa_mainloop, MainloopFree> loop)
        : m_loop(std::move(loop)),
          m_context(pa_context_new(pa_mainloop_get_api(m_loop.get()), "VimoLink"))
    {
    }

    // Connects and waits until the context is ready; false on failure or at the deadline.
    bool open(const QByteArray& serverAddress, SteadyClock::time_point deadline)
    {
        if (!m_context)
            return false;
        const char* server = serverAddress.isEmpty() ? nullptr : serverAddress.constData();
        if (pa_context_connect(m_context.get(), server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        return runUntil(deadline, [this] { return pa_context_get_state(m_context.get()) == PA_CONTEXT_READY; });
    }

    pa_context* context() const { return m_context.get(); }

    // Runs the loop until the operation is done. At the deadline, or when the connection fails,
    // the operation is cancelled first: its callback points into the caller's stack frame.
    bool finish(pa_operation* started, SteadyClock::time_point deadline)
    {
        const Operation operation(started);
        if (!operation)
            return false;
        const bool done = runUntil(deadline, [&] { return pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING; });
        if (!done)
            pa_operation_cancel(operation.get());
        return done && pa_operation_get_state(operation.get()) == PA_OPERATION_DONE;
    }

private:
    bool runUntil(SteadyClock::time_point deadline, const std::function<bool()>& done)
    {
        while (!done()) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context.get())))
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - SteadyClock::now());
            if (left.count() <= 0)
                return false;
            if (pa_mainloop_prepare(m_loop.get(), int(left.count())) < 0 || pa_mainloop_poll(m_loop.get()) < 0
                || pa_mainloop_dispatch(m_loop.get()) < 0)
                return false;
        }
        return true;
    }

    // The context is dropped before the loop it runs on.
    std::unique_ptr<pa_mainloop, MainloopFree> m_loop;
    std::unique_ptr<pa_context, ContextDrop> m_context;
};

PulseOutputVolume::PulseOutputVolume(QByteArray serverAddress, std::chrono::milliseconds deadline,
                                     std::chrono::milliseconds backOff, std::function<SteadyClock::time_point()> now)
    : m_serverAddress(std::move(serverAddress)), m_deadline(deadline), m_backOff(backOff), m_now(std::move(now))
{
}

PulseOutputVolume::~PulseOutputVolume() = default;

PulseOutputVolume::Connection* PulseOutputVolume::connection(SteadyClock::time_point deadline)
{
    if (m_connection)
        return m_connection.get();
    if (m_retryAfter && m_now() < *m_retryAfter)
        return nullptr;
    std::unique_ptr<pa_mainloop, MainloopFree> loop(pa_mainloop_new());
    if (!loop)
        return nullptr;
    auto made = std::make_unique<Connection>(std::move(loop));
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
    // Cut short or the connection failed: the server is left alone for a while, then the next
    // call starts afresh.
    if (!m_retryAfter || !(m_now() < *m_retryAfter))
        m_retryAfter = m_now() + m_backOff;
    m_connection.reset();
    return false;
}

std::optional<PulseOutputVolume::SinkState> PulseOutputVolume::defaultSink(SteadyClock::time_point deadline)
{
    std::optional<SinkState> sink;
    auto store = [](pa_context*, const pa_sink_info* info, int endOfList, void* result) {
        if (endOfList == 0 && info)
            *static_cast<std::optional<SinkState>*>(result) = SinkState{info->index, info->volume, info->mute != 0};
    };
    if (!run([&](pa_context* context) { return pa_context_get_sink_info_by_name(context, kDefaultSink, store, &sink); },
             deadline))
        return std::nullopt;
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
        m_balance = Balance{sink->index, std::vector<std::uint32_t>(sink->volume.values, sink->volume.values + sink->volume.channels)};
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
    return done && accepted;
}

} // namespace vimo
