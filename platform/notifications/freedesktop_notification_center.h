#pragma once

#include "platform/notifications/attachment_folder.h"
#include "platform/notifications/notification_center.h"
#include "platform/timer/timers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>

#include <functional>
#include <map>
#include <memory>

class QDBusServiceWatcher;

namespace vimo {

// Notifications through the desktop's notification server (org.freedesktop.Notifications) on the
// session bus. Posting is allowed while the server runs or can be started on demand. Requests with
// a delay wait in this process and are lost when it ends. Answers count only from the server's
// current owner and only for notifications that this process posted; a new owner forgets them.
// Attachment files live in a private folder of their own (swept when the center is made) and go
// when their notification is closed, replaced or refused.
// The center keeps a connection of its own to the bus. When the bus goes away it says so once,
// cannot post, and connects again on a back-off until a bus answers; the reminders that fell due
// meanwhile are shown then.
class FreedesktopNotificationCenter final : public NotificationCenter {
    Q_OBJECT
public:
    static constexpr char kService[] = "org.freedesktop.Notifications";
    static constexpr char kApplicationName[] = "VimoLink";
    static constexpr int kCallTimeoutMs = 3'000;
    static constexpr double kBusCheckInterval = 5;
    static constexpr double kFirstReconnectWait = 1;
    static constexpr double kLongestReconnectWait = 60;

    // Opens a connection to the bus under the given name (Qt keeps connections by name).
    using BusConnector = std::function<QDBusConnection(const QString& connectionName)>;
    static BusConnector sessionBus();
    // The address without the server's guid: a bus started again at the same address has another
    // one, and an address that names the old guid would refuse it.
    static QString withoutGuid(const QString& address);

    FreedesktopNotificationCenter(
        BusConnector connectBus, Timers& timers, QString attachmentFolder, QObject* parent = nullptr);
    ~FreedesktopNotificationCenter() override;

    [[nodiscard]] QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override;
    [[nodiscard]] QCoro::Task<bool> requestAuthorization() override;
    void setCategories(QList<NotificationCategory> categories) override;
    [[nodiscard]] QCoro::Task<void> add(NotificationRequest request) override;
    std::optional<QUrl> makeAttachmentFile(
        const QByteArray& data, const QString& prefix, const QString& suffix) override;
    bool canPost() const override { return !m_busLost; }

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& signal);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage& signal);

private:
    struct Pending {
        NotificationRequest request;
        std::unique_ptr<TimerHandle> wait;
    };

    // Opens a new connection and listens to the server's signals on it.
    void openBus();
    // Notices a bus that went away: says so once and starts connecting again. True while it is gone.
    bool noticeLostBus();
    void reconnect();
    // The server is asked again what it can do, then shown what fell due while the bus was away.
    [[nodiscard]] QCoro::Task<void> resumeOnNewBus();
    [[nodiscard]] QCoro::Task<void> showDueWhileAway();
    [[nodiscard]] QCoro::Task<void> show(NotificationRequest request);
    [[nodiscard]] QCoro::Task<void> showWhenDue(QString identifier);
    // Adopts the server that just answered, by its unique bus name, forgetting another's notifications.
    // Its answers, not the bus's notices of owner changes (which may come later), tell which server it is.
    void followServer(const QString& uniqueName);
    // Deletes the attachment files of a request that is gone, but for those its successor carries.
    void removeAttachmentFiles(const NotificationRequest& gone, const NotificationRequest& successor = {}) const;

    BusConnector m_connectBus;
    QDBusConnection m_bus;
    QString m_connectionName;
    int m_connectionCount = 0;
    Timers& m_timers;
    bool m_busLost = false;
    double m_reconnectWait = kFirstReconnectWait;
    std::unique_ptr<TimerHandle> m_busCheck;
    std::unique_ptr<TimerHandle> m_reconnect;
    // Delayed requests that fell due while the bus was away, oldest first.
    QList<NotificationRequest> m_dueWhileAway;
    std::unique_ptr<QDBusServiceWatcher> m_ownerWatcher;
    // The unique bus name of the server that showed the notifications in m_posted.
    QString m_server;
    QHash<QString, QList<NotificationAction>> m_categories;
    // The requests on screen by the server's id, and the server's id of each shown identifier.
    QHash<uint, NotificationRequest> m_posted;
    QHash<QString, uint> m_shownIDs;
    std::map<QString, Pending> m_pending;
    AttachmentFolder m_attachments;
};

} // namespace vimo
