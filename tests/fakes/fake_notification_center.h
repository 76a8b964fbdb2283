#pragma once

#include "platform/core/error.h"
#include "platform/notifications/attachment_folder.h"
#include "platform/notifications/notification_center.h"

#include <memory>

namespace vimo::test {

// A notification service in memory: records what was asked; adds can fail or wait until release().
class FakeNotificationCenter final : public NotificationCenter {
    Q_OBJECT
public:
    NotificationAuthorizationStatus status = NotificationAuthorizationStatus::authorized;
    // Every add in the order asked, accepted or not.
    QList<NotificationRequest> added;
    QList<QList<NotificationCategory>> categoryCalls;
    int statusCalls = 0;
    int authorizationRequests = 0;
    bool failAdds = false;
    bool failStatus = false;
    bool holdAdds = false;
    // Where attachment files go; none are made while it is empty.
    std::unique_ptr<AttachmentFolder> attachments;

    int waitingCount() const { return m_waiting; }
    bool canPost() const override { return m_canPost; }
    void setCanPost(bool canPost)
    {
        m_canPost = canPost;
        Q_EMIT canPostChanged();
    }
    void release() { Q_EMIT released(); }
    void respond(const NotificationResponse& response) { Q_EMIT responseReceived(response); }

    QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override
    {
        ++statusCalls;
        if (failStatus)
            throw Error(QStringLiteral("The notification service did not answer"));
        co_return status;
    }
    QCoro::Task<bool> requestAuthorization() override
    {
        ++authorizationRequests;
        co_return status == NotificationAuthorizationStatus::authorized;
    }
    void setCategories(QList<NotificationCategory> categories) override { categoryCalls.append(categories); }
    QCoro::Task<void> add(NotificationRequest request) override;
    std::optional<QUrl> makeAttachmentFile(
        const QByteArray& data, const QString& prefix, const QString& suffix) override
    {
        return attachments ? attachments->write(data, prefix, suffix) : std::nullopt;
    }

Q_SIGNALS:
    void released();

private:
    int m_waiting = 0;
    bool m_canPost = true;
};

} // namespace vimo::test
