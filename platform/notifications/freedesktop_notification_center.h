#pragma once

#include "platform/notifications/attachment_folder.h"
#include "platform/notifications/notification_center.h"
#include "platform/timer/timers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>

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
class FreedesktopNotificationCenter final : public NotificationCenter {
    Q_OBJECT
public:
    static constexpr char kService[] = "org.freedesktop.Notifications";
    static constexpr char kApplicationName[] = "VimoLink";
    static constexpr int kCallTimeoutMs = 3'000;

    FreedesktopNotificationCenter(
        QDBusConnection sessionBus, Timers& timers, QString attachmentFolder, QObject* parent = nullptr);
    ~FreedesktopNotificationCenter() override;

    [[nodiscard]] QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override;
    [[nodiscard]] QCoro::Task<bool> requestAuthorization() override;
    void setCategories(QList<NotificationCategory> categories) override;
    [[nodiscard]] QCoro::Task<void> add(NotificationRequest request) override;
    std::optional<QUrl> makeAttachmentFile(
        const QByteArray& data, const QString& prefix, const QString& suffix) override;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& signal);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage& signal);

private:
    struct Pending {
        NotificationRequest request;
        std::unique_ptr<TimerHandle> wait;
    };

    [[nodiscard]] QCoro::Task<void> show(NotificationRequest request);
    [[nodiscard]] QCoro::Task<void> showWhenDue(QString identifier);
    // Adopts the server that just answered, by its unique bus name, forgetting another's notifications.
    // Its answers, not the bus's notices of owner changes (which may come later), tell which server it is.
    void followServer(const QString& uniqueName);
    // Deletes the attachment files of a request that is gone, but for those its successor carries.
    void removeAttachmentFiles(const NotificationRequest& gone, const NotificationRequest& successor = {}) const;

    QDBusConnection m_bus;
    Timers& m_timers;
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
