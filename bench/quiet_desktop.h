#pragma once

#include "platform/appearance/appearance.h"
#include "platform/notifications/notification_center.h"

namespace vimo::bench {

// A notification service that always allows and shows nothing.
class AllowingCenter final : public NotificationCenter {
public:
    [[nodiscard]] QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override
    {
        co_return NotificationAuthorizationStatus::authorized;
    }
    [[nodiscard]] QCoro::Task<bool> requestAuthorization() override { co_return true; }
    void setCategories(QList<NotificationCategory>) override { }
    [[nodiscard]] QCoro::Task<void> add(NotificationRequest) override { co_return; }
    std::optional<QUrl> makeAttachmentFile(const QByteArray&, const QString&, const QString&) override
    {
        return std::nullopt; // nothing is shown, so no badge is kept
    }
    bool canPost() const override { return true; }
};

class LightAppearance final : public Appearance {
public:
    ColorScheme colorScheme() const override { return ColorScheme::light; }
};

} // namespace vimo::bench
