#include "platform/cloud/postgres_push_listener.h"

#include "platform/cloud/postgres_cloud_store.h"
#include "platform/cloud/postgres_location.h"
#include "platform/console/console.h"

#include <QUuid>

#include <poll.h>

namespace vimo::pq {

PushListener::PushListener(
    Settings settings, std::function<void()> onChange, std::function<void(qint64 marker)> onMarker)
    : m_settings(std::move(settings)), m_onChange(std::move(onChange)), m_onMarker(std::move(onMarker))
{
    m_firstAttemptPromise.start();
    m_thread = std::thread([this] { run(); });
}

PushListener::~PushListener()
{
    m_canceller->cancel();
    m_thread.join();
    settleFirstAttempt(CloudError(CloudErrorCode::networkFailure, QStringLiteral("Stopped")));
}

void PushListener::settleFirstAttempt(std::optional<CloudError> outcome)
{
    if (std::exchange(m_firstAttemptSettled, true))
        return;
    m_firstAttemptPromise.addResult(std::move(outcome));
    m_firstAttemptPromise.finish();
}

bool PushListener::pause(std::chrono::milliseconds delay) const
{
    pollfd entry{m_canceller->fd(), POLLIN, 0};
    return ::poll(&entry, 1, int(delay.count())) == 0;
}

namespace {

// What a writer puts in its announcements (see PostgresCloudDatabase); anything else on the
// channel is another role's, and no change.
bool isWriterId(const QByteArray& payload)
{
    return payload.size() == 36 && !QUuid::fromString(QLatin1StringView(payload)).isNull();
}

} // namespace

void PushListener::run()
{
    Attempts attempts{m_settings.firstRetry};
    while (!m_canceller->isCancelled()) {
        try {
            listen(attempts);
            return;
        } catch (const CloudError& error) {
            if (m_canceller->isCancelled())
                return;
            if (!std::exchange(attempts.outageSaid, true)) {
                const auto* server = dynamic_cast<const ServerError*>(&error);
                console::warning("sync",
                    QStringLiteral("Cloud pushes from %1 stopped: %2")
                        .arg(m_settings.location->masked(),
                            server && !server->detail().isEmpty() ? server->detail() : error.description()));
            }
            settleFirstAttempt(error);
            attempts.failed = true;
        }
        if (!pause(attempts.delay))
            return;
        attempts.delay = std::min(attempts.delay * 2, m_settings.longestRetry);
    }
}

void PushListener::listen(Attempts& attempts)
{
    Connection connection(m_settings.location, m_settings.timeouts, m_canceller);
    connection.execute("LISTEN vimo_record_changes");
    static_assert(std::string_view(CloudStore::kNotificationChannel) == "vimo_record_changes");
    settleFirstAttempt(std::nullopt);
    if (std::exchange(attempts.failed, false))
        m_onChange();
    // A connection that breaks again soon belongs to the same outage: one line, and no haste.
    const auto listening = std::chrono::steady_clock::now();
    const auto provenStable = [&] {
        if (std::chrono::steady_clock::now() - listening >= m_settings.heartbeat) {
            attempts.outageSaid = false;
            attempts.delay = m_settings.firstRetry;
        }
    };
    for (;;) {
        const auto payloads = connection.waitForNotifications(std::chrono::steady_clock::now() + m_settings.heartbeat);
        if (payloads.isEmpty()) {
            connection.execute("SELECT 1");
            provenStable();
            continue;
        }
        provenStable();
        const QByteArray own = m_settings.writer.toUtf8();
        const QByteArray markerPrefix = own + kMarkerSeparator;
        bool changed = false;
        for (const QByteArray& payload : payloads) {
            if (payload.startsWith(markerPrefix)) {
                if (changed)
                    m_onChange();
                changed = false;
                m_onMarker(payload.mid(markerPrefix.size()).toLongLong());
            } else if (payload != own && isWriterId(payload)) {
                changed = true;
            }
        }
        if (changed)
            m_onChange();
    }
}

} // namespace vimo::pq
