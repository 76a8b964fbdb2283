#include "tests/fakes/fake_notification_center.h"

#include <QCoroSignal>

namespace vimo::test {

QCoro::Task<void> FakeNotificationCenter::add(NotificationRequest request)
{
    added.append(request);
    if (holdAdds) {
        ++m_waiting;
        co_await qCoro(this, &FakeNotificationCenter::released);
        --m_waiting;
    }
    if (failAdds)
        throw Error(QStringLiteral("Notifications are not allowed"));
}

} // namespace vimo::test
